// What each command was asked to do, as the command line leaves it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kvr::tool {

struct AddRequest {
  std::string archive;
  std::vector<std::string> paths;
  int method = 0;
  bool solid = false;
  uint64_t volumeSize = 0;  // 0: one file
  bool hasComment = false;
  std::string comment;
  bool force = false;
  bool verbose = false;
};

struct ListRequest {
  std::string archive;
  std::vector<std::string> patterns;  // '/' or '\' separators; empty: everything
  bool json = false;
};

// `x` and `t`: both run the engine through its callbacks.
struct EngineRequest {
  bool extract = true;  // false: test
  std::string archive;
  std::vector<std::string> patterns;
  std::string outputFolder = ".";
  bool overwriteAll = false;
  bool freshen = false;
  bool update = false;
  bool continueOnErrors = false;
  bool verbose = false;
  // Secrets: wiped as soon as the engine has its copy.
  std::string password;
  std::string directoryPassword;
};

}  // namespace kvr::tool
