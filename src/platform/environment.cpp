// Environment look-ups through the C library.
#include "platform/environment.h"

#include <cstdlib>

namespace kvr {

std::string EnvironmentText(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

bool DisplayNamed() { return !EnvironmentText("DISPLAY").empty() || !EnvironmentText("WAYLAND_DISPLAY").empty(); }

}  // namespace kvr
