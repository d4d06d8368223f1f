// Runs the built kvr binary (or another program, such as a self-extractor) for process-level tests:
// without a controlling terminal (new session, standard input from /dev/null), or on a pseudo-terminal
// that answers prompts. The time zone is fixed to one with daylight saving time, so time conversions
// are exercised rather than being identities.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace kvr::test {

inline constexpr const char* kTestTimeZone = "EST5EDT,M3.2.0,M11.1.0";

struct KvrRun {
  int exitCode = -1;  // -1: did not exit normally
  std::string out;
  std::string err;
};

// No terminal: prompts must fall back to their non-interactive answers.
KvrRun RunKvr(const std::vector<std::string>& args, const std::string& folder);

// Any program the same way; `environment` entries ("NAME=value") are added to the inherited ones.
KvrRun RunDetached(const std::string& program, const std::vector<std::string>& args, const std::string& folder,
                   const std::vector<std::string>& environment = {});

// On a pseudo-terminal: whenever the output so far ends a prompt with `promptEnd`, the next answer is
// typed. `out` receives everything the terminal showed (stdout and stderr together).
KvrRun RunKvrOnTerminal(const std::vector<std::string>& args, const std::string& folder,
                        const std::string& promptEnd, std::vector<std::string> answers);

}  // namespace kvr::test
