// The scripted interface: log lines are "<what> <details>", with " -> <answer>" for questions.
#include "scripted_ui.h"

#include "frontend/progress_bar.h"

namespace kvr::test {
namespace {

// Booleans are logged as "1" or "0".
std::string Flag(bool value) { return value ? "1" : "0"; }

// Pops the next scripted answer, or nullopt when the list is empty, so each caller picks its
// default with value_or.
template <typename T>
std::optional<T> Take(std::deque<T>& queue) {
  if (queue.empty()) return std::nullopt;
  T value = std::move(queue.front());
  queue.pop_front();
  return value;
}

}  // namespace

// Names used in "box" log lines; a value outside the enum logs as "?".
const char* StyleName(MessageStyle style) {
  switch (style) {
    case MessageStyle::Plain:
      return "plain";
    case MessageStyle::OkInformation:
      return "ok-info";
    case MessageStyle::YesNoQuestion:
      return "yes-no";
    case MessageStyle::OkCancelInformation:
      return "ok-cancel";
  }
  return "?";
}

const char* AnswerName(MessageAnswer answer) {
  switch (answer) {
    case MessageAnswer::Ok:
      return "ok";
    case MessageAnswer::Cancel:
      return "cancel";
    case MessageAnswer::Yes:
      return "yes";
    case MessageAnswer::No:
      return "no";
  }
  return "?";
}

std::vector<std::string> ScriptedUi::Lines(std::string_view prefix) const {
  std::vector<std::string> found;
  for (const std::string& line : log) {
    // substr clamps to the line's length, so a line shorter than the prefix never matches.
    if (std::string_view(line).substr(0, prefix.size()) == prefix) found.push_back(line);
  }
  return found;
}

// Only exact matches count, and the first one is reported; the int return leaves room for -1.
int ScriptedUi::IndexOf(std::string_view line) const {
  for (size_t i = 0; i < log.size(); ++i) {
    if (log[i] == line) return int(i);
  }
  return -1;
}

// Wraps the base dialog loop in open and closed lines, so tests can check that events happened
// inside the dialog.
void ScriptedUi::RunMainDialog(DialogHandler& handler) {
  Log("dialog open");
  DialogModelUi::RunMainDialog(handler);
  Log("dialog closed");
}

void ScriptedUi::EndMainDialog() {
  Log("end");
  DialogModelUi::EndMainDialog();
}

void ScriptedUi::Post(int message) {
  Log("post " + std::to_string(message));
  DialogModelUi::Post(message);
}

// Pumps are counted from 1. A command scheduled for this pump is held for the next PollCommand,
// replacing any earlier command that was not yet polled.
void ScriptedUi::PumpMessages() {
  ++pumps;
  if (auto it = commandAtPump.find(pumps); it != commandAtPump.end()) pumpCommand_ = it->second;
  DialogModelUi::PumpMessages();
}

void ScriptedUi::SetTitle(std::string_view text) {
  Log("title " + std::string(text));
  DialogModelUi::SetTitle(text);
}

void ScriptedUi::SetControlText(int control, std::string_view text) {
  Log("text " + std::to_string(control) + " " + std::string(text));
  DialogModelUi::SetControlText(control, text);
}

void ScriptedUi::ShowControl(int control, bool show) {
  Log("show " + std::to_string(control) + " " + Flag(show));
  DialogModelUi::ShowControl(control, show);
}

void ScriptedUi::EnableControl(int control, bool enable) {
  Log("enable " + std::to_string(control) + " " + Flag(enable));
  DialogModelUi::EnableControl(control, enable);
}

void ScriptedUi::SetCheck(int control, bool checked) {
  Log("check " + std::to_string(control) + " " + Flag(checked));
  DialogModelUi::SetCheck(control, checked);
}

// Progress is only logged and never reaches the base class.
void ScriptedUi::ShowProgress(const ProgressBar& bar) { Log("progress " + bar.Text()); }

MessageAnswer ScriptedUi::ShowMessageBox(std::string_view caption, std::string_view text, MessageStyle style) {
  // With the list empty, a yes-no question gets Yes and every other style gets Ok.
  MessageAnswer answer =
      Take(messageAnswers).value_or(style == MessageStyle::YesNoQuestion ? MessageAnswer::Yes : MessageAnswer::Ok);
  Log("box " + std::string(StyleName(style)) + " " + std::string(caption) + " | " + std::string(text) + " -> " +
      AnswerName(answer));
  return answer;
}

bool ScriptedUi::AskPassword(const PasswordPrompt& prompt, SecretText& password) {
  // An empty list and a queued nullopt both mean Cancel; value_or(nullopt) folds the two optional
  // layers into one.
  std::optional<std::string> typed = Take(passwords).value_or(std::nullopt);
  Log("password " + std::to_string(prompt.dialog) + " " + prompt.text + " -> " + typed.value_or("cancel"));
  // The password is written only when one was typed; on Cancel it is left untouched.
  if (typed) password.Set(*typed);
  return typed.has_value();
}

bool ScriptedUi::AskDisk(const DiskPrompt& prompt, std::string& folder) {
  std::optional<std::string> typed = Take(disks).value_or(std::nullopt);
  // The bracketed folder is the one offered before the answer replaces it.
  Log("disk " + prompt.text + " [" + folder + "] -> " + typed.value_or("cancel"));
  if (typed) folder = *typed;
  return typed.has_value();
}

int ScriptedUi::AskReplace(const ReplacePrompt& prompt) {
  // kReplaceAnswerCancel when no answer is scripted.
  const int answer = Take(replaceAnswers).value_or(kReplaceAnswerCancel);
  Log("replace " + prompt.question + " -> " + std::to_string(answer));
  return answer;
}

void ScriptedUi::ShowSignature(const SignaturePrompt& prompt) { Log("signature " + prompt.text); }

bool ScriptedUi::BrowseForFolder(std::string_view title, std::string& path) {
  std::optional<std::string> chosen = Take(browseAnswers).value_or(std::nullopt);
  Log("browse " + std::string(title) + " [" + path + "] -> " + chosen.value_or("cancel"));
  if (chosen) path = *chosen;
  return chosen.has_value();
}

int ScriptedUi::WaitForCommand() {
  // A default UserStep presses Cancel with no edit and no check.
  UserStep step = Take(steps).value_or(UserStep{});
  if (step.edit) {
    Log("user text " + std::to_string(step.edit->first) + " " + step.edit->second);
    // Calls the base class directly, skipping this class's own logging override, so the user's
    // changes log as "user text" and "user check" and stay apart from changes the program makes.
    DialogModelUi::SetControlText(step.edit->first, step.edit->second);
  }
  if (step.check) {
    Log("user check " + std::to_string(step.check->first) + " " + Flag(step.check->second));
    DialogModelUi::SetCheck(step.check->first, step.check->second);
  }
  Log("command " + std::to_string(step.command));
  return step.command;
}

// Hands out a pumped command once; the reset makes later polls report nothing until another
// scheduled pump.
bool ScriptedUi::PollCommand(int& command) {
  if (!pumpCommand_) return false;
  command = *pumpCommand_;
  pumpCommand_.reset();
  Log("command " + std::to_string(command));
  return true;
}

}  // namespace kvr::test
