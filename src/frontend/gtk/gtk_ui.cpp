// The main dialog on GTK: controls placed on a fixed grid from the dialog's layout in dialog units
// (a horizontal unit is a quarter of the font's average character width, a vertical one an eighth of
// its height), the user's commands posted by the signal handlers and handed to the dialog's logic by
// the modal loop or by a pump during a run.
#include "frontend/gtk/gtk_ui.h"

#include "frontend/progress_bar.h"
#include "frontend/window_text.h"

namespace kvr {
namespace {

enum class Kind : uint8_t { Text, Field, Button, CheckBox, Painted };

struct Placement {
  int16_t id;
  Kind kind;
  uint8_t x, y, width, height;  // dialog units
};

// The toolkit's buttons are wider at the least than the 14 units of the browse button, so the column
// of push buttons (and with it the dialog's right edge and the progress bar's end) sits this many
// units further right than laid out.
constexpr uint8_t kButtonColumnShift = 7;
constexpr uint8_t kButtonColumn = 179 + kButtonColumnShift;
constexpr uint8_t kDialogWidth = 236 + kButtonColumnShift;
constexpr uint8_t kDialogHeight = 98;
constexpr int kUnitsPerCharWidth = 4;
constexpr int kUnitsPerCharHeight = 8;
constexpr char kApplicationIcon[] = "system-software-install";
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
constexpr int kAlphabetLength = sizeof kAlphabet - 1;

constexpr Placement kLayout[GtkUi::kMainControlCount] = {
    {kIntroText, Kind::Text, 7, 7, 167, 20},        {kFolderLabel, Kind::Text, 7, 29, 33, 8},
    {kFolderField, Kind::Field, 7, 39, 151, 12},    {kBrowseButton, Kind::Button, 161, 39, 14, 12},
    {kOverwriteBox, Kind::CheckBox, 7, 56, 145, 8}, {kRunBox, Kind::CheckBox, 7, 67, 170, 10},
    {kProgressBarControl, Kind::Painted, 7, 81, 222 + kButtonColumnShift, 11},
    {kStartButton, Kind::Button, kButtonColumn, 7, 50, 14},   {kCancelButton, Kind::Button, kButtonColumn, 24, 50, 14},
    {kAboutButton, Kind::Button, kButtonColumn, 41, 50, 14},  {kHelpButton, Kind::Button, kButtonColumn, 58, 50, 14},
};

const Placement* Find(int control) {
  for (const Placement& p : kLayout) {
    if (p.id == control) return &p;
  }
  return nullptr;
}

}  // namespace

std::unique_ptr<Ui> OpenGtkUi(const StringTable& strings) {
  if (!LoadGtkApi() || !gtk.gtk_init_check(nullptr, nullptr)) return nullptr;
  return std::make_unique<GtkUi>(strings);
}

void GtkUi::Connect(GtkWidget* widget, const char* signal, GCallback handler) {
  gtk.g_signal_connect_data(widget, signal, handler, this, nullptr, GConnectFlags(0));
}

GtkWidget* GtkUi::Label(const char* text, bool mnemonic) {
  GtkWidget* label = gtk.gtk_label_new(mnemonic ? nullptr : text);
  GtkLabel* l = GTK_LABEL(label);
  if (mnemonic) gtk.gtk_label_set_text_with_mnemonic(l, UnderlineMnemonic(text).c_str());
  gtk.gtk_label_set_line_wrap(l, TRUE);
  gtk.gtk_label_set_xalign(l, 0);
  gtk.gtk_label_set_yalign(l, 0);
  return label;
}

void GtkUi::BuildMainWindow() {
  window_ = gtk.gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* window = GTK_WINDOW(window_);
  gtk.gtk_window_set_resizable(window, FALSE);
  gtk.gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  gtk.gtk_window_set_icon_name(window, kApplicationIcon);
  // The font's average character width and its height, measured as the dialog system always has: on
  // the alphabet in both cases.
  PangoLayout* sample = gtk.gtk_widget_create_pango_layout(window_, kAlphabet);
  int charWidth = 0, charHeight = 0;
  gtk.pango_layout_get_pixel_size(sample, &charWidth, &charHeight);
  gtk.g_object_unref(sample);
  auto x = [&](int units) { return units * charWidth / (kUnitsPerCharWidth * kAlphabetLength); };
  auto y = [&](int units) { return units * charHeight / kUnitsPerCharHeight; };

  GtkWidget* fixed = gtk.gtk_fixed_new();
  gtk.gtk_widget_set_size_request(fixed, x(kDialogWidth), y(kDialogHeight));
  gtk.gtk_container_add(GTK_CONTAINER(window_), fixed);
  for (size_t i = 0; i < kMainControlCount; ++i) {
    const Placement& p = kLayout[i];
    GtkWidget* w = nullptr;
    switch (p.kind) {
      case Kind::Text:
        w = Label("", true);
        // Wrapped at the placed width rather than at the toolkit's idea of a good line length.
        gtk.gtk_label_set_max_width_chars(GTK_LABEL(w), 1);
        break;
      case Kind::Field:
        w = gtk.gtk_entry_new();
        gtk.gtk_entry_set_activates_default(GTK_ENTRY(w), TRUE);
        break;
      case Kind::Button:
        w = gtk.gtk_button_new_with_mnemonic("");
        Connect(w, "clicked", reinterpret_cast<GCallback>(&GtkUi::OnClicked));
        break;
      case Kind::CheckBox:
        w = gtk.gtk_check_button_new_with_mnemonic("");
        break;
      case Kind::Painted:
        w = gtk.gtk_drawing_area_new();
        Connect(w, "draw", reinterpret_cast<GCallback>(&GtkUi::OnDraw));
        break;
    }
    gtk.gtk_widget_set_size_request(w, x(p.width), y(p.height));
    gtk.gtk_fixed_put(GTK_FIXED(fixed), w, x(p.x), y(p.y));
    gtk.gtk_widget_set_visible(w, TRUE);
    widgets_[i] = w;
  }
  gtk.gtk_widget_set_visible(fixed, TRUE);
  gtk.gtk_label_set_mnemonic_widget(GTK_LABEL(Widget(kFolderLabel)), Widget(kFolderField));
  GtkWidget* start = Widget(kStartButton);
  gtk.gtk_widget_set_can_default(start, TRUE);
  gtk.gtk_widget_grab_default(start);
  gtk.gtk_widget_grab_focus(Widget(kFolderField));
  Connect(window_, "key-press-event", reinterpret_cast<GCallback>(&GtkUi::OnKey));
  Connect(window_, "delete-event", reinterpret_cast<GCallback>(&GtkUi::OnClose));
}

GtkWidget* GtkUi::Widget(int control) const {
  const Placement* p = Find(control);
  return p != nullptr ? widgets_[p - kLayout] : nullptr;
}

void GtkUi::RunMainDialog(DialogHandler& handler) {
  BuildMainWindow();
  DialogModelUi::RunMainDialog(handler);
  gtk.gtk_widget_destroy(window_);
  window_ = nullptr;
  for (GtkWidget*& w : widgets_) w = nullptr;
  bar_ = nullptr;
  int ignored = 0;
  PollCommand(ignored);  // lets the window disappear before whatever is shown next
}

void GtkUi::OnDialogOpened() {
  gtk.gtk_window_set_title(GTK_WINDOW(window_), Title().c_str());
  gtk.gtk_widget_set_visible(window_, TRUE);
  int ignored = 0;
  PollCommand(ignored);
}

// The signal handlers post what the user does; the modal loop delivers it.
int GtkUi::WaitForCommand() {
  gtk.gtk_main_iteration_do(TRUE);
  return kNoCommand;
}

bool GtkUi::PollCommand(int&) {
  while (gtk.gtk_events_pending()) gtk.gtk_main_iteration_do(FALSE);
  return false;
}

void GtkUi::SetControlText(int control, std::string_view text) {
  DialogModelUi::SetControlText(control, text);
  const Placement* p = Find(control);
  GtkWidget* w = Widget(control);
  if (w == nullptr) return;
  const char* kept = Control(control).text.c_str();
  if (p->kind == Kind::Field) return gtk.gtk_entry_set_text(GTK_ENTRY(w), kept);
  const std::string shown = UnderlineMnemonic(kept);
  if (p->kind == Kind::Text) return gtk.gtk_label_set_text_with_mnemonic(GTK_LABEL(w), shown.c_str());
  if (p->kind != Kind::Painted) gtk.gtk_button_set_label(GTK_BUTTON(w), shown.c_str());
}

std::string GtkUi::GetControlText(int control) {
  // Only the folder field is edited by the user; every other text is the one last set.
  if (control == kFolderField && window_ != nullptr) DialogModelUi::SetControlText(control, gtk.gtk_entry_get_text(GTK_ENTRY(Widget(control))));
  return DialogModelUi::GetControlText(control);
}

void GtkUi::ShowControl(int control, bool show) {
  DialogModelUi::ShowControl(control, show);
  if (GtkWidget* w = Widget(control)) gtk.gtk_widget_set_visible(w, show);
}

void GtkUi::EnableControl(int control, bool enable) {
  DialogModelUi::EnableControl(control, enable);
  if (GtkWidget* w = Widget(control)) gtk.gtk_widget_set_sensitive(w, enable);
}

void GtkUi::SetCheck(int control, bool checked) {
  DialogModelUi::SetCheck(control, checked);
  if (GtkWidget* w = Widget(control)) gtk.gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(w), checked);
}

bool GtkUi::IsChecked(int control) {
  GtkWidget* w = Widget(control);
  return w != nullptr ? gtk.gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(w)) : DialogModelUi::IsChecked(control);
}

void GtkUi::Clicked(GtkWidget* button) {
  for (size_t i = 0; i < kMainControlCount; ++i) {
    if (widgets_[i] == button) Post(kLayout[i].id);
  }
}

void GtkUi::OnClicked(GtkWidget* button, gpointer self) { static_cast<GtkUi*>(self)->Clicked(button); }

gboolean GtkUi::OnKey(GtkWidget*, GdkEventKey* event, gpointer self) {
  if (event->keyval != GDK_KEY_Escape) return FALSE;
  static_cast<GtkUi*>(self)->Post(kCancelButton);
  return TRUE;
}

gboolean GtkUi::OnClose(GtkWidget*, GdkEvent*, gpointer self) {
  // The window stays until the dialog's logic ends it; closing it is the Cancel command.
  static_cast<GtkUi*>(self)->Post(kCancelButton);
  return TRUE;
}

}  // namespace kvr
