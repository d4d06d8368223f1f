// Message boxes, the prompts of a run and the folder chooser as modal GTK dialogs over the main
// window (centred on the screen when there is none). Each returns the answer of the dialog's logic;
// Escape or closing the window gives the cancel answer.
#include <iterator>

#include "frontend/gtk/gtk_ui.h"
#include "frontend/window_text.h"

namespace kvr {
namespace {

// kSpacing is the dialog content's border and the gap between the widgets of a row.
constexpr int kSpacing = 12;
constexpr int kRowMargin = 3;
// Caps the message label's width, in characters.
constexpr int kTextWidthChars = 60;
constexpr char kQuestionIcon[] = "dialog-question";
constexpr char kPasswordIcon[] = "dialog-password";
constexpr char kSignatureIcon[] = "security-high";
constexpr char kGenericFileIcon[] = "text-x-generic";
constexpr char kDefaultCaption[] = "Error";  // a box without a caption reports a failure

// Message answers as dialog responses: GTK keeps the negative ones for itself.
constexpr int Response(MessageAnswer answer) { return int(answer) + 1; }

}  // namespace

// Builds the part every prompt shares: a fixed-size dialog, kept over the main window when there
// is one, with a first row of optional icon and message text. Callers then add rows and run it.
GtkWidget* GtkUi::NewDialog(const std::string& title, const char* icon, const std::string& text) {
  GtkWidget* dialog = gtk.gtk_dialog_new();
  GtkWindow* window = GTK_WINDOW(dialog);
  gtk.gtk_window_set_title(window, title.c_str());
  gtk.gtk_window_set_resizable(window, FALSE);
  if (window_ != nullptr) gtk.gtk_window_set_transient_for(window, GTK_WINDOW(window_));
  gtk.gtk_window_set_position(window, window_ != nullptr ? GTK_WIN_POS_CENTER_ON_PARENT : GTK_WIN_POS_CENTER);
  gtk.gtk_container_set_border_width(GTK_CONTAINER(gtk.gtk_dialog_get_content_area(GTK_DIALOG(dialog))), kSpacing);
  // A null icon leaves the label alone in the row, because AddRow skips a null first widget.
  GtkWidget* image = icon != nullptr ? gtk.gtk_image_new_from_icon_name(icon, GTK_ICON_SIZE_DIALOG) : nullptr;
  GtkWidget* label = Label(text.c_str(), false);
  gtk.gtk_label_set_max_width_chars(GTK_LABEL(label), kTextWidthChars);
  AddRow(dialog, image, label);
  return dialog;
}

// Appends a new horizontal row to the content area, so rows show in the order they are added; a
// null first widget is left out.
GtkWidget* GtkUi::AddRow(GtkWidget* dialog, GtkWidget* first, GtkWidget* second) {
  GtkWidget* row = gtk.gtk_box_new(GTK_ORIENTATION_HORIZONTAL, kSpacing);
  gtk.gtk_container_set_border_width(GTK_CONTAINER(row), kRowMargin);
  if (first != nullptr) gtk.gtk_container_add(GTK_CONTAINER(row), first);
  gtk.gtk_container_add(GTK_CONTAINER(row), second);
  gtk.gtk_container_add(GTK_CONTAINER(gtk.gtk_dialog_get_content_area(GTK_DIALOG(dialog))), row);
  return row;
}

// The field starts with `text` and hides its characters when visible is false. Enter activates the
// default button, which Run makes the first button.
GtkWidget* GtkUi::AddEntry(GtkWidget* dialog, const char* label, std::string_view text, bool visible) {
  GtkWidget* entry = gtk.gtk_entry_new();
  gtk.gtk_entry_set_text(GTK_ENTRY(entry), std::string(text).c_str());
  gtk.gtk_entry_set_visibility(GTK_ENTRY(entry), visible);
  gtk.gtk_entry_set_activates_default(GTK_ENTRY(entry), TRUE);
  GtkWidget* name = nullptr;
  if (label != nullptr) {
    name = Label(label, true);
    // The label's mnemonic moves the focus to the entry.
    gtk.gtk_label_set_mnemonic_widget(GTK_LABEL(name), entry);
  }
  AddRow(dialog, name, entry);
  return entry;
}

// Adds the buttons in order, makes the first the default and runs the dialog modally. buttons must
// hold at least one entry, since buttons[0] is always read. GTK's negative responses, such as
// Escape or closing the window, become `closed`.
int GtkUi::Run(GtkWidget* dialog, const Button* buttons, size_t count, int closed) {
  for (size_t i = 0; i < count; ++i)
    gtk.gtk_dialog_add_button(GTK_DIALOG(dialog), UnderlineMnemonic(buttons[i].label).c_str(), buttons[i].response);
  gtk.gtk_dialog_set_default_response(GTK_DIALOG(dialog), buttons[0].response);
  gtk.gtk_widget_show_all(dialog);
  const int response = gtk.gtk_dialog_run(GTK_DIALOG(dialog));
  return response < 0 ? closed : response;
}

MessageAnswer GtkUi::ShowMessageBox(std::string_view caption, std::string_view text, MessageStyle style) {
  // The buttons of each style, the default first; closing the box gives the last one's answer.
  static constexpr struct {
    char icon[sizeof "dialog-information"];  // inline, so the table needs no relocation
    MessageAnswer answers[2];
    StringId labels[2];
    size_t count;
  } kStyles[] = {
      {"", {MessageAnswer::Ok}, {StringId::kOkButton}, 1},
      {"dialog-information", {MessageAnswer::Ok}, {StringId::kOkButton}, 1},
      {"dialog-question", {MessageAnswer::Yes, MessageAnswer::No}, {StringId::kYesButton, StringId::kNoButton}, 2},
      {"dialog-information", {MessageAnswer::Ok, MessageAnswer::Cancel}, {StringId::kOkButton, StringId::kCancelButton}, 2},
  };
  // style indexes kStyles directly, so the table's rows must follow MessageStyle's order and end
  // at OkCancelInformation.
  static_assert(std::size(kStyles) == size_t(MessageStyle::OkCancelInformation) + 1);
  const auto& look = kStyles[size_t(style)];
  Button buttons[2];
  for (size_t i = 0; i < look.count; ++i) buttons[i] = {S(look.labels[i]), Response(look.answers[i])};
  // An empty icon string in the table means a dialog without an icon.
  GtkWidget* dialog = NewDialog(caption.empty() ? kDefaultCaption : std::string(caption), look.icon[0] != '\0' ? look.icon : nullptr, std::string(text));
  // Example: for the question style the last button is No, so Escape answers No.
  const int response = Run(dialog, buttons, look.count, buttons[look.count - 1].response);
  gtk.gtk_widget_destroy(dialog);
  return MessageAnswer(response - Response(MessageAnswer::Ok));
}

bool GtkUi::AskLine(const LinePrompt& prompt, SecretText& answer) {
  GtkWidget* dialog = NewDialog(prompt.title, prompt.icon, prompt.text);
  GtkWidget* entry = AddEntry(dialog, prompt.label, prompt.initial, prompt.visible);
  const Button buttons[] = {{prompt.okText, GTK_RESPONSE_OK}, {prompt.cancelText, GTK_RESPONSE_CANCEL}};
  const bool ok = Run(dialog, buttons, 2, GTK_RESPONSE_CANCEL) == GTK_RESPONSE_OK;
  // The text is read only on OK and before the destroy that takes the entry with it; on cancel,
  // answer is left untouched.
  if (ok) answer.Set(gtk.gtk_entry_get_text(GTK_ENTRY(entry)));
  gtk.gtk_widget_destroy(dialog);
  return ok;
}

bool GtkUi::AskPassword(const PasswordPrompt& prompt, SecretText& password) {
  // Password form: no initial text, characters hidden, the prompt's label beside the field.
  return AskLine({prompt.title, kPasswordIcon, prompt.text, prompt.label.c_str(), {}, false, prompt.okText, prompt.cancelText},
                 password);
}

bool GtkUi::AskDisk(const DiskPrompt& prompt, std::string& folder) {
  SecretText typed;
  // The disk prompt starts with the proposed folder shown in clear and has no field label.
  if (!AskLine({prompt.title, nullptr, prompt.text, nullptr, folder, true, prompt.okText, prompt.cancelText}, typed)) return false;
  // folder changes only when OK was pressed.
  folder = typed.View();
  return true;
}

int GtkUi::AskReplace(const ReplacePrompt& prompt) {
  GtkWidget* dialog = NewDialog(prompt.title, kQuestionIcon, prompt.question);
  // Both files get the icon the theme has for the existing file's type, guessed from its name alone.
  gchar* type = gtk.g_content_type_guess(prompt.existingName.c_str(), nullptr, 0, nullptr);
  // When no type is guessed, or the theme has no generic icon for it, the generic text-file icon
  // is used.
  gchar* icon = type != nullptr ? gtk.g_content_type_get_generic_icon_name(type) : nullptr;
  const std::string* lines[] = {&prompt.replaceLine, &prompt.existingLine, &prompt.withLine, &prompt.incomingLine};
  for (size_t i = 0; i < std::size(lines); ++i) {
    // Rows 1 and 3 are the two files' lines and get the icon; the replace and with captions get
    // none.
    const bool file = i % 2 != 0;
    AddRow(dialog, file ? gtk.gtk_image_new_from_icon_name(icon != nullptr ? icon : kGenericFileIcon, GTK_ICON_SIZE_DND) : nullptr,
           Label(lines[i]->c_str(), false));
  }
  // Both strings are freed once the images exist; g_free ignores null.
  gtk.g_free(icon);
  gtk.g_free(type);
  const Button buttons[] = {{prompt.okText, kReplaceAnswerReplace},
                            {prompt.allText, kReplaceAnswerAll},
                            {prompt.noText, kReplaceAnswerNo},
                            {prompt.cancelText, kReplaceAnswerCancel}};
  // Escape or closing counts as Cancel, which AskOverwrite turns into cancelling the run.
  const int answer = Run(dialog, buttons, 4, kReplaceAnswerCancel);
  gtk.gtk_widget_destroy(dialog);
  return answer;
}

void GtkUi::ShowSignature(const SignaturePrompt& prompt) {
  GtkWidget* dialog = NewDialog(prompt.title, kSignatureIcon, prompt.text);
  const Button ok = {prompt.okText, GTK_RESPONSE_OK};
  // The single button's response is also the close answer, so the result is not needed.
  Run(dialog, &ok, 1, GTK_RESPONSE_OK);
  gtk.gtk_widget_destroy(dialog);
}

// The chooser opens in `path`, and path is replaced only when a folder was accepted; the return
// tells whether it was.
bool GtkUi::BrowseForFolder(std::string_view title, std::string& path) {
  GtkWidget* chooser = gtk.gtk_file_chooser_dialog_new(
      std::string(title).c_str(), GTK_WINDOW(window_), GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER,
      UnderlineMnemonic(S(StringId::kCancelButton)).c_str(), GTK_RESPONSE_CANCEL,
      UnderlineMnemonic(S(StringId::kOkButton)).c_str(), GTK_RESPONSE_ACCEPT, nullptr);
  gtk.gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(chooser), path.c_str());
  // The file name is fetched before the chooser is destroyed, as a newly allocated string that
  // g_free releases.
  gchar* chosen = gtk.gtk_dialog_run(GTK_DIALOG(chooser)) == GTK_RESPONSE_ACCEPT
                      ? gtk.gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(chooser))
                      : nullptr;
  if (chosen != nullptr) path = chosen;
  gtk.g_free(chosen);
  gtk.gtk_widget_destroy(chooser);
  return chosen != nullptr;
}

}  // namespace kvr
