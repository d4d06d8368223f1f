// Terminal interface. Reads are line based in the terminal's own (canonical) mode, so the user edits
// with the keys the terminal already knows; only password reads switch echo off.
#include "frontend/tty_ui.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "crypto/secure_zero.h"
#include "frontend/console_text.h"
#include "frontend/progress_bar.h"
#include "frontend/text_format.h"
#include "platform/environment.h"
#include "util/terminal_text.h"

namespace kvr {
namespace {

// ANSI erase-to-end-of-line, written after every progress line so a shorter line drawn over a
// longer one leaves none of the old characters behind.
constexpr const char* kClearToLineEnd = "\x1b[K";

// Menu entries of the main screen besides Enter for the start button.
constexpr std::string_view kFolderKey = "1";
constexpr std::string_view kOverwriteKey = "2";
constexpr std::string_view kRunKey = "3";
constexpr std::string_view kAboutKey = "4";
constexpr std::string_view kHelpKey = "5";
// The 0 key is always offered: ShowScreen and OfferedKeys add it without looking at the Cancel
// control's state.
constexpr std::string_view kCancelKey = "0";

// The keys that answer the prompts. They are fixed, whatever the language file calls the buttons, so
// a translation can never make a key give another answer than the one the user was shown.
constexpr char kYesKey = 'y';
constexpr char kNoKey = 'n';
constexpr char kAlwaysKey = 'a';
constexpr char kOkKey = 'o';
constexpr char kCancelChoiceKey = 'c';

// Converts through unsigned char because std::tolower on a negative char is undefined; Choose
// compares against the lowercase keys, so a typed "Y" picks 'y'.
std::string Lower(std::string text) {
  for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string CheckMark(bool checked) { return checked ? "[x] " : "[ ] "; }

// A leading "~/" (or a lone "~") is the user's home folder, as a shell would read it.
std::string WithHomeFolder(const std::string& typed) {
  // rfind at position 0 is a prefix test: "~/docs" and "~" go on, while "~user" or "a~/b" come
  // back unchanged.
  if (typed != "~" && typed.rfind("~/", 0) != 0) return typed;
  const std::string home = EnvironmentText("HOME");
  // Only the tilde is replaced, so with HOME "/home/u" the text "~/docs" becomes "/home/u/docs";
  // when HOME reads as empty the tilde stays literal.
  return home.empty() ? typed : home + typed.substr(1);
}

}  // namespace

// Only a reference to the string table is kept, so the table must outlive this object.
TtyUi::TtyUi(std::unique_ptr<TerminalDevice> terminal, const StringTable& strings)
    : terminal_(std::move(terminal)), strings_(strings) {}

TtyUi::~TtyUi() {
  if (progressLine_) terminal_->Write("\n");
}

// Every output except progress goes through here: an open progress line is ended first so the text
// does not land on top of it, and lastProgress_ is cleared so the next ShowProgress redraws even
// an unchanged line.
void TtyUi::Write(std::string_view text) {
  if (progressLine_) {
    terminal_->Write("\n");
    progressLine_ = false;
    lastProgress_.clear();
  }
  terminal_->Write(TerminalSafe(text));
}

void TtyUi::ShowProgress(const ProgressBar& bar) {
  // The whole run's share when the run's size is known: one entry's share says little about how long
  // the user still waits.
  const int32_t percent = bar.Overall() >= 0 ? bar.Overall() : bar.Percent();
  // A negative percent, meaning none is known yet, is shown as 0 before the cast to uint32_t.
  std::string line = ConsoleText(FormatText(S(StringId::kTtyExtracting), {bar.Name(), uint32_t(percent < 0 ? 0 : percent)}));
  while (!line.empty() && line.back() == '\n') line.pop_back();
  line = TerminalSafe(line);
  // Nothing is written when the name and percent give the same text as the line already shown, so
  // frequent updates do not flood the terminal.
  if (progressLine_ && line == lastProgress_) return;
  // The carriage return goes back to column 0; that is why trailing newlines were stripped, since
  // a newline would start a new line instead of redrawing this one.
  terminal_->Write("\r" + line + kClearToLineEnd);
  progressLine_ = true;
  lastProgress_ = line;
}

int TtyUi::Choose(StringId formatString, const Choice* choices, size_t count) {
  std::vector<FormatArg> args;
  std::vector<std::string> shown;
  shown.reserve(count);
  std::vector<std::string> keys;  // the texts the arguments point into live as long as they do
  keys.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    shown.push_back(WithoutMnemonic(choices[i].label));
    keys.push_back(std::string(1, choices[i].key));
  }
  for (size_t i = 0; i < count; ++i) {
    // Arguments alternate key and label, so the format string takes them in pairs: with two
    // choices, key1, label1, key2, label2.
    args.emplace_back(keys[i]);
    args.emplace_back(shown[i]);
  }
  const std::string offer = ConsoleText(FormatText(S(formatString), args));
  for (;;) {
    Write(offer + " ");
    std::string line;
    const LineRead read = terminal_->ReadLine(line, true);
    // TooLong only repeats the prompt; it never reaches the end-of-input answer below.
    if (read == LineRead::TooLong) continue;  // no choice is that long: ask again
    // End of input or any other failed read answers with the last choice, so callers put the
    // declining answer last: No for yes/no, Cancel otherwise. count must therefore be at least 1.
    if (read != LineRead::Line) {
      Write("\n");
      return choices[count - 1].answer;
    }
    line = Lower(line);
    for (size_t i = 0; i < count; ++i) {
      // Only a one-character line can match; "yes" or an empty line makes the loop ask again.
      if (line.size() == 1 && line[0] == choices[i].key) return choices[i].answer;
    }
  }
}

MessageAnswer TtyUi::ShowMessageBox(std::string_view caption, std::string_view text, MessageStyle style) {
  std::string shown = "\n";
  if (!caption.empty()) shown.append(caption).append("\n");
  shown.append(ConsoleText(text)).append("\n");
  Write(shown);
  // Plain and OkInformation return Ok without reading anything; only the two question styles wait
  // for a key.
  if (style == MessageStyle::YesNoQuestion) {
    const Choice choices[] = {{S(StringId::kYesButton), kYesKey, int(MessageAnswer::Yes)},
                              {S(StringId::kNoButton), kNoKey, int(MessageAnswer::No)}};
    return MessageAnswer(Choose(StringId::kTtyShortChoiceLine, choices, 2));
  }
  if (style == MessageStyle::OkCancelInformation) {
    const Choice choices[] = {{S(StringId::kOkButton), kOkKey, int(MessageAnswer::Ok)},
                              {S(StringId::kCancelButton), kCancelChoiceKey, int(MessageAnswer::Cancel)}};
    return MessageAnswer(Choose(StringId::kTtyShortChoiceLine, choices, 2));
  }
  return MessageAnswer::Ok;
}

bool TtyUi::AskPassword(const PasswordPrompt& prompt, SecretText& password) {
  const StringId text = prompt.dialog == kDirectoryPasswordDialog ? StringId::kTtyDirectoryPassword : StringId::kTtyEntryPassword;
  Write(ConsoleText(FormatText(S(text), {prompt.name})) + " ");
  std::string line;
  const LineRead read = terminal_->ReadLine(line, false);
  // The password is stored only on a complete line; SecureClear then wipes the local copy whatever
  // the read returned.
  if (read == LineRead::Line) password.Set(line);
  SecureClear(line);
  // On end of input or failure a newline closes the prompt line before false reports Cancel.
  if (read != LineRead::Line) Write("\n");
  return read == LineRead::Line;
}

bool TtyUi::AskDisk(const DiskPrompt& prompt, std::string& folder) {
  Write(ConsoleText(FormatText(S(StringId::kTtyNextDisk), {prompt.disk, prompt.folder})) + " ");
  std::string line;
  // A line containing ESC counts as Cancel, like end of input.
  if (terminal_->ReadLine(line, true) != LineRead::Line || line.find('\x1b') != std::string::npos) {
    Write("\n");
    return false;
  }
  // An empty line keeps the folder the caller passed in, so Enter accepts the folder that was
  // offered.
  if (!line.empty()) folder = line;
  return true;
}

int TtyUi::AskReplace(const ReplacePrompt& prompt) {
  Write(ConsoleText(FormatText(S(StringId::kTtyOverwriteQuestion), {prompt.existingName})));
  const Choice choices[] = {{S(StringId::kYesButton), kYesKey, kReplaceAnswerReplace},
                            {S(StringId::kNoButton), kNoKey, kReplaceAnswerNo},
                            {S(StringId::kTtyAlways), kAlwaysKey, kReplaceAnswerAll},
                            {S(StringId::kCancelButton), kCancelChoiceKey, kReplaceAnswerCancel}};
  const int answer = Choose(StringId::kTtyChoiceLine, choices, 4);
  // The extra line confirms the choice that applies to all later entries (Always), as the Cancel
  // line does for cancelling all.
  if (answer == kReplaceAnswerAll) Write(ConsoleText(S(StringId::kTtyAlwaysYes)));
  if (answer == kReplaceAnswerCancel) Write(ConsoleText(S(StringId::kTtyCancelAll)));
  return answer;
}

void TtyUi::ShowSignature(const SignaturePrompt& prompt) {
  Write("\n" + prompt.title + "\n" + ConsoleText(prompt.text) + "\n");
}

bool TtyUi::BrowseForFolder(std::string_view title, std::string& path) {
  Write(std::string(title) + " [" + path + "]: ");
  std::string line;
  // A failed read or an empty line means no choice and leaves path at the value shown in brackets.
  if (terminal_->ReadLine(line, true) != LineRead::Line || line.empty()) return false;
  path = line;
  return true;
}

void TtyUi::ShowScreen() {
  std::string screen = "\n" + Title() + "\n\n" + ConsoleText(KeyboardWords(Control(kIntroText).text)) + "\n\n";
  auto entry = [&](std::string_view key, const std::string& text) {
    screen.append("  ").append(key).append("  ").append(text).append("\n");
  };
  // An entry is listed only when its control is both visible and enabled, but each keeps its fixed
  // number.
  auto usable = [&](int control) { return Control(control).visible && Control(control).enabled; };
  if (usable(kFolderField))
    entry(kFolderKey, WithoutMnemonic(Control(kFolderLabel).text) + " " + Control(kFolderField).text);
  if (usable(kOverwriteBox))
    entry(kOverwriteKey, CheckMark(Control(kOverwriteBox).checked) + WithoutMnemonic(Control(kOverwriteBox).text));
  if (usable(kRunBox)) entry(kRunKey, CheckMark(Control(kRunBox).checked) + WithoutMnemonic(Control(kRunBox).text));
  if (usable(kAboutButton)) entry(kAboutKey, WithoutMnemonic(Control(kAboutButton).text));
  if (usable(kHelpButton)) entry(kHelpKey, WithoutMnemonic(Control(kHelpButton).text));
  entry(kCancelKey, WithoutMnemonic(Control(kCancelButton).text));
  // The Enter line appears only for a usable Start button, matching WaitForCommand's empty-line
  // test.
  if (usable(kStartButton)) screen.append("\n  Enter: ").append(WithoutMnemonic(Control(kStartButton).text));
  screen.append("\n> ");
  Write(screen);
}

void TtyUi::EditFolder() {
  Write(WithoutMnemonic(Control(kFolderLabel).text) + " ");
  std::string line;
  // An empty line keeps the current folder; a typed one has its leading tilde expanded before it
  // reaches the folder field.
  if (terminal_->ReadLine(line, true) == LineRead::Line && !line.empty()) SetControlText(kFolderField, WithHomeFolder(line));
}

// The keys the main screen offers right now (each numbered entry keeps its number when others are
// hidden).
std::vector<std::string_view> TtyUi::OfferedKeys() {
  std::vector<std::string_view> keys;
  auto offer = [&](std::string_view key, int control) {
    // This uses the same visible-and-enabled test as ShowScreen, so the explained keys match the
    // listed entries.
    if (Control(control).visible && Control(control).enabled) keys.push_back(key);
  };
  offer(kFolderKey, kFolderField);
  offer(kOverwriteKey, kOverwriteBox);
  offer(kRunKey, kRunBox);
  offer(kAboutKey, kAboutButton);
  offer(kHelpKey, kHelpButton);
  keys.push_back(kCancelKey);
  return keys;
}

// Says which keys work after input the screen does not know.
void TtyUi::ExplainKeys(const std::string& typed) {
  std::string text = "'" + typed + "' is not a choice here; type ";
  const std::vector<std::string_view> keys = OfferedKeys();
  for (size_t i = 0; i < keys.size(); ++i) text.append(i == 0 ? "" : ", ").append(keys[i]);
  // When Start is enabled, an empty line is offered too, so the list ends with " or just Enter".
  if (Control(kStartButton).enabled) text.append(" or just Enter");
  Write(text + ".\n");
}

int TtyUi::WaitForCommand() {
  for (;;) {
    ShowScreen();
    std::string line;
    const LineRead read = terminal_->ReadLine(line, true);
    // Too long a line redraws the screen without explaining anything.
    if (read == LineRead::TooLong) continue;  // no command is that long: show the screen again
    if (read != LineRead::Line) {
      Write("\n");
      // End of input or a failed read acts as the Cancel button.
      return kCancelButton;
    }
    // With Start disabled, an empty line falls through and is explained below as not a choice.
    if (line.empty() && Control(kStartButton).enabled) return kStartButton;
    if (line == kCancelKey) return kCancelButton;
    if (line == kFolderKey && Control(kFolderField).visible) EditFolder();
    // The toggles stay in the loop, so the redrawn screen shows the new check mark.
    if (line == kOverwriteKey && Control(kOverwriteBox).visible && Control(kOverwriteBox).enabled)
      SetCheck(kOverwriteBox, !Control(kOverwriteBox).checked);
    if (line == kRunKey && Control(kRunBox).visible && Control(kRunBox).enabled)
      SetCheck(kRunBox, !Control(kRunBox).checked);
    if (line == kAboutKey && Control(kAboutButton).enabled) return kAboutButton;
    if (line == kHelpKey && Control(kHelpButton).enabled) return kHelpButton;
    const std::vector<std::string_view> offered = OfferedKeys();
    // Every line not among the keys offered right now, whether it acted or not, gets the
    // explanation before the screen is redrawn.
    if (std::find(offered.begin(), offered.end(), line) == offered.end()) ExplainKeys(line);
  }
}

bool TtyUi::PollCommand(int& command) {
  // This never blocks: only a Ctrl-C reported by TakeInterrupt becomes the Cancel command;
  // otherwise there is no command.
  if (!InterruptCatcher::TakeInterrupt()) return false;
  command = kCancelButton;
  return true;
}

}  // namespace kvr
