// Result codes to texts; every text comes from the string table and goes through the safe formatter.
#include "frontend/run_outcome.h"

#include "frontend/text_format.h"
#include "util/exit_code.h"
#include "util/path.h"

namespace kvr {
namespace {

struct ErrorText {
  ErrorCode code;
  int string;
};

constexpr ErrorText kErrorTexts[] = {
    {ERR_CANCELLED, 42}, {ERR_FILE_ACCESS, 36}, {ERR_NO_MEMORY, 38},      {ERR_WRITE, 41},       {ERR_BAD_PASSWORD, 40},
    {ERR_CRC, 35},       {ERR_BAD_DATA, 39},    {ERR_RESERVED_28082, 37}, {ERR_NOT_ARCHIVE, 37},
};

}  // namespace

std::string RunErrorText(const FrontEndState& state) {
  const StringTable& s = state.strings;
  if (state.result == ERR_RUN_FAILED) return FormatText(s[StringId::kRunFailed], {CopyFileName(state.settings.runProgram)});
  for (const ErrorText& entry : kErrorTexts) {
    if (entry.code == state.result) return s[entry.string];
  }
  return FormatText(s[StringId::kErrorInFile], {uint32_t(state.result), CopyFileName(state.ownPath)});
}

int ShowRunError(FrontEnd& fe) {
  fe.ui.ShowMessageBox("", RunErrorText(fe.state), MessageStyle::Plain);
  return ExitCodeFor(fe.state.result);
}

void ShowSummary(FrontEnd& fe) {
  const StringTable& s = fe.state.strings;
  const std::string text = FormatText(s[StringId::kEntriesDoneMessage], {CopyFileName(fe.state.ownPath), fe.state.entryCount});
  fe.ui.ShowMessageBox(s[StringId::kInfoBoxTitle], text, MessageStyle::OkInformation);
}

}  // namespace kvr
