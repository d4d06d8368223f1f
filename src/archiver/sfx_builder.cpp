// Self-extractor layout. The header test repeats the stub's own search rules on the stub's bytes, so a
// stub that already carries a payload (a finished self-extractor passed as the stub) is refused
// rather than shadowing the new payload.
#include "archiver/sfx_builder.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "archiver/blocks.h"
#include "frontend/payload_header.h"
#include "platform/program_start.h"

namespace kvr {
namespace {

void PutU32(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(uint8_t(value >> shift));
}

uint32_t GetU32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

bool PutText(std::vector<uint8_t>& out, const std::string& text, size_t cap, const char* field, WriteStatus& status) {
  if (text.size() > cap) {
    status.Fail(ERR_BAD_PARAMETER,
                std::string("the ") + field + " text is longer than " + std::to_string(cap) + " bytes");
    return false;
  }
  PutU32(out, uint32_t(text.size()));
  out.insert(out.end(), text.begin(), text.end());
  return true;
}

// The stub's own search rules: the magic, the magic number, version 5 or more, a language size in range.
bool ReadsAsPayloadHeader(const uint8_t* p) {
  const int32_t version = int32_t(GetU32(p + 10));
  const int32_t languageSize = int32_t(GetU32(p + 14));
  return std::memcmp(p, kPayloadMagic.data(), kPayloadMagic.size()) == 0 && GetU32(p + 6) == kPayloadMagicNumber &&
         version >= kPayloadMinVersion && languageSize > 0 && languageSize < kLanguageSizeLimit;
}

bool StubHoldsPayloadHeader(std::span<const uint8_t> stub) {
  const size_t start = size_t(kPayloadSearchStart);
  if (stub.size() < start + kPayloadHeaderSize) return false;
  for (size_t i = start; i + kPayloadHeaderSize <= stub.size(); ++i) {
    if (ReadsAsPayloadHeader(stub.data() + i)) return true;
  }
  return false;
}

}  // namespace

ErrorCode SerializeSfxSettings(const SfxSettings& s, std::vector<uint8_t>& out, WriteStatus& status) {
  out.clear();
  PutU32(out, s.mode);
  PutU32(out, s.ignoredA);
  PutU32(out, s.ignoredB);
  if (!PutText(out, s.title, kSettingsTextCap, "title", status)) return status.code;
  if (!PutText(out, s.infoText, kSettingsInfoTextCap, "info", status)) return status.code;
  PutU32(out, s.infoStyle);
  if (!PutText(out, s.aboutText, kSettingsTextCap, "about", status)) return status.code;
  if (!PutText(out, s.defaultFolder, kSettingsTextCap, "default folder", status)) return status.code;
  if (!PutText(out, s.runProgram, kSettingsTextCap, "run-after program", status)) return status.code;
  PutU32(out, s.overwriteOption);
  PutU32(out, s.silent);
  if (!PutText(out, s.ignoredText1, kSettingsTextCap, "first unused", status)) return status.code;
  if (!PutText(out, s.command, kSettingsTextCap, "command", status)) return status.code;
  if (!PutText(out, s.ignoredText2, kSettingsTextCap, "second unused", status)) return status.code;
  if (!PutText(out, s.ignoredText3, kSettingsTextCap, "third unused", status)) return status.code;
  PutU32(out, s.ignoredC);
  PutU32(out, s.ignoredD);
  return ERR_NONE;
}

ErrorCode BuildSfxPrefix(std::span<const uint8_t> stub, const SfxPayload& payload, std::vector<uint8_t>& out,
                         WriteStatus& status) {
  out.clear();
  const size_t languageSize = payload.language.size();
  if (languageSize == 0 || languageSize >= size_t(kLanguageSizeLimit))
    return status.Fail(ERR_BAD_PARAMETER,
                       "the language text must hold 1 to 65535 bytes, not " + std::to_string(languageSize));
  // The stub finds the header only when at least one byte follows it inside its search window.
  const uint64_t headerOffset = std::max<uint64_t>(stub.size(), uint64_t(kPayloadSearchStart));
  const uint64_t lastHeaderOffset = uint64_t(kPayloadSearchStart) + kPayloadSearchWindow - kPayloadHeaderSize - 1;
  if (headerOffset > lastHeaderOffset)
    return status.Fail(ERR_BAD_PARAMETER, "the stub is " + std::to_string(stub.size()) +
                                              " bytes long; its payload header would lie beyond offset " +
                                              std::to_string(lastHeaderOffset) + ", where the stub no longer looks");
  if (StubHoldsPayloadHeader(stub))
    return status.Fail(ERR_BAD_PARAMETER, "the stub already holds a payload header (is it a finished self-extractor?)");

  std::vector<uint8_t> settings;
  if (SerializeSfxSettings(payload.settings, settings, status) != ERR_NONE) return status.code;
  const uint64_t archiveOffset = headerOffset + kPayloadHeaderSize + languageSize + settings.size();
  if (archiveOffset + wire::kMainHeaderSize > kSfxMainHeaderWindow)
    return status.Fail(ERR_BAD_PARAMETER, "the archive would start at offset " + std::to_string(archiveOffset) +
                                              "; its main header must lie within the first " +
                                              std::to_string(kSfxMainHeaderWindow) + " bytes");

  out.reserve(size_t(archiveOffset));
  out.assign(stub.begin(), stub.end());
  out.resize(size_t(headerOffset), 0);
  out.insert(out.end(), kPayloadMagic.begin(), kPayloadMagic.end());
  PutU32(out, kPayloadMagicNumber);
  PutU32(out, uint32_t(kSfxPayloadVersion));
  PutU32(out, uint32_t(languageSize));
  out.insert(out.end(), payload.language.begin(), payload.language.end());
  out.insert(out.end(), settings.begin(), settings.end());
  return ERR_NONE;
}

ErrorCode SfxFileWriter::Create(const std::string& path, std::span<const uint8_t> stub, const SfxPayload& payload,
                                const WriterOptions& options) {
  std::vector<uint8_t> prefix;
  if (BuildSfxPrefix(stub, payload, prefix, status_) != ERR_NONE) return status_.code;
  path_ = path;
  file_.Reset(OpenFile(path.c_str(), "b"));
  if (!file_.IsOpen()) return status_.Fail(ERR_FILE_ACCESS, "cannot create " + path);
  if (WriteBytes(prefix.data(), prefix.size(), file_.Get()) != int64_t(prefix.size()))
    return status_.Fail(ERR_WRITE, "cannot write the stub and payload to " + path);
  return writer_.Attach(file_.Get(), path, options);
}

ErrorCode SfxFileWriter::Finish(const FinishOptions& options) {
  if (status_.Failed()) return status_.code;
  if (writer_.Finish(options) != ERR_NONE) return writer_.Error();
  file_.Reset();
  if (AddExecuteBits(path_.c_str()) != 0) return status_.Fail(ERR_FILE_ACCESS, "cannot make " + path_ + " executable");
  return ERR_NONE;
}

}  // namespace kvr
