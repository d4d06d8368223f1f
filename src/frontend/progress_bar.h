// State of the main dialog's progress control: the percentage and the text it shows, and where the bar
// ends inside the control. Painting is the user interface's business; the numbers are decided here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kvr {

struct BarRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};

class ProgressBar {
 public:
  // The set-text request: keeps the percentage and builds the text, "name (50 %)" when a name is given
  // and "50 %" otherwise.
  void Set(int32_t percent, const std::string_view* name);
  int32_t Percent() const { return percent_; }
  const std::string& Text() const { return text_; }
  // The name of the last request (empty when none was given), for interfaces that word it themselves.
  const std::string& Name() const { return name_; }
  // The share of the whole run done so far (0..100), or -1 when the run's size is not known.
  void SetOverall(int32_t percent) { overall_ = percent; }
  int32_t Overall() const { return overall_; }

  // The bar runs from the inner rectangle's left edge to x = percent * inner.right / 100 (truncated),
  // the rest from there to the inner right edge, both over the inner height. At 0 % the bar is empty.
  void Split(const BarRect& inner, BarRect& bar, BarRect& rest) const;

 private:
  int32_t percent_ = 0;
  int32_t overall_ = -1;
  std::string text_;
  std::string name_;
};

}  // namespace kvr
