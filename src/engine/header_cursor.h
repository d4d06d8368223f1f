// The header cursor: the one reader of archive blocks. It opens a volume by path, finds its main
// header, hands out the headers that follow one at a time (moving past each header's packed data),
// places the file at an entry's packed data, and names and finds the following volumes of a set.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/callbacks.h"
#include "engine/decryptor.h"
#include "engine/error_sink.h"
#include "engine/file_entry.h"
#include "platform/file.h"

namespace kvr {

// What the main header of the volume in use says.
struct MainHeader {
  bool headersEncrypted = false;
  bool solid = false;
  bool multiVolume = false;
  bool lastVolume = false;
  bool hasComment = false;
  bool encryptionKind4 = false;
  bool isSigned = false;
  int64_t start = 0;  // file position of the main header
  int64_t size = 0;   // bytes of the main header and its comment block
};

// Blocks of a volume that are not entries, as far as the cursor has seen them.
struct VolumeMarks {
  int64_t signaturePosition = -1;
  bool signatureFound = false;
  int64_t recoveryPosition = -1;
  bool recoveryPresent = false;
  uint32_t recoveryValue = 0;
  int64_t endBlockPosition = -1;
};

class HeaderCursor {
 public:
  HeaderCursor(ErrorSink errors, Decryptor& decryptor) : errors_(errors), decryptor_(decryptor) {}
  ~HeaderCursor() { Close(); }
  HeaderCursor(const HeaderCursor&) = delete;
  HeaderCursor& operator=(const HeaderCursor&) = delete;

  // Forgets the archive: closes the file and drops every position and flag.
  void Reset();
  // Allocates the header buffer and makes `path` the first volume; false (ERR_NO_MEMORY) when the
  // buffer cannot be had.
  bool Start(const std::string& path);
  // Names stored with a drive or a server root keep it instead of losing it.
  void KeepAbsolutePaths(bool keep) { keepAbsolutePaths_ = keep; }

  // Opens the volume at Path(), finds its main header and places the cursor at the first header
  // after it. False with ERR_FILE_ACCESS or ERR_NOT_ARCHIVE (unless another code is stored already).
  bool OpenVolume();
  void Close();
  // Advances Path() to the next volume of the set. When it is missing, `prompt` (if given) is asked
  // for the folder that holds it. False at the end of the set, on failure or when the prompt cancels.
  bool NextVolumePath(EngineCallbacks* prompt);
  // Back to the first volume; the file is closed and continued parts are refused again.
  void Rewind();
  // Back to an earlier volume of the set at header position `position`.
  bool ReturnTo(const std::string& path, uint32_t volumeNumber, int64_t position);

  // Reads the header at the cursor into `entry` and moves the cursor past it and its packed data.
  // False at the end of the volume's headers (a signature or end block, or the end of the file) and
  // on failure (then a code is stored).
  bool Next(FileEntry& entry) { return ReadHeaderAt(next_, entry, allowContinued_); }
  // Reads the headers from the first one of the volume without moving the cursor; continued parts
  // are accepted. `visit` gets every header read and returns false to stop.
  template <typename Visit>
  void ScanVolume(Visit visit) {
    int64_t position = VolumeStart();
    FileEntry entry;
    while (ReadHeaderAt(position, entry, true))
      if (!visit(entry)) return;
  }
  // Places the file at the first byte of the entry's packed data.
  bool SeekToData(const FileEntry& entry);
  // From the next volume on, parts continued from an earlier volume are expected.
  void AllowContinued(bool allow) { allowContinued_ = allow; }

  FileHandle File() const { return file_; }
  const std::string& Path() const { return path_; }
  uint32_t VolumeNumber() const { return volumeNumber_; }
  int64_t Position() const { return next_; }
  int64_t VolumeStart() const { return main_.start + main_.size; }
  const MainHeader& Main() const { return main_; }
  const VolumeMarks& Marks() const { return marks_; }
  const std::string& ArchiveComment() const { return archiveComment_; }

 private:
  bool OpenPath();
  bool LocateMainHeader();
  void TakeMainHeader(const uint8_t* header, int64_t position);
  bool ReadHeaderAt(int64_t& position, FileEntry& entry, bool allowContinued);
  bool ReadBlock(uint16_t& encLength, bool retry);
  bool ReadPlainBlock();
  bool ReadEncryptedBlock(uint16_t& encLength, bool retry);
  bool ReadExtraChain(uint16_t flags, FileEntry& entry, uint64_t& onDisk);
  bool SkipRecoveryData(const uint8_t* block, size_t size, int64_t position, uint64_t& skip);
  uint32_t ReadCommentBlock(int64_t position, bool isArchiveComment, FileEntry* entry);
  bool DecodeEntryHeader(uint8_t type, size_t size, bool allowContinued, FileEntry& entry);
  uint64_t OnDiskSize(size_t declared, uint16_t encLength) const;

  ErrorSink errors_;
  Decryptor& decryptor_;
  FileHandle file_ = kInvalidFile;
  int64_t fileSize_ = -1;  // of the open volume; packed data never reaches past it
  std::string firstPath_;
  std::string path_;
  uint32_t volumeNumber_ = 0;
  MainHeader main_;
  VolumeMarks marks_;
  std::string archiveComment_;
  int64_t next_ = 0;
  bool allowContinued_ = false;
  bool keepAbsolutePaths_ = false;
  std::vector<uint8_t> buffer_;
};

// The suffix of volume k (k from 1): ".001" ... ".099", ".100" and up.
std::string VolumeSuffix(uint32_t k);

}  // namespace kvr
