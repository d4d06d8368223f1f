// Result codes to texts (which string comes from the error list); every text comes from the string table
// and goes through the safe formatter.
#include "frontend/run_outcome.h"

#include <algorithm>

#include "frontend/console_text.h"
#include "frontend/text_format.h"
#include "util/exit_code.h"
#include "util/path.h"

namespace kvr {
namespace {

// The string of the error box for a result, from the error list; kTextGeneric for unlisted codes.
int ErrorTextFor(ErrorCode result) {
  switch (result) {
#define KVR_ERROR_TEXT(name, value, exitStatus, frontEndText, sentence) \
  case name: return frontEndText;
    KVR_ERROR_LIST(KVR_ERROR_TEXT)
#undef KVR_ERROR_TEXT
    default: return kTextGeneric;
  }
}

// The error list names its strings by number, below the front end; they must be the ones named here.
static_assert(kTextCrc == int(StringId::kCrcError) && kTextAccess == int(StringId::kAccessDenied) &&
              kTextNotArchive == int(StringId::kNotAnArchive) && kTextNoMemory == int(StringId::kNoMemory) &&
              kTextBadData == int(StringId::kInvalidData) && kTextBadPassword == int(StringId::kPasswordProtected) &&
              kTextWrite == int(StringId::kDiskFull) && kTextCancelled == int(StringId::kCancelled) &&
              kTextRunFailed == int(StringId::kRunFailed) && kTextGeneric == int(StringId::kErrorInFile));

}  // namespace

std::string RunErrorText(const FrontEndState& state) {
  const StringTable& s = state.strings;
  const int text = ErrorTextFor(state.result);
  const std::string& shown = s[StringId(text)];
  if (text == kTextRunFailed) return FormatText(shown, {CopyFileName(state.settings.runProgram)});
  if (text == kTextGeneric) return FormatText(shown, {uint32_t(state.result), CopyFileName(state.ownPath)});
  return shown;
}

int ShowRunError(FrontEnd& fe) {
  fe.ui.ShowMessageBox("", RunErrorText(fe.state), MessageStyle::Plain);
  return ExitCodeFor(fe.state.result);
}

void ShowSummary(FrontEnd& fe) {
  const StringTable& s = fe.state.strings;
  // Entries kept as they were are not counted as extracted.
  const uint32_t done = fe.state.entryCount - std::min(fe.state.skippedCount, fe.state.entryCount);
  std::string text = FormatText(s[StringId::kEntriesDoneMessage], {CopyFileName(fe.state.ownPath), done});
  // On a terminal the summary also says where the files went; a window shows the folder already.
  if (fe.ui.IsOnTerminal()) text += "\n" + WithoutMnemonic(s[StringId::kFolderLabel]) + " " + fe.state.settings.defaultFolder;
  fe.ui.ShowMessageBox(s[StringId::kInfoBoxTitle], text, MessageStyle::OkInformation);
}

}  // namespace kvr
