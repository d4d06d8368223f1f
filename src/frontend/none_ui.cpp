// Standard-error output for the interface without a user.
#include "frontend/none_ui.h"

#include "frontend/console_text.h"
#include "platform/console.h"

namespace kvr {
namespace {

void WriteMessage(std::string_view caption, std::string_view text) {
  std::string line;
  if (!caption.empty()) line.append(caption).append(": ");
  line.append(ConsoleText(text)).append("\n");
  WriteToStderr(line);
}

}  // namespace

MessageAnswer NoneUi::ShowMessageBox(std::string_view caption, std::string_view text, MessageStyle style) {
  WriteMessage(caption, text);
  switch (style) {
    case MessageStyle::YesNoQuestion:
      return MessageAnswer::No;
    case MessageStyle::OkCancelInformation:
      return MessageAnswer::Cancel;
    default:
      return MessageAnswer::Ok;
  }
}

void NoneUi::ShowSignature(const SignaturePrompt& prompt) { WriteMessage(prompt.title, prompt.text); }

int NoneUi::WaitForCommand() {
  // Nobody can press Extract; say why nothing happens rather than end without a word.
  WriteMessage(Title(), "no display or terminal to show the dialog on; nothing was extracted.");
  return kCancelButton;
}

}  // namespace kvr
