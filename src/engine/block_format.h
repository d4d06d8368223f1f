// The KVR block format: block types, flag bits, fixed offsets and the limits the reader enforces.
// Every block starts with a seven-byte header: u16 CRC, u8 type, u16 flags, u16 header size.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kvr {

inline constexpr size_t kBlockHeaderSize = 7;
inline constexpr size_t kHeaderBufferSize = 65536;      // every block is read into one buffer this size
inline constexpr size_t kMaxNameLength = 270;            // stored names are cut to this many bytes
inline constexpr size_t kEmptyCommentBlockSize = 13;
inline constexpr size_t kMaxCommentBlockSize = 8192;
inline constexpr size_t kMainHeaderSearchWindow = 262144;  // the main header lies in the first 256 KiB
inline constexpr size_t kMinArchiveSize = 18;
inline constexpr uint32_t kSupportedVersion = 20;

namespace block {
inline constexpr uint8_t kMain = 'R';
inline constexpr uint8_t kFile = 'D';
inline constexpr uint8_t kDirectory = 'V';
inline constexpr uint8_t kComment = 'C';
inline constexpr uint8_t kExtra = 'I';
inline constexpr uint8_t kRecovery = 'X';
inline constexpr uint8_t kSignature = 'A';
inline constexpr uint8_t kEnd = 'S';
}  // namespace block

inline constexpr char kMainMagic[5] = {'-', 'k', 'v', 'r', '-'};

// Main header flags.
namespace main_flag {
inline constexpr uint16_t kEncryptedHeaders = 0x0002;
inline constexpr uint16_t kSolid = 0x0004;
inline constexpr uint16_t kMultiVolume = 0x0008;
inline constexpr uint16_t kLastVolume = 0x0010;
inline constexpr uint16_t kComment = 0x0020;
inline constexpr uint16_t kRecorded = 0x0040;
inline constexpr uint16_t kEncryptionKind4 = 0x0080;
inline constexpr uint16_t kSigned = 0x2000;
}  // namespace main_flag

// File header flags (directory headers use kComment, kOemName and kExtraFollows only).
namespace file_flag {
inline constexpr uint16_t kEncryptedKind1 = 0x0002;
inline constexpr uint16_t kSolid = 0x0004;
inline constexpr uint16_t kContinued = 0x0008;  // continued from the previous volume
inline constexpr uint16_t kContinues = 0x0010;  // continues in the next volume
inline constexpr uint16_t kComment = 0x0020;
inline constexpr uint16_t kOemName = 0x0040;
inline constexpr uint16_t kLargeSizes = 0x0080;
inline constexpr uint16_t kDictionaryMask = 0x0F00;
inline constexpr uint16_t kEncryptedKind2 = 0x1000;
inline constexpr uint16_t kSigned = 0x2000;
inline constexpr uint16_t kUtf16Comment = 0x4000;  // comment blocks only
inline constexpr uint16_t kExtraFollows = 0x8000;
}  // namespace file_flag

// Byte offsets inside a file header.
namespace file_offset {
inline constexpr size_t kFilterHeader = 7;
inline constexpr size_t kCreator = 10;
inline constexpr size_t kVersionNeeded = 11;
inline constexpr size_t kMethod = 12;
inline constexpr size_t kCrc = 13;
inline constexpr size_t kAttributes = 17;
inline constexpr size_t kDosTime = 21;
inline constexpr size_t kPackedLow = 25;
inline constexpr size_t kUnpackedLow = 29;
inline constexpr size_t kPackedHigh = 33;
inline constexpr size_t kUnpackedHigh = 37;
inline constexpr size_t kNameLength32 = 33;
inline constexpr size_t kNameLength64 = 41;
}  // namespace file_offset

namespace dir_offset {
inline constexpr size_t kAttributes = 7;
inline constexpr size_t kNameLength = 11;
inline constexpr size_t kName = 13;
}  // namespace dir_offset

inline constexpr uint32_t DictionaryCode(uint32_t flags) { return (flags >> 8) & 15; }

// Little-endian field access on a bounds-checked block; callers check the size first.
inline uint16_t LoadLe16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t LoadLe32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline uint64_t LoadLe64(const uint8_t* p) { return LoadLe32(p) | (uint64_t(LoadLe32(p + 4)) << 32); }

// The header check value: low 16 bits of the CRC register over bytes 2..size-1.
uint16_t BlockCrc(const uint8_t* block, size_t headerSize);

// Fuzzing builds accept any header check value, so that generated inputs reach the parsers behind it.
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
inline constexpr bool kVerifyHeaderCrc = false;
#else
inline constexpr bool kVerifyHeaderCrc = true;
#endif

inline bool HeaderCrcMatches(const uint8_t* block, size_t headerSize) {
  return !kVerifyHeaderCrc || BlockCrc(block, headerSize) == LoadLe16(block);
}

}  // namespace kvr
