// Where ciphers plug into reading: keys for an entry, its packed bytes, and encrypted header blocks.
// The input stream decrypts entry data through it and the header cursor decrypts header blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/file_entry.h"

namespace kvr {

class Decryptor {
 public:
  virtual ~Decryptor() = default;
  // Prepares the key of an encrypted entry, asking for its password when needed (always when
  // `forcePrompt`). False when no key could be set up (the reason is stored as the error code).
  virtual bool SetUpEntryKey(const FileEntry& entry, bool forcePrompt) = 0;
  // Decrypts `length` packed entry bytes in place. The cipher works on whole blocks: a last partial
  // block is decrypted whole when the buffer (of `capacity` bytes) holds it.
  virtual void DecryptEntryData(uint8_t* data, size_t length, size_t capacity) = 0;
  // Decrypts one header block of `archivePath` in place, asking for the directory password when none
  // is known yet or when `retry` says the last try gave a block that failed its check. False (a code
  // stored) when the prompt was refused.
  virtual bool DecryptHeaderBlock(uint8_t* block, size_t length, size_t capacity, bool retry,
                                  const std::string& archivePath) = 0;
};

}  // namespace kvr
