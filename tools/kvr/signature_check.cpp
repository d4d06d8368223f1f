// A pattern that selects nothing keeps the walk to the headers; the signing time is shown in local time.
#include "kvr/signature_check.h"

#include <cstdio>
#include <memory>

#include "engine/root_public_key.h"
#include "kvr/display_text.h"
#include "platform/file_time.h"

namespace kvr::tool {
namespace {

constexpr const char* kNoEntries = "/";

std::string LocalTimeText(FileTime utc) {
  FileTime local = 0;
  CivilTime civil;
  // If either conversion fails, this phrase takes the place of the date, so SignedLine always has
  // text to print.
  if (!UtcToLocal(utc, local) || !FileTimeToCivil(local, civil)) return "an unknown time";
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", civil.year, civil.month, civil.day,
                civil.hour, civil.minute, civil.second);
  return text;
}

}  // namespace

// A zero-sized embedded root key record means this build names no root key.
bool TrustsRootKey() { return kRootPublicKeyRecordSize != 0; }

SignatureInfo CheckSignature(ArchiveEngine& engine) {
  std::unique_ptr<FileSpecList> none = engine.CreateList(kPatternList);
  std::unique_ptr<FileSpecList> entries = engine.CreateList(kEntryList);
  engine.AddPattern(none.get(), kNoEntries);
  ArchiveInfo info;
  // The call's return value is not examined. The outcome, including an engine error code, is read
  // from info.signature.
  engine.GetArchiveInfo(none.get(), nullptr, nullptr, entries.get(), &info);
  return info.signature;
}

std::string SignedLine(const std::string& archive, const SignatureInfo& signature) {
  return Printable(archive) + ": signed by " + Printable(signature.signer) + " on " +
         LocalTimeText(signature.signingTime.Get());
}

}  // namespace kvr::tool
