// The user interface on the controlling terminal: the main dialog as a short screen with a numbered
// choice, prompts worded with the console strings of the string table, passwords read without echo,
// progress on one updating line, and Ctrl-C as the Cancel button.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/dialog_model_ui.h"
#include "frontend/string_table.h"
#include "platform/interrupt_catcher.h"
#include "platform/terminal_device.h"

namespace kvr {

class TtyUi final : public DialogModelUi {
 public:
  // `strings` may still be empty; it is read only when something is shown.
  TtyUi(std::unique_ptr<TerminalDevice> terminal, const StringTable& strings);
  // Ends an open progress line, so whatever the terminal shows next starts on a line of its own.
  ~TtyUi() override;
  bool IsOnTerminal() const override { return true; }

  void ShowProgress(const ProgressBar& bar) override;
  MessageAnswer ShowMessageBox(std::string_view caption, std::string_view text, MessageStyle style) override;
  bool AskPassword(const PasswordPrompt& prompt, SecretText& password) override;
  bool AskDisk(const DiskPrompt& prompt, std::string& folder) override;
  int AskReplace(const ReplacePrompt& prompt) override;
  void ShowSignature(const SignaturePrompt& prompt) override;
  bool BrowseForFolder(std::string_view title, std::string& path) override;

 protected:
  int WaitForCommand() override;
  bool PollCommand(int& command) override;

 private:
  // One answer of a prompt: the label shown (from the language), the fixed key that picks it.
  struct Choice {
    std::string label;
    char key;
    int answer;
  };

  void Write(std::string_view text);
  // Offers the choices in the form of console string 58 or 70 and reads until one is picked by its
  // key; the last choice is the answer at the end of input or on Ctrl-C.
  int Choose(StringId formatString, const Choice* choices, size_t count);
  void ShowScreen();
  std::vector<std::string_view> OfferedKeys();
  void ExplainKeys(const std::string& typed);
  void EditFolder();
  const std::string& S(StringId id) const { return strings_.Get(id); }

  std::unique_ptr<TerminalDevice> terminal_;
  InterruptCatcher interrupts_;
  const StringTable& strings_;
  bool progressLine_ = false;
  std::string lastProgress_;
};

}  // namespace kvr
