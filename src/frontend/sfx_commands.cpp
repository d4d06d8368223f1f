// The inspecting options of the self-extractor. They read the archive behind the executable through
// the same engine calls as an extraction, and report in English: these are the program's own texts.
#include "frontend/sfx_commands.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "frontend/date_text.h"
#include "frontend/extraction_runs.h"
#include "frontend/listing_table.h"
#include "platform/console.h"
#include "util/exit_code.h"
#include "util/path.h"
#include "util/terminal_text.h"

namespace kvr {
namespace {

// Walks every header; the summary in `info`, the entries in `entries` when given.
ErrorCode ReadOwnArchive(FrontEnd& fe, ArchiveInfo& info, std::vector<FileEntry>* entries) {
  if (ErrorCode error = OpenOwnArchive(fe)) return error;
  ErrorCode error = ERR_NONE;
  std::unique_ptr<FileSpecList> patterns = OnePatternList(fe, "*.*", error);
  if (!patterns) return error;
  std::unique_ptr<FileSpecList> list = fe.engine.CreateList(kEntryList);
  fe.engine.GetArchiveInfo(patterns.get(), nullptr, nullptr, list.get(), &info);
  error = fe.engine.GetErrorCode();
  if (list && entries != nullptr) *entries = std::move(list->Entries());
  fe.engine.CloseArchive();
  return error;
}

std::string Safe(std::string_view text) { return TerminalSafe(text, LineBreaks::Replace); }

// "NAME, on DATE at TIME" for a valid signature. A signature that does not verify is reported as the
// walk's error, so without one the archive is not signed.
std::string SignatureLine(const ArchiveInfo& info) {
  if (info.signature.valid == 0) return "not signed";
  std::string date;
  std::string time;
  LocalDateTimeTexts(info.signature.signingTime.Get(), date, time);
  const std::string signer(info.signature.signer, strnlen(info.signature.signer, sizeof info.signature.signer));
  return Safe(signer) + ", on " + date + " at " + time;
}

int Report(const FrontEnd& fe, ErrorCode code) {
  if (code != ERR_NONE)
    WriteToStderr(Safe(CopyFileName(fe.state.ownPath)) + ": " + std::string(ErrorSentence(code)) + "\n");
  return ExitCodeFor(code);
}

}  // namespace

int ListOwnArchive(FrontEnd& fe) {
  ArchiveInfo info;
  Listing listing;
  const ErrorCode code = ReadOwnArchive(fe, info, &listing.entries);
  listing.archive = fe.state.ownPath;
  listing.solid = info.solid != 0;
  listing.multiVolume = info.multiVolume != 0;
  WriteToStdout(FormatListingTable(listing));
  return Report(fe, code);
}

int CheckOwnArchive(FrontEnd& fe) {
  ExtractOptions options;
  if (ErrorCode error = OpenOwnArchive(fe)) return Report(fe, error);
  fe.engine.SetOptions(kExtractOptionsKind, &options);
  fe.engine.TestEntries();
  const ErrorCode code = fe.engine.GetErrorCode();
  fe.engine.CloseArchive();
  ArchiveInfo info;
  const ErrorCode signature = code == ERR_NONE ? ReadOwnArchive(fe, info, nullptr) : code;
  if (signature == ERR_NONE) {
    WriteToStdout(Safe(CopyFileName(fe.state.ownPath)) + ": " + std::to_string(fe.state.entryCount) +
                  " file(s)/folder(s) tested, all ok; signature: " + SignatureLine(info) + "\n");
  }
  return Report(fe, signature);
}

int DescribeOwnArchive(FrontEnd& fe) {
  ArchiveInfo info;
  const ErrorCode code = ReadOwnArchive(fe, info, nullptr);
  const SfxSettings& settings = fe.state.settings;
  std::string text = "Title:       " + Safe(settings.title) + "\n";
  text += "Folder:      " + Safe(settings.defaultFolder) + "\n";
  text += "Runs after:  " + (settings.runProgram.empty() ? std::string("(nothing)") : Safe(settings.runProgram)) +
          (fe.state.runParameters.empty() ? "" : " " + Safe(fe.state.runParameters)) + "\n";
  text += "Silent:      " + std::string(settings.silent != 0 ? "yes" : "no") + "\n";
  text += "Signature:   " + SignatureLine(info) + "\n";
  char sizes[128];
  std::snprintf(sizes, sizeof sizes, "Files:       %" PRId32 ", %" PRIu64 " bytes (%" PRIu64 " packed)\n",
                info.entryCount, info.unpackedTotal, info.packedTotal);
  WriteToStdout(text + sizes);
  return Report(fe, code);
}

}  // namespace kvr
