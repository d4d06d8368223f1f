// Messages on standard error, for runs without a window.
#include "frontend/message_output.h"

#include <string>

#include "platform/console.h"

namespace kvr {

void StderrMessageOutput::ShowMessage(std::string_view caption, std::string_view text) {
  std::string line;
  line.reserve(caption.size() + text.size() + 3);
  line.append(caption).append(": ").append(text).append("\n");
  WriteToStderr(line);
}

}  // namespace kvr
