// Where `kvr sfx` takes its stub from when none is named: the kvrsfx program built or installed
// beside the running kvr.
#pragma once

#include <string>
#include <vector>

namespace kvr::tool {

// The places looked at, best first, for a kvr at `kvrPath`: the build tree's tools/kvrsfx/ folder and
// the kvr binary's own folder, the stripped copy before the program itself in each.
std::vector<std::string> StubCandidates(const std::string& kvrPath);

// The first candidate that is a regular file; empty when none is, or when the running program's path
// is unknown. `looked` receives the candidates for the message.
std::string FindDefaultStub(std::vector<std::string>& looked);

}  // namespace kvr::tool
