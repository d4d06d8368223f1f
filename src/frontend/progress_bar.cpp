// The progress text goes through the strings' formatter so that a name never acts as a format.
#include "frontend/progress_bar.h"

#include "frontend/text_format.h"

namespace kvr {

void ProgressBar::Set(int32_t percent, const std::string_view* name) {
  percent_ = percent;
  name_ = name != nullptr ? std::string(*name) : std::string();
  text_ = name != nullptr ? FormatText("%s (%ld %%)", {*name, percent}) : FormatText("%ld %%", {percent});
}

void ProgressBar::Split(const BarRect& inner, BarRect& bar, BarRect& rest) const {
  const int x = int(int64_t(percent_) * inner.right / 100);
  bar = {inner.left, inner.top, x, inner.bottom};
  rest = {x, inner.top, inner.right, inner.bottom};
}

}  // namespace kvr
