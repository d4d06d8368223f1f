// The kvr command line: subcommands a, l, t, x and sfx, their options, and the mapping of parse failures
// to exit status 2. Also the small parsers the options need.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kvr::tool {

// Parses and runs one command; returns the process exit status. `argv` entries that held a password
// are overwritten once parsed, so the secret does not stay visible in the process's arguments.
int RunCommandLine(int argc, char** argv);

// "N", "Nk", "Nm" or "Ng" (powers of 1024, either case); nothing for 0, overflow or anything else.
std::optional<uint64_t> ParseVolumeSize(std::string_view text);
// A user pattern in the engine's form: '/' becomes '\'.
std::string EnginePattern(std::string_view pattern);

}  // namespace kvr::tool
