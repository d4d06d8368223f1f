// The user interface when there is neither a display nor a terminal: messages go to standard error
// and every question is answered with its cancel choice, so the process never waits for nobody.
#pragma once

#include "frontend/dialog_model_ui.h"

namespace kvr {

class NoneUi final : public DialogModelUi {
 public:
  void ShowProgress(const ProgressBar&) override {}
  MessageAnswer ShowMessageBox(std::string_view caption, std::string_view text, MessageStyle style) override;
  bool AskPassword(const PasswordPrompt&, SecretText&) override { return false; }
  bool AskDisk(const DiskPrompt&, std::string&) override { return false; }
  int AskReplace(const ReplacePrompt&) override { return kReplaceAnswerCancel; }
  void ShowSignature(const SignaturePrompt& prompt) override;
  bool BrowseForFolder(std::string_view, std::string&) override { return false; }

 protected:
  int WaitForCommand() override;
  bool PollCommand(int&) override { return false; }
};

}  // namespace kvr
