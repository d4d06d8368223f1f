// Result codes to texts (which string comes from the error list); every text comes from the string table
// and goes through the safe formatter.
#include "frontend/run_outcome.h"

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

}  // namespace

std::string RunErrorText(const FrontEndState& state) {
  const StringTable& s = state.strings;
  const int text = ErrorTextFor(state.result);
  if (text == kTextRunFailed) return FormatText(s[text], {CopyFileName(state.settings.runProgram)});
  if (text == kTextGeneric) return FormatText(s[text], {uint32_t(state.result), CopyFileName(state.ownPath)});
  return s[text];
}

int ShowRunError(FrontEnd& fe) {
  fe.ui.ShowMessageBox("", RunErrorText(fe.state), MessageStyle::Plain);
  return ExitCodeFor(fe.state.result);
}

void ShowSummary(FrontEnd& fe) {
  const StringTable& s = fe.state.strings;
  const std::string text = FormatText(s[13], {CopyFileName(fe.state.ownPath), fe.state.entryCount});
  fe.ui.ShowMessageBox(s[50], text, MessageStyle::OkInformation);
}

}  // namespace kvr
