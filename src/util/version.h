// The version both programs report (kvr --version, a self-extractor's --version); the same number
// as project() in the top-level CMakeLists.txt.
#pragma once

namespace kvr {

inline constexpr const char* kVersionText = "0.1.0";

}  // namespace kvr
