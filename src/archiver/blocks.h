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

#include "util/crc32.h"
#include "util/dos_time.h"

namespace kvr {

// Format constants live in their own namespace so that they never clash with the reader's names when
// both sides are compiled into one round-trip test.
namespace wire {

// Type bytes.
inline constexpr uint8_t kTypeByteMain = 'R';
inline constexpr uint8_t kTypeByteFile = 'D';
inline constexpr uint8_t kTypeByteDirectory = 'V';
inline constexpr uint8_t kTypeByteComment = 'C';
inline constexpr uint8_t kTypeByteExtra = 'I';
inline constexpr uint8_t kTypeByteRecovery = 'X';
inline constexpr uint8_t kTypeByteSignature = 'A';
inline constexpr uint8_t kTypeByteEnd = 'S';

// Main header flags.
inline constexpr uint16_t kMainBitEncryptedHeaders = 0x0002;
inline constexpr uint16_t kMainBitSolid = 0x0004;
inline constexpr uint16_t kMainBitMultiVolume = 0x0008;
inline constexpr uint16_t kMainBitLastVolume = 0x0010;
inline constexpr uint16_t kMainBitComment = 0x0020;
inline constexpr uint16_t kMainBitKind4Marker = 0x0080;
inline constexpr uint16_t kMainBitSigned = 0x2000;

// File header flags (directory headers use the comment, OEM and extra bits).
inline constexpr uint16_t kFileBitEncryptedKind1 = 0x0002;
inline constexpr uint16_t kFileBitSolid = 0x0004;
inline constexpr uint16_t kFileBitContinued = 0x0008;
inline constexpr uint16_t kFileBitContinues = 0x0010;
inline constexpr uint16_t kFileBitComment = 0x0020;
inline constexpr uint16_t kFileBitOemName = 0x0040;
inline constexpr uint16_t kFileBitWideSizes = 0x0080;
inline constexpr uint16_t kFileBitEncryptedKind2 = 0x1000;
inline constexpr uint16_t kFileBitSigned = 0x2000;
inline constexpr uint16_t kFileBitExtraFollows = 0x8000;
inline constexpr unsigned kFileDictionaryShift = 8;
inline constexpr uint16_t kFileDictionaryMask = 0x0F00;

// Comment and extra block flags.
inline constexpr uint16_t kCommentBitOem = 0x0040;
inline constexpr uint16_t kCommentBitUtf16 = 0x4000;
inline constexpr uint16_t kExtraBitChained = 0x8000;

// Sizes fixed by the format.
inline constexpr size_t kBlockPrefixSize = 7;
inline constexpr size_t kMainHeaderSize = 25;
inline constexpr size_t kCommentTextOffset = 13;
inline constexpr size_t kMaxCommentBlockSize = 8192;
inline constexpr size_t kMaxCommentTextBytes = kMaxCommentBlockSize - kCommentTextOffset;
inline constexpr size_t kRecoveryHeaderSize = 32;
inline constexpr size_t kSignatureBlockSize = 520;
inline constexpr size_t kMaxBlockSize = 0xFFFF;
inline constexpr uint8_t kFormatVersion = 20;
inline constexpr size_t kCertificateSize = 384;
inline constexpr size_t kSignatureSize = 128;
inline constexpr uint8_t kSignatureVersion = 11;

}  // namespace wire

// Stores the low 16 bits of the CRC register over bytes 2.. of the block at offset 0.
void SealHeaderCrc(std::vector<uint8_t>& block);

// 25 bytes: prefix, "-kvr-", 0x0B and twelve zero bytes.
std::vector<uint8_t> BuildMainHeader(uint16_t flags);

struct FileHeaderFields {
  uint16_t flags = 0;  // written as given; 0x0080 is added when the sizes need it or it is forced
  uint8_t filterHeader = 0;
  uint8_t creatorByte = wire::kFormatVersion;
  uint8_t versionNeeded = wire::kFormatVersion;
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

// 32 bytes: recoveryValue at 12, blockCount at 16, sectorCount at 24; the data area is separate.
std::vector<uint8_t> BuildRecoveryBlock(uint32_t recoveryValue, uint64_t blockCount, uint64_t sectorCount);
// 512 * sectorCount + 2 * blockCount; false when that does not fit 64 bits.
bool ComputeRecoveryArea(uint64_t blockCount, uint64_t sectorCount, uint64_t& size);

std::vector<uint8_t> BuildEndBlock();

// 520 bytes: hash kind in the flags, version 11 at 7, certificate at 8, signature at 392.
std::vector<uint8_t> BuildSignatureBlock(uint16_t hashKind,
                                         const std::array<uint8_t, wire::kCertificateSize>& certificate,
                                         const std::array<uint8_t, wire::kSignatureSize>& signature);

}  // namespace kvr
