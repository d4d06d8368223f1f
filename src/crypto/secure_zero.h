// Wiping of secrets (passwords, keys, key schedules) in a way the optimiser cannot drop.
#pragma once

#include <cstddef>
#include <string>

namespace kvr {

void SecureZero(void* data, size_t size);
// Zeroes the whole buffer of `text` (its capacity, not only its length), then empties it.
void SecureClear(std::string& text);

}  // namespace kvr
