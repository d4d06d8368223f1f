// The stripped stub comes first: the unstripped one carries symbols (and in debug builds debug
// information) that only push the payload further out, towards the limits of the search windows.
#include "kvr/stub_location.h"

#include <filesystem>
#include <system_error>

#include "platform/fs_paths.h"

namespace kvr::tool {

std::vector<std::string> StubCandidates(const std::string& kvrPath) {
  const std::filesystem::path folder = std::filesystem::path(kvrPath).parent_path();
  std::vector<std::string> candidates;
  for (const std::filesystem::path& base : {folder / "kvrsfx", folder})
    for (const char* name : {"kvrsfx.stripped", "kvrsfx"}) candidates.push_back((base / name).string());
  return candidates;
}

std::string FindDefaultStub(std::vector<std::string>& looked) {
  const std::string self = OwnExecutablePath();
  looked = self.empty() ? std::vector<std::string>{} : StubCandidates(self);
  for (const std::string& candidate : looked) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(candidate, ec)) return candidate;
  }
  return {};
}

}  // namespace kvr::tool
