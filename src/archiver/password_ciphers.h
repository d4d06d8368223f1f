// The two password ciphers of the writer: entries in AES (kind 1: 128-bit key, the MD5 of the password;
// kind 2: 256-bit key, its SHA-256) and the archive directory in Blowfish keyed with the MD5 of its
// password. Both run in ECB, each block on its own; keys are wiped when the object goes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "archiver/writer_hooks.h"

namespace kvr {

enum class EntryCipherKind : uint8_t { Aes128 = 1, Aes256 = 2 };

// Password buffers of readers hold this many bytes with the terminating NUL.
inline constexpr size_t kMaxPasswordBytes = 271;
inline constexpr size_t kAesBlockBytes = 16;
inline constexpr size_t kBlowfishBlockBytes = 8;
inline constexpr size_t kAes256KeyBytes = 32;

// Entry encryption. The packed bytes are padded with zeros to whole 16-byte blocks: readers decrypt
// whole blocks and stop at the unpacked size.
class AesEntryEncryptor final : public EntryEncryptor {
 public:
  // An empty password is allowed: kind 1 then keys with the MD5 of nothing, kind 2 with 32 zero bytes.
  AesEntryEncryptor(EntryCipherKind kind, std::string_view password);
  ~AesEntryEncryptor() override;
  AesEntryEncryptor(const AesEntryEncryptor&) = delete;
  AesEntryEncryptor& operator=(const AesEntryEncryptor&) = delete;

  uint16_t HeaderFlags() const override;
  ErrorCode Encrypt(std::vector<uint8_t>& packed) override;
  ErrorCode Begin() override;
  ErrorCode Update(std::span<const uint8_t> packed, std::vector<uint8_t>& out) override;
  ErrorCode End(std::vector<uint8_t>& out) override;
  std::unique_ptr<EntryEncryptor> Fresh() const override;

 private:
  ErrorCode EncryptBlocks(uint8_t* data, size_t size) const;

  EntryCipherKind kind_;
  std::vector<uint8_t> carry_;  // the bytes of an unfinished block
  uint8_t key_[kAes256KeyBytes] = {};  // kind 1 uses the first 16 bytes
};

// Directory encryption: each block padded with zeros to whole 8-byte units. The halves of each unit are
// taken as little-endian 32-bit words.
class BlowfishHeaderEncryptor final : public HeaderEncryptor {
 public:
  explicit BlowfishHeaderEncryptor(std::string_view password);
  ~BlowfishHeaderEncryptor() override;
  BlowfishHeaderEncryptor(const BlowfishHeaderEncryptor&) = delete;
  BlowfishHeaderEncryptor& operator=(const BlowfishHeaderEncryptor&) = delete;

  size_t CipherSize(size_t plainSize) const override;
  ErrorCode Encrypt(std::vector<uint8_t>& block) override;

 private:
  struct Schedule;
  std::unique_ptr<Schedule> schedule_;
};

}  // namespace kvr
