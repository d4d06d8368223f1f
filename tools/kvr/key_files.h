// The small files of the signing and password options: password files, key files, public key
// records and certificates. Failures are usage problems (UsageError) with a sentence naming the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kvr::tool {

// The first line of `path` (without its end of line) into `secret`; the file's other bytes are wiped.
void ReadPasswordFile(const std::string& path, std::string& secret);
// The whole of `path`, which must hold at most `maxBytes` bytes; `what` names it in messages.
std::vector<uint8_t> ReadSmallFile(const std::string& path, size_t maxBytes, const std::string& what);
// Throws when `path` exists and may not be replaced.
void RefuseExisting(const std::string& path, bool replace);
// Writes `bytes` to a new `path`: refused when it exists unless `replace`. `ownerOnly` files get mode
// 0600. A file that cannot be written completely is removed.
void WriteNewFile(const std::string& path, std::span<const uint8_t> bytes, bool replace, bool ownerOnly);

}  // namespace kvr::tool
