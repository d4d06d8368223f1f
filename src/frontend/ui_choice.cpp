// User-interface selection at start-up; the command line plays no part.
#include "frontend/ui_choice.h"

#include "frontend/gtk/gtk_ui.h"
#include "frontend/none_ui.h"
#include "frontend/tty_ui.h"
#include "platform/environment.h"

namespace kvr {

UiKind PreferredUi() {
  const std::string forced = EnvironmentText("KVRSFX_UI");
  // Only the exact lowercase values force a kind; anything else falls through to the display test.
  if (forced == "gui") return UiKind::Graphical;
  if (forced == "tty") return UiKind::Terminal;
  if (forced == "none") return UiKind::None;
  return DisplayNamed() ? UiKind::Graphical : UiKind::Terminal;
}

std::unique_ptr<Ui> ChooseUi(const StringTable& strings) {
  const UiKind preferred = PreferredUi();
  if (preferred == UiKind::Graphical) {
    // A null from OpenGtkUi falls through to the terminal.
    if (std::unique_ptr<Ui> window = OpenGtkUi(strings)) return window;
  }
  // KVRSFX_UI=none skips the terminal, and a terminal that does not open also ends with NoneUi.
  if (preferred != UiKind::None) {
    auto terminal = std::make_unique<TerminalDevice>();
    if (terminal->IsOpen()) return std::make_unique<TtyUi>(std::move(terminal), strings);
  }
  return std::make_unique<NoneUi>();
}

}  // namespace kvr
