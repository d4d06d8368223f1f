// The one interface through which the front end's logic reaches a user: the main dialog's controls by
// id, message boxes, the modal prompts, folder browsing, message pumping and posted steps. The logic
// never calls a window system; each user interface (terminal, none, scripted, graphical) implements
// this and nothing else.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/records.h"
#include "frontend/message_output.h"
#include "frontend/secret_text.h"

namespace kvr {

class ProgressBar;

// Controls of the main dialog; the push buttons' ids are also their command numbers.
enum ControlId : int {
  kStartButton = 1,
  kCancelButton = 2,
  kHelpButton = 9,
  kIntroText = 1001,
  kFolderField = 1002,
  kOverwriteBox = 1003,
  kRunBox = 1004,
  kBrowseButton = 1005,
  kFolderLabel = 1006,
  kAboutButton = 1010,
  kProgressBarControl = 1050,
};

// Messages posted to the main dialog so that they run once it is visible; any other posted value is
// a command (a control id above).
inline constexpr int kInfoBoxMessage = 0x8000;
inline constexpr int kSignatureCheckMessage = 0x8001;

enum class MessageStyle {
  Plain,                // OK, no icon, the interface's default caption when the caption is empty
  OkInformation,        // OK with the information icon
  YesNoQuestion,        // Yes and No with the question icon
  OkCancelInformation,  // OK and Cancel with the information icon
};
enum class MessageAnswer { Ok, Cancel, Yes, No };

// Dialogs 5011 (an entry's password) and 5012 (the archive directory's password).
inline constexpr int kEntryPasswordDialog = 5011;
inline constexpr int kDirectoryPasswordDialog = 5012;

struct PasswordPrompt {
  int dialog = kEntryPasswordDialog;
  std::string title;       // string 23
  std::string text;        // string 24 or 25 with the name
  std::string label;       // string 26
  std::string okText;      // string 0
  std::string cancelText;  // string 3
  std::string name;        // the entry's or the archive's file name
};

// Dialog 5013: the folder of the next volume.
struct DiskPrompt {
  std::string title;       // string 27
  std::string text;        // string 28 with the disk number and the folder
  std::string okText;      // string 0
  std::string cancelText;  // string 3
  uint32_t disk = 0;
  std::string folder;  // the folder looked in, with its trailing separator
};

// Dialog 5014 and its results.
inline constexpr int kReplaceAnswerReplace = 1;
inline constexpr int kReplaceAnswerNo = 7;
inline constexpr int kReplaceAnswerCancel = 2;
inline constexpr int kReplaceAnswerAll = 1108;

struct ReplacePrompt {
  std::string title;         // string 16
  std::string question;      // string 17 with the existing file's name
  std::string replaceLine;   // string 18
  std::string withLine;      // string 19
  std::string existingLine;  // size and date of the existing file (string 20 or 21)
  std::string incomingLine;  // the same for the entry
  std::string okText;        // string 0
  std::string allText;       // string 22
  std::string noText;        // string 2
  std::string cancelText;    // string 3
  std::string existingName;  // the existing file's path
  FindData existing;
  FindData incoming;
};

// Dialog 5010: a valid signature.
struct SignaturePrompt {
  std::string title;   // string 53
  std::string text;    // string 34 with file name, date, time and signer
  std::string okText;  // string 0
};

// What the main dialog's logic does with the messages that reach it.
class DialogHandler {
 public:
  virtual ~DialogHandler() = default;
  virtual void OnInit() = 0;
  // A posted message (kInfoBoxMessage, kSignatureCheckMessage) or a command (a button's id).
  virtual void OnMessage(int message) = 0;
};

class Ui : public MessageOutput {
 public:
  // Runs the main dialog modally: OnInit first, then posted messages and the user's commands, until
  // EndMainDialog. Messages still posted when it ends are dropped.
  virtual void RunMainDialog(DialogHandler& handler) = 0;
  virtual void EndMainDialog() = 0;
  virtual void Post(int message) = 0;
  // Delivers what is waiting (posted messages, the user's commands) to the handler in charge and
  // returns when nothing is left; never blocks.
  virtual void PumpMessages() = 0;
  // The handler that receives commands while no main dialog runs (the silent flow), or none.
  virtual void SetRunHandler(DialogHandler* handler) = 0;

  // Main dialog controls.
  virtual void SetTitle(std::string_view text) = 0;
  virtual void SetControlText(int control, std::string_view text) = 0;
  virtual std::string GetControlText(int control) = 0;
  virtual void ShowControl(int control, bool show) = 0;
  virtual void EnableControl(int control, bool enable) = 0;
  virtual void SetCheck(int control, bool checked) = 0;
  virtual bool IsChecked(int control) = 0;
  // Repaints the progress control from the bar's state.
  virtual void ShowProgress(const ProgressBar& bar) = 0;

  virtual MessageAnswer ShowMessageBox(std::string_view caption, std::string_view text, MessageStyle style) = 0;
  // True with the typed text in `password` (OK), false for Cancel.
  virtual bool AskPassword(const PasswordPrompt& prompt, SecretText& password) = 0;
  // True with the folder typed in `folder` (which starts as prompt.folder), false for Cancel.
  virtual bool AskDisk(const DiskPrompt& prompt, std::string& folder) = 0;
  // kReplaceAnswer*, or another value when the question could not be shown.
  virtual int AskReplace(const ReplacePrompt& prompt) = 0;
  virtual void ShowSignature(const SignaturePrompt& prompt) = 0;
  // The folder browser opened on `path`; true with the chosen folder in `path`.
  virtual bool BrowseForFolder(std::string_view title, std::string& path) = 0;
  // True when the user sits at a terminal: a program started after extraction then runs in the
  // foreground on it and is waited for.
  virtual bool IsOnTerminal() const { return false; }

  // MessageOutput: start-up messages are plain boxes.
  void ShowMessage(std::string_view caption, std::string_view text) override {
    ShowMessageBox(caption, text, MessageStyle::Plain);
  }
};

}  // namespace kvr
