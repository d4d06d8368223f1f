// The engine's ciphers and passwords: AES keys for encrypted entries, Blowfish for an encrypted
// directory, the four password buffers, and the rules for asking again after a wrong password.
// Passwords stay from the first prompt (or the archive options) until the archive is closed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "crypto/aes.h"
#include "engine/callbacks.h"
#include "engine/decryptor.h"
#include "engine/error_sink.h"

namespace kvr {

class ArchiveCipher final : public Decryptor {
 public:
  // `client` is the engine's pointer to its callbacks, read at every prompt.
  ArchiveCipher(ErrorSink errors, EngineCallbacks* const& client) : errors_(errors), client_(client) {}
  ~ArchiveCipher() override { Reset(); }
  ArchiveCipher(const ArchiveCipher&) = delete;
  ArchiveCipher& operator=(const ArchiveCipher&) = delete;

  // Forgets every password and wipes the key schedule.
  void Reset();
  // Passwords given by the caller beforehand (empty: none); they are used without asking.
  void PresetFilePassword(std::string_view password);
  void PresetDirectoryPassword(std::string_view password);

  bool SetUpEntryKey(const FileEntry& entry, bool forcePrompt) override;
  void DecryptEntryData(uint8_t* data, size_t length, size_t capacity) override;
  bool DecryptHeaderBlock(uint8_t* block, size_t length, size_t capacity, bool retry,
                          const std::string& archivePath) override;
  // Decrypts a block with the directory password in use, never asking for one.
  void DecryptWithKnownDirectoryPassword(uint8_t* block, size_t length, size_t capacity) const;

 private:
  // A prompt buffer (what the caller typed last) and the password in use.
  struct PasswordPair {
    std::string asked;
    std::string inUse;
  };

  static void Preset(PasswordPair& pair, std::string_view password);
  bool AskDirectoryPassword(bool retry, const std::string& archivePath);

  ErrorSink errors_;
  EngineCallbacks* const& client_;
  PasswordPair file_;
  PasswordPair directory_;
  bool usedOnce_ = false;          // a block was decrypted with the directory password in use
  bool directoryProven_ = false;   // ... and passed its check
  uint32_t sameAnswers_ = 0;       // retries answered with the password that had just failed
  uint32_t sameEntryAnswers_ = 0;
  int32_t entryKind_ = 0;
  AesSchedule schedule_{};
};

}  // namespace kvr
