// Which of the user's entry patterns (`kvr x`, `kvr l`) matched at least one entry, so that a pattern
// that matched nothing (most often a typo) is reported instead of passing for success.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/file_spec_list.h"

namespace kvr::tool {

class PatternUse {
 public:
  // `patterns` as the user typed them ('/' or '\' between folders).
  explicit PatternUse(const std::vector<std::string>& patterns);
  // An entry's normalized name, as the engine reports it.
  void See(std::string_view entryName);
  // Prints a warning for every pattern that matched nothing; true when there was one.
  bool ReportUnmatched() const;

 private:
  struct Pattern {
    std::string text;
    FileSpecList list{kPatternList};
    bool used = false;
  };
  std::vector<std::unique_ptr<Pattern>> patterns_;
};

}  // namespace kvr::tool
