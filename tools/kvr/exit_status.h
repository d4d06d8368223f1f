// Exit statuses of the kvr tool that are not engine results, and the error that carries a usage
// problem up to the command line (engine results map through util/exit_code.h).
#pragma once

#include <stdexcept>
#include <string>

#include "util/error_list.h"

namespace kvr::tool {

// kExitUsage: the command line cannot be carried out as given: bad options, an unavailable method,
// an archive that exists already without --force, names an archive cannot hold.
// kExitWarnings: done, but something asked for was left out (each named in a warning).
using kvr::kExitUsage;
using kvr::kExitWarnings;

class UsageError : public std::runtime_error {
 public:
  explicit UsageError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace kvr::tool
