// The files behind the header cursor: opening a volume by path, finding the main header inside the
// file, and naming, finding and switching to the volumes of a multi-volume set.
#include <algorithm>
#include <cstring>
#include <new>

#include "format/block_format.h"
#include "format/little_endian.h"
#include "engine/header_cursor.h"
#include "platform/fs_paths.h"
#include "util/path.h"
#include "util/allocation.h"

namespace kvr {
// Pads the number to at least three digits: 7 gives ".007", 1234 gives ".1234".
std::string VolumeSuffix(uint32_t k) {
  std::string digits = std::to_string(k);
  if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
  return "." + digits;
}

// Returns the cursor to its unstarted state and releases the buffer too, so Start must run again
// before headers are read.
void HeaderCursor::Reset() {
  Close();
  firstPath_.clear();
  path_.clear();
  volumeNumber_ = 0;
  main_ = MainHeader{};
  marks_ = VolumeMarks{};
  archiveComment_.clear();
  next_ = 0;
  allowContinued_ = false;
  keepAbsolutePaths_ = false;
  buffer_.clear();
  buffer_.shrink_to_fit();
}

// The 64 KiB buffer is set up first, and firstPath_ keeps the path Rewind goes back to. No file is
// opened here.
bool HeaderCursor::Start(const std::string& path) {
  if (!Allocated([&] { buffer_.assign(kHeaderBufferSize, 0); })) return errors_.Fail(ERR_NO_MEMORY);
  firstPath_ = path_ = path;
  volumeNumber_ = 0;
  return true;
}

bool HeaderCursor::OpenPath() {
  Close();
  file_ = kvr::OpenFile(path_.c_str(), "rb");
  return file_ != kInvalidFile;
}

void HeaderCursor::Close() {
  if (file_ != kInvalidFile) CloseFile(file_);
  file_ = kInvalidFile;
}

// start is the header's offset in the file, which need not be 0. main_ is cleared first so no flag
// survives from an earlier volume.
void HeaderCursor::TakeMainHeader(const uint8_t* header, int64_t position) {
  const uint16_t flags = LoadLe16(header + 3);
  main_ = MainHeader{};
  main_.headersEncrypted = flags & main_flag::kEncryptedHeaders;
  main_.solid = flags & main_flag::kSolid;
  main_.multiVolume = flags & main_flag::kMultiVolume;
  main_.lastVolume = flags & main_flag::kLastVolume;
  main_.hasComment = flags & main_flag::kComment;
  main_.encryptionKind4 = flags & main_flag::kEncryptionKind4;
  main_.isSigned = flags & main_flag::kSigned;
  main_.start = position;
  main_.size = LoadLe16(header + 5);
}

// Reads up to the first 256 KiB, searches them, and restores the file position before using the
// result. If no header is found it returns false with no error stored, and OpenVolume turns that
// into ERR_NOT_ARCHIVE.
bool HeaderCursor::LocateMainHeader() {
  const int64_t saved = TellFile(file_);
  const int64_t fileSize = FileSize(file_);
  if (saved < 0 || fileSize < 0 || SeekFile(file_, 0, SeekOrigin::Start) < 0) return errors_.Fail(ERR_FILE_ACCESS);
  const size_t window = size_t(std::min<int64_t>(fileSize, int64_t(kMainHeaderSearchWindow)));
  std::vector<uint8_t> bytes;
  if (!Allocated([&] { bytes.resize(window); })) return errors_.Fail(ERR_NO_MEMORY);
  const int64_t n = ReadBytes(bytes.data(), window, file_);
  if (n < 0) return errors_.Fail(ERR_FILE_ACCESS);
  const int64_t found = FindMainHeader(bytes.data(), size_t(n));
  if (SeekFile(file_, saved, SeekOrigin::Start) < 0) return errors_.Fail(ERR_FILE_ACCESS);
  if (found < 0) return false;
  TakeMainHeader(bytes.data() + found, found);
  if (main_.hasComment) {
    // A following comment block is counted into the size, so headers are read after it. Reading
    // the comment moves the file, hence the second restore.
    main_.size += ReadCommentBlock(main_.start + main_.size, true, nullptr);
    if (SeekFile(file_, saved, SeekOrigin::Start) < 0) return errors_.Fail(ERR_FILE_ACCESS);
  }
  return true;
}

bool HeaderCursor::OpenVolume() {
  if (!OpenPath()) return errors_.Fail(ERR_FILE_ACCESS);
  if (!LocateMainHeader()) return errors_.FailIfClear(ERR_NOT_ARCHIVE);
  next_ = VolumeStart();
  return true;
}

// The number rises before the name is built, so the volume after archive.kvr is archive.001.
// Without prompt, a missing volume returns false with no error stored. Each retry joins the
// returned folder and the name until the file exists.
bool HeaderCursor::NextVolumePath(EngineCallbacks* prompt) {
  if (errors_.Failed()) return false;
  std::string name = CopyFileName(path_);
  ++volumeNumber_;
  SetExtension(name, VolumeSuffix(volumeNumber_));
  path_ = CopyFolderPart(path_) + name;
  if (FileExists(path_.c_str())) return true;
  if (prompt == nullptr) return false;
  for (;;) {
    std::string folder = path_;
    const VolumeAnswer answer = prompt->AskNextVolume(folder, volumeNumber_ + 1);
    if (answer == VolumeAnswer::kNoPrompt) return errors_.Fail(ERR_NO_VOLUME_CALLBACK);
    // Any answer other than kRetry or kNoPrompt cancels.
    if (answer != VolumeAnswer::kRetry) return errors_.Fail(ERR_CANCELLED);
    AddSeparator(folder);
    path_ = folder + name;
    if (FileExists(path_.c_str())) return true;
  }
}

void HeaderCursor::Rewind() {
  Close();
  path_ = firstPath_;
  volumeNumber_ = 0;
  allowContinued_ = false;
}

// Reopens the file and finds the main header again only when the path or volume number differs.
// Otherwise only the next header position moves.
bool HeaderCursor::ReturnTo(const std::string& path, uint32_t volumeNumber, int64_t position) {
  if (path != path_ || volumeNumber != volumeNumber_) {
    path_ = path;
    volumeNumber_ = volumeNumber;
    if (!OpenPath() || !LocateMainHeader()) return errors_.Fail(ERR_FILE_ACCESS);
  }
  next_ = position;
  return true;
}

}  // namespace kvr
