// Field decoding of file, directory, extra and comment blocks. Every field is read from the header
// buffer only after the block's declared size has been checked against what the field needs.
#include "engine/header_fields.h"

#include <cstring>

#include "format/block_format.h"
#include "format/little_endian.h"
#include "platform/codepage.h"
#include "platform/file_time.h"
#include "util/path.h"

namespace kvr {
namespace {

// Decodes file, directory, extra and comment header blocks into FileEntry fields or text. The
// flags word at offset 3 picks the field layout, the name's code page and the encryption kind. The
// file and directory decoders check the caller's size before reading the name and write nothing
// into the entry when a check fails. Both pass names through NormalizeName, so every name leaves
// here as UTF-8 with '\' separators, cut at its first NUL.
std::string CutAtNul(std::string text) {
  size_t nul = text.find('\0');
  if (nul != std::string::npos) text.resize(nul);
  return text;
}

}  // namespace

// Both read little-endian 16-bit fields at the block's fixed start: the size at offset 5, the
// flags at offset 3.
size_t DeclaredSize(const uint8_t* block) { return LoadLe16(block + 5); }
uint16_t BlockFlags(const uint8_t* block) { return LoadLe16(block + 3); }


std::string DecodeComment(const uint8_t* block, size_t headerSize, int32_t& length) {
  length = 0;
  if (headerSize <= kEmptyCommentBlockSize) return {};
  std::string_view raw(reinterpret_cast<const char*>(block + kEmptyCommentBlockSize),
                       headerSize - kEmptyCommentBlockSize);
  uint16_t flags = BlockFlags(block);
  // OEM is tested first, so a block flagged both OEM and UTF-16 is read as OEM text.
  if (flags & file_flag::kOemName) {
    length = int32_t(raw.size());
    return CutAtNul(ToUtf8(raw, CodePage::Oem));
  }
  if (flags & file_flag::kUtf16Comment) {
    // Here length counts UTF-16 code units, not bytes: 10 raw bytes give 5, and an odd trailing
    // byte is not counted.
    length = int32_t(raw.size() / 2);
    return CutAtNul(Utf16LeToUtf8(raw));
  }
  length = int32_t(raw.size());
  return CutAtNul(ToUtf8(raw, CodePage::Ansi));
}

std::string NormalizeName(const uint8_t* bytes, size_t length, bool oem, bool directory, bool keepAbsolute) {
  std::string name = ToUtf8(std::string_view(reinterpret_cast<const char*>(bytes), length),
                            oem ? CodePage::Oem : CodePage::Ansi);
  name = CutAtNul(std::move(name));
  // Folders are separated by '\' from here on; '/' is turned first so that a directory stored as
  // "a/" does not end up with a doubled separator.
  for (char& c : name)
    if (c == '/') c = '\\';
  // An empty directory name becomes a lone '\'. The suffix is added before the root test, so a
  // directory named "C:" becomes "C:\" and has its root stripped.
  if (directory && (name.empty() || name.back() != '\\')) name += '\\';
  if (!keepAbsolute && (name.starts_with("\\\\") || (name.size() >= 3 && name[1] == ':' && name[2] == '\\')))
    name = StripRoot(name, kWindowsPaths);
  return name;
}

bool DecodeFileHeader(const uint8_t* block, size_t size, bool keepAbsolute, FileEntry& entry) {
  const uint16_t flags = BlockFlags(block);
  const bool large = flags & file_flag::kLargeSizes;
  // fixed is the name's offset and the end of the fixed fields; the 16-bit name length sits in its
  // last two bytes. Checking size against it first keeps size - fixed below from wrapping.
  const size_t fixed = large ? file_offset::kName64 : file_offset::kName32;
  if (size < fixed) return false;
  const size_t nameLength = LoadLe16(block + fixed - 2);
  // The whole stored length must fit in the block, even though at most kMaxNameLength bytes are
  // kept.
  if (nameLength > size - fixed) return false;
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
  // Kind 1 wins when both flags are set; with neither, entry.encryption keeps its previous value.
  if (flags & file_flag::kEncryptedKind1)
    entry.encryption = 1;
  else if (flags & file_flag::kEncryptedKind2)
    entry.encryption = 2;
  const size_t kept = nameLength < kMaxNameLength ? nameLength : kMaxNameLength;
  entry.nameLength = int32_t(kept);
  entry.name = NormalizeName(block + fixed, kept, flags & file_flag::kOemName, false, keepAbsolute);
  return true;
}

bool DecodeDirectoryHeader(const uint8_t* block, size_t size, bool keepAbsolute, FileEntry& entry) {
  if (size < dir_offset::kName) return false;
  const size_t nameLength = LoadLe16(block + dir_offset::kNameLength);
  if (nameLength > size - dir_offset::kName) return false;
  const size_t kept = nameLength < kMaxNameLength ? nameLength : kMaxNameLength;
  entry.isEntry = 1;
  entry.attributes = LoadLe32(block + dir_offset::kAttributes);
  entry.nameLength = int32_t(kept);
  entry.name =
      NormalizeName(block + dir_offset::kName, kept, BlockFlags(block) & file_flag::kOemName, true, keepAbsolute);
  return true;
}

void ReadExtraBlock(const uint8_t* block, size_t size, int64_t position, FileEntry& entry) {
  if (size < kExtraPayloadOffset) return;
  const uint8_t* tag = block + kBlockHeaderSize;
  // A times tag in a block too short for it matches none of the later tests and is ignored.
  if (std::memcmp(tag, kTimesExtraTag, kExtraTagSize) == 0 && size >= kTimesExtraSize) {
    FileTime times[3];
    for (int i = 0; i < 3; ++i)
      if (!UtcToLocal(LoadLe64(block + kExtraPayloadOffset + 8 * i), times[i])) times[i] = 0;
    entry.creationTime = times[0];
    entry.accessTime = times[1];
    entry.writeTime = times[2];
    entry.hasFileTimes = 1;
  } else if (std::memcmp(tag, kPermissionsExtraTag, kExtraTagSize) == 0 && size >= kPermissionsExtraSize) {
    const uint32_t permissions = LoadLe32(block + kExtraPayloadOffset);
    // Any bit outside kStoredPermissionBits rejects the whole value and leaves hasPermissions as
    // it was.
    if ((permissions & ~kStoredPermissionBits) != 0) return;
    entry.permissions = permissions;
    entry.hasPermissions = 1;
  } else if (std::memcmp(tag, "DSKV", 4) == 0 && entry.dsBlockPosition < 0) {
    entry.dsBlockPosition = position;
  } else if (std::memcmp(tag, "LAKV", 4) == 0 && entry.laBlockPosition < 0) {
    entry.laBlockPosition = position;
  }
}

}  // namespace kvr
