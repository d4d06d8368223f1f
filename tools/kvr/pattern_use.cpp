// Each pattern is matched on its own with the engine's selection rules, so "used" means exactly what
// the engine would have selected with that pattern alone.
#include "kvr/pattern_use.h"

#include <iostream>

#include "kvr/command_line.h"
#include "kvr/display_text.h"

namespace kvr::tool {

PatternUse::PatternUse(const std::vector<std::string>& patterns) {
  for (const std::string& text : patterns) {
    auto pattern = std::make_unique<Pattern>();
    pattern->text = text;
    pattern->list.AddPattern(EnginePattern(text));
    patterns_.push_back(std::move(pattern));
  }
}

void PatternUse::See(std::string_view entryName) {
  for (const auto& pattern : patterns_)
    if (!pattern->used && MatchesList(entryName, pattern->list)) pattern->used = true;
}

bool PatternUse::ReportUnmatched() const {
  bool any = false;
  for (const auto& pattern : patterns_) {
    if (pattern->used) continue;
    std::cerr << "kvr: warning: no entry matches '" << Printable(pattern->text) << "'\n";
    any = true;
  }
  return any;
}

}  // namespace kvr::tool
