// The cipher and signature hooks of this build: none is available yet, so every hook refuses.
#pragma once

#include "engine/decryptor.h"
#include "engine/error_sink.h"

namespace kvr {

class UnavailableCipher final : public Decryptor {
 public:
  explicit UnavailableCipher(ErrorSink errors) : errors_(errors) {}
  bool SetUpEntryKey(const FileEntry& entry, bool forcePrompt) override;
  void DecryptEntryData(uint8_t* data, size_t length) override;
  bool DecryptHeaderBlock(uint8_t* block, size_t length, bool retry) override;

 private:
  ErrorSink errors_;
};

// Checks the signature found at the end of a volume; failures are stored through `errors`.
void VerifySignature(ErrorSink errors);

}  // namespace kvr
