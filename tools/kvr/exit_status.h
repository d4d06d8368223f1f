// Exit statuses of the kvr tool that are not engine results, and the error that carries a usage
// problem up to the command line (engine results map through util/exit_code.h).
#pragma once

#include <stdexcept>
#include <string>

namespace kvr::tool {

// The command line cannot be carried out as given: bad options, an unavailable method, an archive
// that exists already without --force.
inline constexpr int kExitUsage = 2;

class UsageError : public std::runtime_error {
 public:
  explicit UsageError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace kvr::tool
