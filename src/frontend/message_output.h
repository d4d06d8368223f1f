// Where the front end's messages go before (and without) a window system: a small interface that the
// user-interface back ends implement, with a standard-error version for start-up and silent runs.
#pragma once

#include <string_view>

namespace kvr {

class MessageOutput {
 public:
  virtual ~MessageOutput() = default;
  // Shows `text` under `caption` with an OK button and waits until it is dismissed.
  virtual void ShowMessage(std::string_view caption, std::string_view text) = 0;
};

// Writes "caption: text" and a line end to standard error.
class StderrMessageOutput final : public MessageOutput {
 public:
  void ShowMessage(std::string_view caption, std::string_view text) override;
};

}  // namespace kvr
