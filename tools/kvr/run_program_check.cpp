// Names are compared part by part, byte for byte: the target system's file names are case-sensitive.
#include "kvr/run_program_check.h"

#include <algorithm>

namespace kvr::tool {
namespace {

constexpr uint32_t kStandardMode = 0;
constexpr char kParameterBar = '|';

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The name's parts joined with '/', empty and "." parts dropped; `leaves` tells whether a part is "..".
std::string NormalName(const std::string& name, bool& leaves) {
  std::string out;
  leaves = false;
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = start;
    while (end < name.size() && !IsSeparator(name[end])) ++end;
    const std::string part = name.substr(start, end - start);
    if (part == "..") leaves = true;
    if (!part.empty() && part != ".") {
      if (!out.empty()) out += '/';
      out += part;
    }
    start = end + 1;
  }
  return out;
}

}  // namespace

std::string RunProgramBelowTarget(const SfxSettings& settings) {
  std::string program = settings.runProgram;
  if (settings.mode == kStandardMode) {
    const size_t bar = program.find(kParameterBar);
    if (bar != std::string::npos && bar != 0) program.resize(bar);
  }
  if (program.empty() || IsSeparator(program.back())) return {};
  bool leaves = false;
  std::string name = NormalName(program, leaves);
  return leaves ? std::string() : name;
}

bool IsPackedFile(const std::string& program, const std::vector<std::string>& fileNames) {
  return !program.empty() && std::any_of(fileNames.begin(), fileNames.end(), [&](const std::string& stored) {
    bool leaves = false;
    return NormalName(stored, leaves) == program;
  });
}

}  // namespace kvr::tool
