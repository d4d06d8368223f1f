// Reading blocks and decoding headers into FileEntry records. Every field is read from the header
// buffer only after the block's declared size has been checked against what the field needs.
#include <cstring>

#include "engine/archive_engine.h"
#include "format/block_format.h"
#include "format/little_endian.h"
#include "platform/codepage.h"
#include "platform/file_time.h"
#include "util/path.h"

namespace kvr {
namespace {

// Header layout: u16 check value at byte 0, type at 2, flags at 3, declared size at 5.
size_t DeclaredSize(const uint8_t* block) { return LoadLe16(block + 5); }
uint16_t BlockFlags(const uint8_t* block) { return LoadLe16(block + 3); }

// Adds without wrapping; false when the sum would not fit.
bool AddChecked(uint64_t& sum, uint64_t value) {
  // Wrapping is caught by comparing with the old sum: UINT64_MAX - 1 plus 5 wraps to 3, which is
  // below the sum, so this returns false.
  if (sum + value < sum) return false;
  sum += value;
  return true;
}

// For example, "ab\0c" becomes "ab".
std::string CutAtNul(std::string text) {
  size_t nul = text.find('\0');
  if (nul != std::string::npos) text.resize(nul);
  return text;
}

}  // namespace

// The comment text starts at byte 13. kOemName is tested before kUtf16Comment, so it wins when
// both are set. length counts bytes for single-byte text and 16-bit units for UTF-16: 20 raw bytes
// give 10. A block of 13 bytes or fewer gives empty text and length 0.
std::string DecodeComment(const uint8_t* block, size_t headerSize, int32_t& length) {
  length = 0;
  if (headerSize <= kEmptyCommentBlockSize) return {};
  std::string_view raw(reinterpret_cast<const char*>(block + kEmptyCommentBlockSize),
                       headerSize - kEmptyCommentBlockSize);
  uint16_t flags = BlockFlags(block);
  if (flags & file_flag::kOemName) {
    length = int32_t(raw.size());
    return CutAtNul(ToUtf8(raw, CodePage::Oem));
  }
  if (flags & file_flag::kUtf16Comment) {
    length = int32_t(raw.size() / 2);
    return CutAtNul(Utf16LeToUtf8(raw));
  }
  length = int32_t(raw.size());
  return CutAtNul(ToUtf8(raw, CodePage::Ansi));
}

// Returns false with no error set when the file ends exactly at a block boundary; callers tell
// that apart from a failure with HasError. A u16 declared size fits the 65536-byte buffer.
bool ArchiveEngine::ReadBlock(uint16_t& encLength, bool retry) {
  uint8_t* buffer = headerBuffer_.data();
  const int64_t start = TellFile(archiveFile_);
  if (start < 0) return SetError(ERR_FILE_ACCESS), false;
  if (!main_.headersEncrypted) {
    int64_t n = ReadBytes(buffer, kBlockHeaderSize, archiveFile_);
    if (n == 0) return false;  // end of the archive at a block boundary
    if (n != int64_t(kBlockHeaderSize)) return SetError(ERR_FILE_ACCESS), false;
    size_t size = DeclaredSize(buffer);
    // A size under 7 is rejected because rest would wrap around.
    if (size < kBlockHeaderSize) return SetError(ERR_BAD_DATA), false;
    size_t rest = size - kBlockHeaderSize;
    if (ReadBytes(buffer + kBlockHeaderSize, rest, archiveFile_) != int64_t(rest))
      return SetError(ERR_FILE_ACCESS), false;
    if (!HeaderCrcMatches(buffer, size)) return SetError(ERR_BAD_DATA), false;
    return true;
  }
  // Encrypted headers: a u16 length, then that many cipher bytes. A block that fails its check after
  // decryption was decrypted with a wrong password: ask again and reread it.
  for (;;) {
    uint8_t lengthBytes[2];
    int64_t n = ReadBytes(lengthBytes, 2, archiveFile_);
    if (n == 0) return false;
    if (n != 2) return SetError(ERR_FILE_ACCESS), false;
    encLength = LoadLe16(lengthBytes);
    // encLength is a u16, so it fits the header buffer.
    if (ReadBytes(buffer, encLength, archiveFile_) != int64_t(encLength)) return SetError(ERR_FILE_ACCESS), false;
    if (!DecryptHeaderBlock(buffer, encLength, retry)) return false;
    // Under 7 decrypted bytes give size 0, which fails the check below and leads to a retry.
    size_t size = encLength >= kBlockHeaderSize ? DeclaredSize(buffer) : 0;
    if (size >= kBlockHeaderSize && size <= encLength && HeaderCrcMatches(buffer, size)) return true;
    // The block is reread from its start with retry set, so DecryptHeaderBlock asks for the
    // password again. The loop ends on a passing check, a read error, or DecryptHeaderBlock
    // returning false.
    if (SeekFile(archiveFile_, start, SeekOrigin::Start) < 0) return SetError(ERR_FILE_ACCESS), false;
    retry = true;
  }
}

// '/' is turned into '\' before the root test, so "C:/x" is caught as well as "C:\x"; a directory
// name "a" becomes "a\".
std::string ArchiveEngine::NormalizeName(const uint8_t* bytes, size_t length, bool oem, bool directory) const {
  std::string name = ToUtf8(std::string_view(reinterpret_cast<const char*>(bytes), length),
                            oem ? CodePage::Oem : CodePage::Ansi);
  name = CutAtNul(std::move(name));
  // Folders are separated by '\' from here on; '/' is turned first so that a directory stored as
  // "a/" does not end up with a doubled separator.
  for (char& c : name)
    if (c == '/') c = '\\';
  if (directory && (name.empty() || name.back() != '\\')) name += '\\';
  if (!archiveOptions_.keepAbsolutePaths &&
      (name.starts_with("\\\\") || (name.size() >= 3 && name[1] == ':' && name[2] == '\\')))
    name = StripRoot(name, kWindowsPaths);
  return name;
}

// The name length is the u16 at the end of the fixed part, and the name follows it. Every fixed
// field lies inside the size checked first. A name longer than 270 bytes is cut to 270, and a
// declared length past the block end is rejected.
bool ArchiveEngine::DecodeFileHeader(const uint8_t* block, size_t size, FileEntry& entry) {
  const uint16_t flags = BlockFlags(block);
  const bool large = flags & file_flag::kLargeSizes;
  const size_t fixed = large ? file_offset::kName64 : file_offset::kName32;
  if (size < fixed) return SetError(ERR_BAD_DATA), false;
  const size_t nameLength = LoadLe16(block + fixed - 2);
  if (nameLength > size - fixed) return SetError(ERR_BAD_DATA), false;
  entry.isEntry = 1;
  entry.flags = flags;
  entry.filterHeader = block[file_offset::kFilterHeader];
  entry.creatorByte = block[file_offset::kCreator];
  entry.versionNeeded = block[file_offset::kVersionNeeded];
  entry.method = block[file_offset::kMethod];
  entry.crc = LoadLe32(block + file_offset::kCrc);
  entry.attributes = LoadLe32(block + file_offset::kAttributes);
  entry.dosTime = LoadLe32(block + file_offset::kDosTime);
  entry.packedSize = LoadLe32(block + file_offset::kPackedLow);
  entry.unpackedSize = LoadLe32(block + file_offset::kUnpackedLow);
  if (large) {
    entry.packedSize |= uint64_t(LoadLe32(block + file_offset::kPackedHigh)) << 32;
    entry.unpackedSize |= uint64_t(LoadLe32(block + file_offset::kUnpackedHigh)) << 32;
  }
  // When both encryption flags are set, kind 1 wins.
  if (flags & file_flag::kEncryptedKind1)
    entry.encryption = 1;
  else if (flags & file_flag::kEncryptedKind2)
    entry.encryption = 2;
  const size_t kept = nameLength < kMaxNameLength ? nameLength : kMaxNameLength;
  entry.nameLength = int32_t(kept);
  entry.name = NormalizeName(block + fixed, kept, flags & file_flag::kOemName, false);
  // The entry is already filled in when this error is reported.
  if ((flags & file_flag::kContinued) && !followingVolumes_) return SetError(ERR_CONTINUED_ENTRY), false;
  if (flags & file_flag::kSigned) main_.isSigned = true;
  return true;
}

// The layout is attributes at byte 7, name length at 11 and name at 13.
bool ArchiveEngine::DecodeDirectoryHeader(const uint8_t* block, size_t size, FileEntry& entry) {
  if (size < dir_offset::kName) return SetError(ERR_BAD_DATA), false;
  const size_t nameLength = LoadLe16(block + dir_offset::kNameLength);
  if (nameLength > size - dir_offset::kName) return SetError(ERR_BAD_DATA), false;
  const size_t kept = nameLength < kMaxNameLength ? nameLength : kMaxNameLength;
  entry.isEntry = 1;
  entry.attributes = LoadLe32(block + dir_offset::kAttributes);
  entry.nameLength = int32_t(kept);
  entry.name = NormalizeName(block + dir_offset::kName, kept, BlockFlags(block) & file_flag::kOemName, true);
  return true;
}

// Blocks shorter than the payload offset are ignored. The times tag reads three u64 UTC values at
// payload offsets 0, 8 and 16, and a value that fails conversion is stored as 0. The other two
// tags keep only the position of the first such block, while the stored position is still
// negative.
void ArchiveEngine::ReadExtraBlock(const uint8_t* block, size_t size, int64_t position, FileEntry& entry) {
  if (size < kExtraPayloadOffset) return;
  const uint8_t* tag = block + kExtraTagOffset;
  if (std::memcmp(tag, kTimesExtraTag, kExtraTagSize) == 0 && size >= kTimesExtraSize) {
    FileTime times[3];
    for (int i = 0; i < 3; ++i)
      if (!UtcToLocal(LoadLe64(block + kExtraPayloadOffset + 8 * i), times[i])) times[i] = 0;
    entry.creationTime = times[0];
    entry.accessTime = times[1];
    entry.writeTime = times[2];
    entry.hasFileTimes = 1;
  } else if (std::memcmp(tag, "DSKV", 4) == 0 && entry.dsBlockPosition < 0) {
    entry.dsBlockPosition = position;
  } else if (std::memcmp(tag, "LAKV", 4) == 0 && entry.laBlockPosition < 0) {
    entry.laBlockPosition = position;
  }
}

// A position of -1 reads at the current file position and records it. Returns the size on disk, or
// 0 on error; a valid block is at least 13 bytes, so 0 never collides with a size.
uint32_t ArchiveEngine::ReadCommentBlock(int64_t position, bool isArchiveComment, FileEntry* entry) {
  if (position >= 0 && SeekFile(archiveFile_, position, SeekOrigin::Start) < 0) return SetError(ERR_FILE_ACCESS), 0;
  if (position < 0) position = TellFile(archiveFile_);
  uint16_t encLength = 0;
  if (!ReadBlock(encLength, false)) {
    if (!HasError()) SetError(ERR_BAD_DATA);  // the announced comment is missing
    return 0;
  }
  const uint8_t* block = headerBuffer_.data();
  const size_t size = DeclaredSize(block);
  if (block[2] != block::kComment || size < kEmptyCommentBlockSize || size > kMaxCommentBlockSize)
    return SetError(ERR_BAD_DATA), 0;
  int32_t length = 0;
  std::string text = DecodeComment(block, size, length);
  if (isArchiveComment) {
    archiveComment_ = std::move(text);
  } else if (entry != nullptr) {
    entry->comment = std::move(text);
    entry->commentLength = length;
    entry->commentPosition = position;
  }
  // Encrypted blocks take their u16 length prefix plus the cipher bytes on disk.
  return main_.headersEncrypted ? uint32_t(encLength) + 2 : uint32_t(size);
}

// Reads the block at nextHeaderPosition_ and moves past it. headerSize counts the block, its extra
// blocks and its comment; skip also counts packed data. For example, a 40-byte file header with
// one 20-byte extra and 1000 packed bytes gives headerSize 60 and skip 1060.
bool ArchiveEngine::ReadHeader(FileEntry& entry) {
  entry = FileEntry{};
  if (SeekFile(archiveFile_, nextHeaderPosition_, SeekOrigin::Start) < 0) return SetError(ERR_FILE_ACCESS), false;
  entry.headerPosition = uint64_t(nextHeaderPosition_);
  uint16_t encLength = 0;
  if (!ReadBlock(encLength, false)) return false;
  const uint8_t* block = headerBuffer_.data();
  const size_t size = DeclaredSize(block);
  const uint64_t onDisk = main_.headersEncrypted ? uint64_t(encLength) + 2 : size;
  // type and flags are taken now because every later ReadBlock overwrites the buffer that block
  // points into.
  const uint8_t type = block[2];
  const uint16_t flags = BlockFlags(block);
  uint64_t skip = onDisk;
  uint64_t headerSize = onDisk;
  entry.blockType = type;
  entry.headerCrc = LoadLe16(block);

  switch (type) {
    case block::kRecovery: {
      if (size < kRecoveryHeaderSize) return SetError(ERR_BAD_DATA), false;
      recoveryPosition_ = nextHeaderPosition_;
      recoveryPresent_ = true;
      recoveryValue_ = LoadLe32(block + recovery_offset::kValue);
      const uint64_t blockCount = LoadLe64(block + recovery_offset::kBlockCount);
      const uint64_t sectorCount = LoadLe64(block + recovery_offset::kSectorCount);
      // The data area is 512 * sectorCount + 2 * blockCount bytes.
      if (sectorCount > (UINT64_MAX >> 10) || blockCount > (UINT64_MAX >> 2)) return SetError(ERR_BAD_DATA), false;
      uint64_t area = 2 * (256 * sectorCount);
      if (!AddChecked(area, 2 * blockCount) || !AddChecked(skip, area) ||
          skip > uint64_t(INT64_MAX - nextHeaderPosition_))
        return SetError(ERR_BAD_DATA), false;
      entry.headerSize = uint32_t(onDisk);
      nextHeaderPosition_ += int64_t(skip);
      return true;
    }
    // The signature and end blocks return false with no error and do not advance
    // nextHeaderPosition_, so the caller stops at them.
    case block::kSignature:
      signaturePosition_ = nextHeaderPosition_;
      signatureFound_ = true;
      return false;
    case block::kEnd:
      endBlockPosition_ = nextHeaderPosition_;
      return false;
    case block::kFile:
      if (!DecodeFileHeader(block, size, entry)) return false;
      if (!AddChecked(skip, entry.packedSize)) return SetError(ERR_BAD_DATA), false;
      break;
    case block::kDirectory:
      if (!DecodeDirectoryHeader(block, size, entry)) return false;
      break;
    // Other block types are skipped by their header and any extra blocks only.
    default:
      break;
  }

  // Extra blocks follow while the block just read carries the chaining flag.
  uint16_t chainFlags = flags;
  // Each block in the chain decides by its own flags whether another follows; blocks of other
  // types are counted but not decoded.
  while (chainFlags & file_flag::kExtraFollows) {
    const int64_t position = TellFile(archiveFile_);
    if (!ReadBlock(encLength, false)) {
      if (!HasError()) SetError(ERR_BAD_DATA);  // the announced extra block is missing
      return false;
    }
    const size_t extraSize = DeclaredSize(block);
    if (block[2] == block::kExtra) ReadExtraBlock(block, extraSize, position, entry);
    const uint64_t extraOnDisk = main_.headersEncrypted ? uint64_t(encLength) + 2 : extraSize;
    headerSize += extraOnDisk;
    skip += extraOnDisk;
    chainFlags = BlockFlags(block);
  }

  // The comment test uses the saved flags of the main block, since the buffer now holds the last
  // extra block.
  if ((type == block::kFile || type == block::kDirectory) && (flags & file_flag::kComment)) {
    const uint32_t commentSize = ReadCommentBlock(-1, false, &entry);
    if (commentSize == 0) return false;
    headerSize += commentSize;
    skip += commentSize;
  }
  // headerSize has to fit the u32 field, and skip has to keep the next position within int64.
  if (headerSize > UINT32_MAX || skip > uint64_t(INT64_MAX - nextHeaderPosition_))
    return SetError(ERR_BAD_DATA), false;
  entry.headerSize = uint32_t(headerSize);
  nextHeaderPosition_ += int64_t(skip);
  return true;
}

}  // namespace kvr
