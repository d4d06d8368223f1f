// The graphical user interface on GTK 3: the main dialog laid out in dialog units scaled by the font,
// the prompts as modal dialogs with icons of the icon theme, the toolkit's folder chooser, and the
// self-painted progress bar. The toolkit is loaded at run time (see gtk_api.h).
#pragma once

#include <memory>

#include "frontend/dialog_model_ui.h"
#include "frontend/gtk/gtk_api.h"
#include "frontend/string_table.h"

namespace kvr {

// The interface when GTK loads and a display opens, else null.
std::unique_ptr<Ui> OpenGtkUi(const StringTable& strings);

class GtkUi final : public DialogModelUi {
 public:
  static constexpr size_t kMainControlCount = 11;

  // The toolkit must be loaded and initialised; `strings` may still be empty.
  explicit GtkUi(const StringTable& strings) : strings_(strings) {}

  void RunMainDialog(DialogHandler& handler) override;
  void SetControlText(int control, std::string_view text) override;
  std::string GetControlText(int control) override;
  void ShowControl(int control, bool show) override;
  void EnableControl(int control, bool enable) override;
  void SetCheck(int control, bool checked) override;
  bool IsChecked(int control) override;
  void ShowProgress(const ProgressBar& bar) override;

  MessageAnswer ShowMessageBox(std::string_view caption, std::string_view text, MessageStyle style) override;
  bool AskPassword(const PasswordPrompt& prompt, SecretText& password) override;
  bool AskDisk(const DiskPrompt& prompt, std::string& folder) override;
  int AskReplace(const ReplacePrompt& prompt) override;
  void ShowSignature(const SignaturePrompt& prompt) override;
  bool BrowseForFolder(std::string_view title, std::string& path) override;

 protected:
  void OnDialogOpened() override;
  int WaitForCommand() override;
  bool PollCommand(int& command) override;

 private:
  // A dialog asking for one line of text (a password when not `visible`).
  struct LinePrompt {
    const std::string& title;
    const char* icon;
    const std::string& text;
    const char* label;
    std::string_view initial;
    bool visible;
    const std::string& okText;
    const std::string& cancelText;
  };
  struct Button {
    std::string_view label;
    int response;
  };

  void BuildMainWindow();
  GtkWidget* Widget(int control) const;
  void Clicked(GtkWidget* button);
  void Connect(GtkWidget* widget, const char* signal, GCallback handler);
  void PaintProgress(cairo_t* cr);
  GtkWidget* Label(const char* text, bool mnemonic);

  // A modal dialog over the main window with an optional icon and text; Run adds the buttons (the
  // first is the default) and returns the response, or `closed` when it was closed without one.
  GtkWidget* NewDialog(const std::string& title, const char* icon, const std::string& text);
  GtkWidget* AddRow(GtkWidget* dialog, GtkWidget* first, GtkWidget* second);
  GtkWidget* AddEntry(GtkWidget* dialog, const char* label, std::string_view text, bool visible);
  bool AskLine(const LinePrompt& prompt, SecretText& answer);
  int Run(GtkWidget* dialog, const Button* buttons, size_t count, int closed);
  const std::string& S(StringId id) const { return strings_.Get(id); }

  static void OnClicked(GtkWidget* button, gpointer self);
  static gboolean OnKey(GtkWidget*, GdkEventKey* event, gpointer self);
  static gboolean OnClose(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean OnDraw(GtkWidget*, cairo_t* cr, gpointer self);

  const StringTable& strings_;
  GtkWidget* window_ = nullptr;
  GtkWidget* widgets_[kMainControlCount] = {};
  const ProgressBar* bar_ = nullptr;
};

}  // namespace kvr
