// Environment variables the self-extractor consults: the user-interface choice, the display, and the
// folders of the user's desktop session.
#pragma once

#include <string>

namespace kvr {

// The variable's value; empty when it is unset.
std::string EnvironmentText(const char* name);
// True when a graphical display is named ($DISPLAY or $WAYLAND_DISPLAY set and not empty).
bool DisplayNamed();

}  // namespace kvr
