// Main dialog logic. The start command runs the extraction inside its own handler; the callbacks pump
// messages meanwhile, so Cancel can arrive (and end the dialog) while the command is still running.
#include "frontend/main_dialog.h"

#include "frontend/extraction_runs.h"
#include "frontend/text_format.h"
#include "util/path.h"

namespace kvr {

// The front end's pointer is cleared only while it still points here, so another dialog that has
// registered itself since then is left in place.
MainDialog::~MainDialog() {
  if (fe_.state.mainWindow == this) fe_.state.mainWindow = nullptr;
}

void MainDialog::OnInit() {
  FrontEndState& state = fe_.state;
  const StringTable& s = state.strings;
  const SfxSettings& settings = state.settings;
  Ui& ui = fe_.ui;
  // This is set on init and cleared by the destructor, so mainWindow points here only while this
  // dialog is alive.
  state.mainWindow = this;
  ui.SetControlText(kStartButton, s[StringId::kExtractButton]);
  ui.SetControlText(kCancelButton, s[StringId::kCancelButton]);
  ui.SetControlText(kAboutButton, s[StringId::kAboutButton]);
  ui.SetControlText(kHelpButton, s[StringId::kHelpButton]);
  ui.SetControlText(kFolderLabel, s[StringId::kFolderLabel]);
  ui.SetControlText(kBrowseButton, s[StringId::kBrowseButton]);
  ui.SetControlText(kOverwriteBox, s[StringId::kOverwriteCheckbox]);
  ui.SetControlText(kRunBox, s[StringId::kRunCheckbox]);
  ui.SetControlText(kIntroText, s[StringId::kIntroText]);
  // The payload's title names the window when it has one; the generic title with the file name else.
  ui.SetTitle(settings.title.empty() ? FormatText(s[StringId::kWindowTitle], {CopyFileName(state.ownPath)}) : settings.title);
  // The progress bar stays hidden until Start shows it.
  ui.ShowControl(kProgressBarControl, false);
  // Linux has no short folder names, so the folder's long form is the folder itself.
  if (!settings.defaultFolder.empty()) ui.SetControlText(kFolderField, settings.defaultFolder);
  // With a program to run, the run box names its file and starts checked; without one the box is
  // hidden, and Start never reads it because it tests runProgram first.
  if (!settings.runProgram.empty()) {
    ui.SetControlText(kRunBox, FormatText(s[StringId::kRunCheckbox], {CopyFileName(settings.runProgram)}));
    ui.SetCheck(kRunBox, true);
  } else {
    ui.ShowControl(kRunBox, false);
  }
  // The option is read as signed: only positive values offer the overwrite box, checked; zero or
  // negative hide it, and Start then leaves overwriteAll untouched.
  if (int32_t(settings.overwriteOption) > 0) {
    ui.SetCheck(kOverwriteBox, true);
  } else {
    ui.ShowControl(kOverwriteBox, false);
  }
  // These are posted rather than called, so they run from the message loop once the dialog is
  // visible; when the info box comes first, it posts the signature check itself after the user
  // accepts.
  if (state.infoAtStart) {
    ui.Post(kInfoBoxMessage);
  } else if (state.checkAtStart) {
    ui.Post(kSignatureCheckMessage);
  }
}

// Button control ids double as commands; any message not listed here is ignored.
void MainDialog::OnMessage(int message) {
  switch (message) {
    case kInfoBoxMessage:
      return ShowInfoBox();
    case kSignatureCheckMessage:
      return CheckSignatureAtStart();
    case kStartButton:
      return Start();
    case kCancelButton:
      return Cancel();
    case kHelpButton:
      return ShowHelp();
    case kAboutButton:
      return ShowAbout();
    case kBrowseButton:
      return Browse();
    default:
      return;
  }
}

void MainDialog::ShowInfoBox() {
  const SfxSettings& settings = fe_.state.settings;
  // Styles outside 0..2 have no defined look; they get the plain information box of style 0.
  MessageStyle style = MessageStyle::OkInformation;
  if (settings.infoStyle == 1) style = MessageStyle::YesNoQuestion;
  if (settings.infoStyle == 2) style = MessageStyle::OkCancelInformation;
  const std::string& caption = settings.title.empty() ? fe_.state.strings[StringId::kDefaultCaption] : settings.title;
  const MessageAnswer answer = fe_.ui.ShowMessageBox(caption, settings.infoText, style);
  // Ok or Yes continues; any other answer, including closing the box, posts Cancel, which ends the
  // dialog.
  if (answer == MessageAnswer::Ok || answer == MessageAnswer::Yes) {
    if (fe_.state.checkAtStart) fe_.ui.Post(kSignatureCheckMessage);
  } else {
    fe_.ui.Post(kCancelButton);
  }
}

void MainDialog::CheckSignatureAtStart() {
  // The error is stored as the result before cancelling, so the outcome records why the dialog
  // ended.
  if (ErrorCode error = SignatureCheck(fe_)) {
    fe_.state.result = error;
    fe_.ui.Post(kCancelButton);
  }
}

void MainDialog::Start() {
  FrontEndState& state = fe_.state;
  Ui& ui = fe_.ui;
  // The signature is checked again on Start; if it fails, the dialog ends with that error and
  // nothing is extracted.
  state.result = SignatureCheck(fe_);
  if (state.result != ERR_NONE) return ui.EndMainDialog();

  std::string folder = ui.GetControlText(kFolderField);
  // An empty field falls back to the folder holding the program itself; the folder used is saved
  // as defaultFolder, so Browse later starts there.
  if (folder.empty()) folder = CopyFolderPart(state.ownPath);
  state.settings.defaultFolder = folder;

  // Start, Help and About are disabled because the extraction runs inside this handler while
  // messages are pumped; Cancel stays enabled.
  ui.EnableControl(kStartButton, false);
  ui.EnableControl(kHelpButton, false);
  ui.EnableControl(kAboutButton, false);
  // The overwrite choice is read once, before the run, and the box is then locked.
  if (int32_t(state.settings.overwriteOption) > 0) {
    state.overwriteAll = ui.IsChecked(kOverwriteBox);
    ui.EnableControl(kOverwriteBox, false);
  }
  ui.ShowControl(kProgressBarControl, true);
  state.result = ExtractRun(fe_, folder);
  // The program runs only after a successful extraction and only while its box is checked.
  if (state.result == ERR_NONE && !state.settings.runProgram.empty() && ui.IsChecked(kRunBox)) {
    ui.EnableControl(kRunBox, false);
    RunAfterDialog(fe_, folder);
  }
  // The dialog ends after Start whatever happened; the outcome stays in state.result.
  ui.EndMainDialog();
}

void MainDialog::Cancel() {
  fe_.state.cancelled = true;
  fe_.ui.EndMainDialog();
}

void MainDialog::ShowHelp() {
  const StringTable& s = fe_.state.strings;
  fe_.ui.ShowMessageBox(s[StringId::kHelpTitle], s[StringId::kIntroTextNoFolder], MessageStyle::OkInformation);
}

void MainDialog::ShowAbout() {
  const StringTable& s = fe_.state.strings;
  const std::string& about = fe_.state.settings.aboutText;
  const std::string text = about.empty() ? s[StringId::kAboutText] : about + "\n\n" + s[StringId::kAboutText];
  fe_.ui.ShowMessageBox(s[StringId::kInfoBoxTitle], text, MessageStyle::OkInformation);
}

void MainDialog::Browse() {
  // Browsing starts from the last default folder with its trailing separator removed; if the
  // chooser is dismissed, the field is left unchanged.
  std::string path = fe_.state.settings.defaultFolder;
  RemoveSeparator(path);
  if (fe_.ui.BrowseForFolder(fe_.state.strings[StringId::kChooseFolderTitle], path)) fe_.ui.SetControlText(kFolderField, path);
}

void RunMainDialog(FrontEnd& fe) {
  // The dialog lives on this stack frame for the whole modal run, and its destructor clears
  // mainWindow when the run returns.
  MainDialog dialog(fe);
  fe.ui.RunMainDialog(dialog);
}

}  // namespace kvr
