// The KVR block format, shared by the archive reader and the writer: block types, flag bits, field
// offsets, fixed sizes and the header check value. Every block starts with a seven-byte header:
// u16 CRC, u8 type, u16 flags, u16 header size; multi-byte fields are little-endian.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kvr {

inline constexpr size_t kBlockHeaderSize = 7;
inline constexpr size_t kMaxBlockSize = 0xFFFF;            // the 16-bit header size field
inline constexpr size_t kHeaderBufferSize = 65536;         // every block is read into one buffer this size
inline constexpr size_t kMaxNameLength = 270;              // stored names are cut to this many bytes
inline constexpr size_t kMainHeaderSearchWindow = 262144;  // the main header lies in the first 256 KiB
inline constexpr size_t kMinArchiveSize = 18;
inline constexpr uint8_t kFormatVersion = 20;  // the creator and version-needed bytes of file headers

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

// Main header: the magic at offset 7, then a marker byte and twelve zero bytes.
inline constexpr char kMainMagic[5] = {'-', 'k', 'v', 'r', '-'};
inline constexpr size_t kMainMagicOffset = kBlockHeaderSize;
inline constexpr size_t kMinMainHeaderSize = kMainMagicOffset + sizeof(kMainMagic);
inline constexpr uint8_t kMainHeaderMarker = 0x0B;
inline constexpr size_t kMainHeaderSize = 25;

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

// File header flags. Directory headers use kComment, kOemName and kExtraFollows only; comment blocks
// kOemName and kUtf16Comment; extra blocks kExtraFollows, for one more extra block behind them.
namespace file_flag {
inline constexpr uint16_t kEncryptedKind1 = 0x0002;
inline constexpr uint16_t kSolid = 0x0004;
inline constexpr uint16_t kContinued = 0x0008;  // continued from the previous volume
inline constexpr uint16_t kContinues = 0x0010;  // continues in the next volume
inline constexpr uint16_t kComment = 0x0020;
inline constexpr uint16_t kOemName = 0x0040;
inline constexpr uint16_t kLargeSizes = 0x0080;
inline constexpr uint16_t kDictionaryMask = 0x0F00;
inline constexpr unsigned kDictionaryShift = 8;
inline constexpr uint16_t kEncryptedKind2 = 0x1000;
inline constexpr uint16_t kSigned = 0x2000;
inline constexpr uint16_t kUtf16Comment = 0x4000;  // comment blocks only
inline constexpr uint16_t kExtraFollows = 0x8000;
}  // namespace file_flag

// Byte offsets inside a file header. With kLargeSizes the high halves of the sizes follow the low
// ones and push the name length from 33 to 41.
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
inline constexpr size_t kName32 = kNameLength32 + 2;  // 35: also the size of a header without a name
inline constexpr size_t kName64 = kNameLength64 + 2;  // 43
}  // namespace file_offset

namespace dir_offset {
inline constexpr size_t kAttributes = 7;
inline constexpr size_t kNameLength = 11;
inline constexpr size_t kName = 13;
}  // namespace dir_offset

// Comment blocks: six unused bytes, then the text up to the block's end.
inline constexpr size_t kEmptyCommentBlockSize = 13;  // also the offset of the text
inline constexpr size_t kMaxCommentBlockSize = 8192;
inline constexpr size_t kMaxCommentTextBytes = kMaxCommentBlockSize - kEmptyCommentBlockSize;

// Extra blocks: a four-byte tag, then its payload. The times block holds creation, last access and
// last write time (UTC, 64 bits each).
inline constexpr size_t kExtraTagOffset = kBlockHeaderSize;
inline constexpr size_t kExtraTagSize = 4;
inline constexpr size_t kExtraPayloadOffset = kExtraTagOffset + kExtraTagSize;  // 11
inline constexpr char kTimesExtraTag[kExtraTagSize + 1] = "PHKV";
inline constexpr size_t kTimesExtraSize = kExtraPayloadOffset + 3 * 8;  // 35
// Our own permissions block: the POSIX permission bits (st_mode & 07777) as a u32 at 11. Readers that
// do not know the tag skip it; bytes after the u32 are reserved. A value with any other bit set is
// not one this version wrote, and the block is skipped like an unknown one.
inline constexpr char kPermissionsExtraTag[kExtraTagSize + 1] = "kvPM";
inline constexpr size_t kPermissionsExtraSize = kExtraPayloadOffset + 4;  // 15
inline constexpr uint32_t kStoredPermissionBits = 07777;

// Recovery block: its header, then a data area of 512 bytes per sector and 2 bytes per block.
namespace recovery_offset {
inline constexpr size_t kValue = 12;
inline constexpr size_t kBlockCount = 16;
inline constexpr size_t kSectorCount = 24;
}  // namespace recovery_offset
inline constexpr size_t kRecoveryHeaderSize = 32;
inline constexpr uint64_t kRecoverySectorBytes = 512;
inline constexpr uint64_t kRecoveryBytesPerBlock = 2;

// Signature block: the hash kind in the flags, a version byte, a certificate and a signature.
inline constexpr uint8_t kSignatureVersion = 11;
inline constexpr size_t kCertificateSize = 384;
inline constexpr size_t kSignatureSize = 128;
inline constexpr size_t kSignatureBlockSize = kBlockHeaderSize + 1 + kCertificateSize + kSignatureSize;  // 520

inline constexpr uint32_t DictionaryCode(uint32_t flags) {
  return (flags & file_flag::kDictionaryMask) >> file_flag::kDictionaryShift;
}

// The header check value: low 16 bits of the CRC register over bytes 2..size-1.
uint16_t BlockCrc(const uint8_t* block, size_t headerSize);

// Fuzzing builds accept any header check value, so that generated inputs reach the parsers behind it.
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
inline constexpr bool kVerifyHeaderCrc = false;
#else
inline constexpr bool kVerifyHeaderCrc = true;
#endif

bool HeaderCrcMatches(const uint8_t* block, size_t headerSize);

// The offset of the first valid main header (magic, type, size within the bytes, check value) in the
// first kMainHeaderSearchWindow of `size` bytes, or -1.
int64_t FindMainHeader(const uint8_t* data, size_t size);

}  // namespace kvr
