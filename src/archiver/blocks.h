// Byte-exact builders for every block kind of a KVR archive. Each builder returns the finished block
// with its size and header CRC in place; placing, framing and splitting are the writer's business.
// Builders write exactly the fields they are given, so tests can also build hostile blocks with them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "format/block_format.h"
#include "util/crc32.h"
#include "util/dos_time.h"

namespace kvr {

// Stores the low 16 bits of the CRC register over bytes 2.. of the block at offset 0.
void SealHeaderCrc(std::vector<uint8_t>& block);

// 25 bytes: prefix, "-kvr-", 0x0B and twelve zero bytes.
std::vector<uint8_t> BuildMainHeader(uint16_t flags);

struct FileHeaderFields {
  uint16_t flags = 0;  // written as given; file_flag::kLargeSizes is added when the sizes need it or it is forced
  uint8_t filterHeader = 0;
  uint8_t creatorByte = kFormatVersion;
  uint8_t versionNeeded = kFormatVersion;
  uint8_t method = 0;
  uint32_t crc = kCrcPreset;
  uint32_t attributes = 0;
  uint32_t dosTime = 0;
  uint64_t packedSize = 0;
  uint64_t unpackedSize = 0;
  bool force64BitSizes = false;
  std::string_view name;  // stored bytes
};

// True when the header takes the 64-bit size layout (name length at 41 instead of 33).
bool UsesWideSizes(const FileHeaderFields& fields);
size_t BuiltFileHeaderSize(const FileHeaderFields& fields);
// False (out untouched) when the name makes the header longer than 65,535 bytes.
bool BuildFileHeader(const FileHeaderFields& fields, std::vector<uint8_t>& out);

// 13 + name bytes; flags as given (0x0020 comment, 0x0040 OEM, 0x8000 extra). False when too long.
bool BuildDirectoryHeader(uint16_t flags, uint32_t attributes, std::string_view name,
                          std::vector<uint8_t>& out);

enum class CommentTextKind { Ansi, Oem, Utf16Le };

// 13 + text bytes, bytes 7..12 zero. False when the block would exceed 8,192 bytes.
bool BuildCommentBlock(std::string_view text, CommentTextKind kind, std::vector<uint8_t>& out);

// An 'I' block: tag (exactly four bytes) at 7, payload from 11. False for a bad tag or size.
bool BuildExtraBlock(std::string_view tag, std::span<const uint8_t> payload, bool chained,
                     std::vector<uint8_t>& out);
// The "PHKV" block: creation, last access and last write time (UTC), 35 bytes.
std::vector<uint8_t> BuildTimesExtraBlock(FileTime creation, FileTime access, FileTime write, bool chained);
// Our permissions block: the POSIX permission bits as a u32 (only those of kStoredPermissionBits are
// kept), 15 bytes.
std::vector<uint8_t> BuildPermissionsExtraBlock(uint32_t permissions, bool chained);

// 32 bytes: recoveryValue at 12, blockCount at 16, sectorCount at 24; the data area is separate.
std::vector<uint8_t> BuildRecoveryBlock(uint32_t recoveryValue, uint64_t blockCount, uint64_t sectorCount);
// 512 * sectorCount + 2 * blockCount; false when that does not fit 64 bits.
bool ComputeRecoveryArea(uint64_t blockCount, uint64_t sectorCount, uint64_t& size);

std::vector<uint8_t> BuildEndBlock();

// 520 bytes: hash kind in the flags, version 11 at 7, certificate at 8, signature at 392.
std::vector<uint8_t> BuildSignatureBlock(uint16_t hashKind,
                                         const std::array<uint8_t, kCertificateSize>& certificate,
                                         const std::array<uint8_t, kSignatureSize>& signature);

}  // namespace kvr
