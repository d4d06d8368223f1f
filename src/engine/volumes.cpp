// Finding the main header inside a file, opening an archive by path, finding its first entry, and
// naming, finding and switching to the volumes of a multi-volume set.
#include <algorithm>
#include <cstring>
#include <new>

#include "engine/archive_engine.h"
#include "format/block_format.h"
#include "format/little_endian.h"
#include "platform/fs_paths.h"
#include "util/path.h"

namespace kvr {

// Same padding as the cursor's: 7 gives ".007".
std::string VolumeSuffix(uint32_t k) {
  std::string digits = std::to_string(k);
  if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
  return "." + digits;
}

bool ArchiveEngine::OpenCurrentPath() {
  CloseArchiveFile();
  archiveFile_ = OpenFile(currentPath_.c_str(), "rb");
  return archiveFile_ != kInvalidFile;
}

void ArchiveEngine::CloseArchiveFile() {
  if (archiveFile_ != kInvalidFile) CloseFile(archiveFile_);
  archiveFile_ = kInvalidFile;
}

// Sets encryptionKind_ to 4 when the flag is present and otherwise leaves it unchanged. If no
// header is found it returns false with no error stored, and the caller picks the code.
bool ArchiveEngine::LocateMainHeader() {
  const int64_t saved = TellFile(archiveFile_);
  const int64_t fileSize = FileSize(archiveFile_);
  if (saved < 0 || fileSize < 0 || SeekFile(archiveFile_, 0, SeekOrigin::Start) < 0)
    return SetError(ERR_FILE_ACCESS), false;
  const size_t window = size_t(std::min<int64_t>(fileSize, int64_t(kMainHeaderSearchWindow)));
  std::vector<uint8_t> bytes;
  try {
    bytes.resize(window);
  } catch (const std::bad_alloc&) {
    return SetError(ERR_NO_MEMORY), false;
  }
  const int64_t n = ReadBytes(bytes.data(), window, archiveFile_);
  if (n < 0) return SetError(ERR_FILE_ACCESS), false;
  const uint8_t* data = bytes.data();
  const int64_t found = FindMainHeader(data, size_t(n));
  if (SeekFile(archiveFile_, saved, SeekOrigin::Start) < 0) return SetError(ERR_FILE_ACCESS), false;
  if (found < 0) return false;

  const uint8_t* header = data + found;
  const uint16_t flags = LoadLe16(header + 3);
  archiveStart_ = found;
  mainHeaderSize_ = LoadLe16(header + 5);
  main_ = MainFlags{};
  main_.headersEncrypted = flags & main_flag::kEncryptedHeaders;
  main_.solid = flags & main_flag::kSolid;
  main_.multiVolume = flags & main_flag::kMultiVolume;
  main_.lastVolume = flags & main_flag::kLastVolume;
  main_.hasComment = flags & main_flag::kComment;
  main_.encryptionKind4 = flags & main_flag::kEncryptionKind4;
  main_.isSigned = flags & main_flag::kSigned;
  if (main_.encryptionKind4) encryptionKind_ = 4;
  if (main_.hasComment) {
    mainHeaderSize_ += ReadCommentBlock(archiveStart_ + mainHeaderSize_, true, nullptr);
    if (SeekFile(archiveFile_, saved, SeekOrigin::Start) < 0) return SetError(ERR_FILE_ACCESS), false;
  }
  return true;
}

// The buffer is allocated first. A missing file returns error_ as it stands. The file is closed
// again before every later return.
ErrorCode ArchiveEngine::OpenArchive(const std::string& path) {
  try {
    headerBuffer_.assign(kHeaderBufferSize, 0);
  } catch (const std::bad_alloc&) {
    SetError(ERR_NO_MEMORY);
    return error_;
  }
  filter_.reset();
  currentPath_ = path;
  volumeCounter_ = 0;
  if (!FileExists(path.c_str())) return error_;  // a later run reports that it cannot open it
  if (!OpenCurrentPath()) {
    SetError(ERR_FILE_ACCESS);
    return error_;
  }
  if (!LocateMainHeader()) {
    CloseArchiveFile();
    SetError(ERR_NOT_ARCHIVE);
    return error_;
  }
  // If no entry header is found, the first entry is taken to lie just after the main header and
  // its comment.
  if (!FindFirstEntry()) firstEntryPosition_ = archiveStart_ + mainHeaderSize_;
  CloseArchiveFile();
  return error_;
}

// followingVolumes_ is raised only for this scan. Non-entry headers are passed over until a file
// or directory header appears.
bool ArchiveEngine::FindFirstEntry() {
  followingVolumes_ = true;
  nextHeaderPosition_ = archiveStart_ + mainHeaderSize_;
  FileEntry entry;
  bool found = false;
  while (ReadHeader(entry)) {
    if (entry.isEntry) {
      found = true;
      break;
    }
  }
  followingVolumes_ = false;
  if (!found) return false;
  firstEntryPosition_ = int64_t(entry.headerPosition);
  const uint32_t code = DictionaryCode(entry.flags);
  // Codes 0 to 10 give 32 << code KiB, so 0 gives 32 and 10 gives 32768. Codes 11 to 15 are kept
  // as they stand.
  dictionaryKiB_ = code <= 10 ? 32u << code : code;
  return true;
}

// Only a callback result of 1 retries, and any other value cancels. An asked-for volume with no
// callback set gives ERR_NO_VOLUME_CALLBACK.
bool ArchiveEngine::NextVolumePath(bool ask) {
  if (HasError()) return false;
  std::string name = CopyFileName(currentPath_);
  ++volumeCounter_;
  SetExtension(name, VolumeSuffix(volumeCounter_));
  currentPath_ = CopyFolderPart(currentPath_) + name;
  if (FileExists(currentPath_.c_str())) return true;
  if (!ask) return false;
  if (!callbacks_.askNextVolume) return SetError(ERR_NO_VOLUME_CALLBACK), false;
  for (;;) {
    std::string folder = currentPath_;
    if (callbacks_.askNextVolume.function(callbacks_.askNextVolume.userValue, folder, volumeCounter_ + 1) != 1)
      return SetError(ERR_CANCELLED), false;
    AddSeparator(folder);
    currentPath_ = folder + name;
    if (FileExists(currentPath_.c_str())) return true;
  }
}

// Reads headers up to the new volume's first entry. From it, takes whether the file continues
// again, its packed size and its expected CRC.
bool ArchiveEngine::OpenNextVolume() {
  if (!NextVolumePath(true)) return false;
  if (!OpenCurrentPath()) return SetError(ERR_FILE_ACCESS), false;
  if (!LocateMainHeader()) return SetError(ERR_NOT_ARCHIVE), false;
  firstEntryPosition_ = nextHeaderPosition_ = archiveStart_ + mainHeaderSize_;
  PreScanVolume(runIncludes_, runExcludes_);
  followingVolumes_ = true;
  FileEntry part;
  for (;;) {
    if (!ReadHeader(part)) {
      // A volume with no entry header holds no continuation. An error already stored is kept.
      if (!HasError()) SetError(ERR_BAD_DATA);  // the volume holds no continuation
      return false;
    }
    if (part.isEntry) break;
  }
  continuesInNextVolume_ = part.flags & file_flag::kContinues;
  counters_.packedLeft = part.packedSize;
  expectedCrc_ = part.crc;
  // The file is left at the byte after that part's header.
  if (SeekFile(archiveFile_, int64_t(part.headerPosition + part.headerSize), SeekOrigin::Start) < 0)
    return SetError(ERR_FILE_ACCESS), false;
  return true;
}

}  // namespace kvr
