// Reading blocks and headers at the cursor: plain and encrypted blocks, the extra blocks and comment
// chained to a header, and the step over recovery data and packed data to the next header.
#include "engine/header_cursor.h"

#include "format/block_format.h"
#include "format/little_endian.h"
#include "engine/header_fields.h"

namespace kvr {
namespace {

constexpr size_t kEncryptedLengthSize = 2;

// Adds without wrapping; false when the sum would not fit.
bool AddChecked(uint64_t& sum, uint64_t value) {
  if (sum + value < sum) return false;
  sum += value;
  return true;
}

}  // namespace

uint64_t HeaderCursor::OnDiskSize(size_t declared, uint16_t encLength) const {
  return main_.headersEncrypted ? uint64_t(encLength) + kEncryptedLengthSize : declared;
}

bool HeaderCursor::ReadPlainBlock() {
  uint8_t* buffer = buffer_.data();
  const int64_t n = ReadBytes(buffer, kBlockHeaderSize, file_);
  if (n == 0) return false;  // end of the archive at a block boundary
  if (n != int64_t(kBlockHeaderSize)) return errors_.Fail(ERR_FILE_ACCESS);
  // The signature block ends the walk; its own check reads it, so a damaged or cut one is reported
  // as a broken signature rather than a broken archive.
  if (buffer[2] == block::kSignature) return true;
  const size_t size = DeclaredSize(buffer);
  if (size < kBlockHeaderSize) return errors_.Fail(ERR_BAD_DATA);
  const size_t rest = size - kBlockHeaderSize;
  if (ReadBytes(buffer + kBlockHeaderSize, rest, file_) != int64_t(rest)) return errors_.Fail(ERR_FILE_ACCESS);
  if (!HeaderCrcMatches(buffer, size)) return errors_.Fail(ERR_BAD_DATA);
  return true;
}

// Encrypted headers: a u16 length, then that many cipher bytes. A block that fails its check after
// decryption was decrypted with a wrong password: ask again and reread it.
bool HeaderCursor::ReadEncryptedBlock(uint16_t& encLength, bool retry) {
  uint8_t* buffer = buffer_.data();
  const int64_t start = TellFile(file_);
  if (start < 0) return errors_.Fail(ERR_FILE_ACCESS);
  for (;;) {
    uint8_t lengthBytes[kEncryptedLengthSize];
    const int64_t n = ReadBytes(lengthBytes, kEncryptedLengthSize, file_);
    if (n == 0) return false;
    if (n != int64_t(kEncryptedLengthSize)) return errors_.Fail(ERR_FILE_ACCESS);
    encLength = LoadLe16(lengthBytes);
    if (ReadBytes(buffer, encLength, file_) != int64_t(encLength)) return errors_.Fail(ERR_FILE_ACCESS);
    if (!decryptor_.DecryptHeaderBlock(buffer, encLength, buffer_.size(), retry, path_)) return false;
    const size_t size = encLength >= kBlockHeaderSize ? DeclaredSize(buffer) : 0;
    if (size >= kBlockHeaderSize && size <= encLength && HeaderCrcMatches(buffer, size)) return true;
    if (SeekFile(file_, start, SeekOrigin::Start) < 0) return errors_.Fail(ERR_FILE_ACCESS);
    retry = true;
  }
}

bool HeaderCursor::ReadBlock(uint16_t& encLength, bool retry) {
  if (TellFile(file_) < 0) return errors_.Fail(ERR_FILE_ACCESS);
  return main_.headersEncrypted ? ReadEncryptedBlock(encLength, retry) : ReadPlainBlock();
}

uint32_t HeaderCursor::ReadCommentBlock(int64_t position, bool isArchiveComment, FileEntry* entry) {
  if (position >= 0 && SeekFile(file_, position, SeekOrigin::Start) < 0) return errors_.Fail(ERR_FILE_ACCESS), 0;
  if (position < 0) position = TellFile(file_);
  uint16_t encLength = 0;
  if (!ReadBlock(encLength, false)) return errors_.FailIfClear(ERR_BAD_DATA), 0;  // the announced comment is missing
  const uint8_t* block = buffer_.data();
  const size_t size = DeclaredSize(block);
  if (block[2] != block::kComment || size < kEmptyCommentBlockSize || size > kMaxCommentBlockSize)
    return errors_.Fail(ERR_BAD_DATA), 0;
  int32_t length = 0;
  std::string text = DecodeComment(block, size, length);
  if (isArchiveComment) {
    archiveComment_ = std::move(text);
  } else if (entry != nullptr) {
    entry->comment = std::move(text);
    entry->commentLength = length;
    entry->commentPosition = position;
  }
  return uint32_t(OnDiskSize(size, encLength));
}

bool HeaderCursor::SkipRecoveryData(const uint8_t* block, size_t size, int64_t position, uint64_t& skip) {
  if (size < kRecoveryHeaderSize) return errors_.Fail(ERR_BAD_DATA);
  marks_.recoveryPosition = position;
  marks_.recoveryPresent = true;
  marks_.recoveryValue = LoadLe32(block + recovery_offset::kValue);
  const uint64_t blockCount = LoadLe64(block + recovery_offset::kBlockCount);
  const uint64_t sectorCount = LoadLe64(block + recovery_offset::kSectorCount);
  // The data area is 512 * sectorCount + 2 * blockCount bytes.
  if (sectorCount > (UINT64_MAX >> 10) || blockCount > (UINT64_MAX >> 2)) return errors_.Fail(ERR_BAD_DATA);
  uint64_t area = 2 * (256 * sectorCount);
  if (!AddChecked(area, 2 * blockCount) || !AddChecked(skip, area) || skip > uint64_t(INT64_MAX - position))
    return errors_.Fail(ERR_BAD_DATA);
  return true;
}

bool HeaderCursor::DecodeEntryHeader(uint8_t type, size_t size, bool allowContinued, FileEntry& entry) {
  const uint8_t* block = buffer_.data();
  if (type == block::kDirectory) {
    if (!DecodeDirectoryHeader(block, size, keepAbsolutePaths_, entry)) return errors_.Fail(ERR_BAD_DATA);
    return true;
  }
  if (!DecodeFileHeader(block, size, keepAbsolutePaths_, entry)) return errors_.Fail(ERR_BAD_DATA);
  if ((entry.flags & file_flag::kContinued) && !allowContinued) return errors_.Fail(ERR_CONTINUED_ENTRY);
  if (entry.flags & file_flag::kSigned) main_.isSigned = true;
  return true;
}

// Extra blocks follow while the block just read carries the chaining flag.
bool HeaderCursor::ReadExtraChain(uint16_t flags, FileEntry& entry, uint64_t& onDisk) {
  const uint8_t* block = buffer_.data();
  while (flags & file_flag::kExtraFollows) {
    const int64_t position = TellFile(file_);
    uint16_t encLength = 0;
    if (!ReadBlock(encLength, false)) return errors_.FailIfClear(ERR_BAD_DATA);  // the announced block is missing
    const size_t extraSize = DeclaredSize(block);
    if (block[2] == block::kExtra) ReadExtraBlock(block, extraSize, position, entry);
    onDisk += OnDiskSize(extraSize, encLength);
    flags = BlockFlags(block);
  }
  return true;
}

bool HeaderCursor::ReadHeaderAt(int64_t& position, FileEntry& entry, bool allowContinued) {
  entry = FileEntry{};
  if (SeekFile(file_, position, SeekOrigin::Start) < 0) return errors_.Fail(ERR_FILE_ACCESS);
  entry.headerPosition = uint64_t(position);
  uint16_t encLength = 0;
  if (!ReadBlock(encLength, false)) return false;
  const uint8_t* block = buffer_.data();
  const size_t size = DeclaredSize(block);
  const uint64_t onDisk = OnDiskSize(size, encLength);
  const uint8_t type = block[2];
  const uint16_t flags = BlockFlags(block);
  uint64_t skip = onDisk;
  entry.blockType = type;
  entry.headerCrc = LoadLe16(block);

  switch (type) {
    case block::kRecovery:
      if (!SkipRecoveryData(block, size, position, skip)) return false;
      entry.headerSize = uint32_t(onDisk);
      position += int64_t(skip);
      return true;
    case block::kSignature:
      marks_.signaturePosition = position;
      marks_.signatureFound = true;
      return false;
    case block::kEnd:
      marks_.endBlockPosition = position;
      return false;
    case block::kFile:
    case block::kDirectory:
      if (!DecodeEntryHeader(type, size, allowContinued, entry)) return false;
      if (type == block::kFile && !AddChecked(skip, entry.packedSize)) return errors_.Fail(ERR_BAD_DATA);
      break;
    default:
      break;
  }
  uint64_t chained = 0;  // extra and comment blocks after the header
  if (!ReadExtraChain(flags, entry, chained)) return false;
  if (entry.isEntry && (flags & file_flag::kComment)) {
    const uint32_t commentSize = ReadCommentBlock(-1, false, &entry);
    if (commentSize == 0) return false;
    chained += commentSize;
  }
  const uint64_t headerSize = onDisk + chained;
  if (!AddChecked(skip, chained) || headerSize > UINT32_MAX || skip > uint64_t(INT64_MAX - position)) return errors_.Fail(ERR_BAD_DATA);
  entry.headerSize = uint32_t(headerSize);
  position += int64_t(skip);
  return true;
}

bool HeaderCursor::SeekToData(const FileEntry& entry) {
  if (SeekFile(file_, int64_t(entry.headerPosition + entry.headerSize), SeekOrigin::Start) < 0)
    return errors_.Fail(ERR_FILE_ACCESS);
  return true;
}

}  // namespace kvr
