// Where ciphers plug into reading: keys for an entry, its packed bytes, and encrypted header blocks.
// The input stream decrypts entry data through it and the header cursor decrypts header blocks.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/file_entry.h"

namespace kvr {

class Decryptor {
 public:
  virtual ~Decryptor() = default;
  // Prepares the key of an encrypted entry, asking for its password when needed (always when
  // `forcePrompt`). False when no key could be set up (the reason is stored as the error code).
  virtual bool SetUpEntryKey(const FileEntry& entry, bool forcePrompt) = 0;
  // Decrypts packed entry bytes in place.
  virtual void DecryptEntryData(uint8_t* data, size_t length) = 0;
  // Decrypts one header block in place; `retry` means the last try gave a block that failed its check.
  virtual bool DecryptHeaderBlock(uint8_t* block, size_t length, bool retry) = 0;
};

}  // namespace kvr
