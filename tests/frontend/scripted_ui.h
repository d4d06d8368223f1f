// A user interface for tests: it records every call in order, one line each, and answers from a
// script. When a script list runs dry the answer is the cancel choice (the first button for boxes).
#pragma once

#include <deque>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/dialog_model_ui.h"

namespace kvr::test {

class ScriptedUi final : public DialogModelUi {
 public:
  // What the user does when the dialog waits: optionally edit a control's text or flip a check box,
  // then give a command.
  struct UserStep {
    int command = kCancelButton;
    std::optional<std::pair<int, std::string>> edit{};
    std::optional<std::pair<int, bool>> check{};
  };

  std::vector<std::string> log;
  std::deque<MessageAnswer> messageAnswers;
  std::deque<std::optional<std::string>> passwords;  // nullopt: Cancel
  std::deque<std::optional<std::string>> disks;      // typed folder; nullopt: Cancel
  std::deque<int> replaceAnswers;                    // default kReplaceAnswerCancel
  std::deque<std::optional<std::string>> browseAnswers;
  std::deque<UserStep> steps;        // default: Cancel
  std::map<int, int> commandAtPump;  // pump number (from 1) -> command given then
  int pumps = 0;

  // Lines of the log that start with `prefix`.
  std::vector<std::string> Lines(std::string_view prefix) const;
  // Index of the first line equal to `line`, or -1.
  int IndexOf(std::string_view line) const;
  bool Logged(std::string_view line) const { return IndexOf(line) >= 0; }

  void RunMainDialog(DialogHandler& handler) override;
  void EndMainDialog() override;
  void Post(int message) override;
  void PumpMessages() override;
  void SetTitle(std::string_view text) override;
  void SetControlText(int control, std::string_view text) override;
  void ShowControl(int control, bool show) override;
  void EnableControl(int control, bool enable) override;
  void SetCheck(int control, bool checked) override;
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
  void Log(std::string line) { log.push_back(std::move(line)); }
  std::optional<int> pumpCommand_;
};

const char* StyleName(MessageStyle style);
const char* AnswerName(MessageAnswer answer);

}  // namespace kvr::test
