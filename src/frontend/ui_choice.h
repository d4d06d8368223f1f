// Which user interface the self-extractor runs with: KVRSFX_UI=gui|tty|none forces one; otherwise a
// graphical one when a display is usable, else the controlling terminal, else none.
#pragma once

#include <memory>

#include "frontend/string_table.h"
#include "frontend/ui.h"

namespace kvr {

enum class UiKind { Graphical, Terminal, None };

// The preference from KVRSFX_UI and the display: Graphical, Terminal or None. Unknown values count as
// unset.
UiKind PreferredUi();

// The interface to run with. Graphical falls back to the terminal when GTK does not load or the
// display does not open, and Terminal falls back to none when /dev/tty does not open.
std::unique_ptr<Ui> ChooseUi(const StringTable& strings);

}  // namespace kvr
