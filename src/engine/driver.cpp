// The extraction driver: walks the blocks volume by volume and, for every selected entry, decides
// whether and where to write it, asks the caller where a decision is needed, hands it to its method,
// checks the CRC, restores times and attributes, and reports the result. Testing is the same walk
// without writing.
#include <algorithm>
#include <new>

#include "engine/archive_engine.h"
#include "engine/input_stream.h"
#include "engine/percent.h"
#include "format/block_format.h"
#include "format/methods.h"
#include "platform/attributes.h"
#include "platform/file_time.h"
#include "platform/fs_paths.h"
#include "util/crc32.h"

namespace kvr {
namespace {

// Size of the one buffer CopyStored allocates on first use and keeps for later stored entries;
// every read asks for at most this many bytes.
constexpr size_t kStoredBufferSize = 65536;

}  // namespace

// Decoders pull packed bytes through this, so stream_ must be set before any entry is decoded; it
// is dereferenced without a check.
PackedInput& ArchiveEngine::Input() { return *stream_; }

bool ArchiveEngine::IsSelectedEntry(const FileEntry& entry, const FileSpecList* includes,
                                    const FileSpecList* excludes) const {
  // With no include list nothing is selected; the filter is passed only when filter_ holds one.
  return includes != nullptr && IsSelected(entry, *includes, excludes, filter_ ? &*filter_ : nullptr);
}

bool ArchiveEngine::WriteOutput(const uint8_t* data, size_t size) {
  // Test runs and unselected or refused entries set noWrite_, so decoders write through here
  // unchanged and simply produce nothing on disk.
  if (noWrite_ || size == 0) return true;
  // A short write stores ERR_WRITE, which DispatchEntry then keeps from being replaced by a CRC
  // error.
  if (WriteBytes(data, size, outputFile_) != int64_t(size)) return SetError(ERR_WRITE), false;
  return true;
}

bool ArchiveEngine::ReportProgress() {
  if (!callbacks_.onProgress) return true;
  // Capped at 100 so a count running past the entry's size never reports more than the whole.
  const uint32_t percent = uint32_t(std::min<uint64_t>(PercentOf(counters_.done, counters_.unpackedSize), 100));
  // Any answer but 1 stores ERR_CANCELLED; callers that ignore the result still stop at their next
  // HasError check.
  if (callbacks_.onProgress.function(callbacks_.onProgress.userValue, percent, counters_.lastStep) != 1)
    return SetError(ERR_CANCELLED), false;
  return true;
}

// Only runs for a caller with a run-start callback; the read position and volume flag are saved
// and restored, so the main walk starts from the same header afterwards.
void ArchiveEngine::PreScanVolume(const FileSpecList* includes, const FileSpecList* excludes) {
  if (!callbacks_.onRunStart) return;
  const bool savedFlag = followingVolumes_;
  const int64_t savedNext = nextHeaderPosition_;
  followingVolumes_ = true;
  nextHeaderPosition_ = firstEntryPosition_;
  uint64_t total = 0;
  FileEntry entry;
  while (ReadHeader(entry)) {
    // A split file is counted once, in the volume where it starts.
    if (!entry.isEntry || (entry.flags & file_flag::kContinued)) continue;
    if (IsSelectedEntry(entry, includes, excludes)) total += entry.unpackedSize;
  }
  followingVolumes_ = savedFlag;
  nextHeaderPosition_ = savedNext;
  // The run kind tells the caller whether this is a test or an extraction, and whether it spans
  // volumes.
  const int kind = testMode_ ? (main_.multiVolume ? kRunKindTestVolumes : kRunKindTest)
                             : (main_.multiVolume ? kRunKindExtractVolumes : kRunKindExtract);
  callbacks_.onRunStart.function(callbacks_.onRunStart.userValue, total, kind);
}

void ArchiveEngine::CopyStored() {
  if (storedBuffer_.empty()) {
    try {
      // A failed allocation stores ERR_NO_MEMORY and copies nothing.
      storedBuffer_.resize(kStoredBufferSize);
    } catch (const std::bad_alloc&) {
      return SetError(ERR_NO_MEMORY);
    }
  }
  uint8_t* buffer = storedBuffer_.data();
  uint64_t expected = counters_.unpackedSize;
  // Reading goes on while this volume still holds packed bytes or the entry continues in the next
  // one, and stops at the first stored error, such as a cancel or a write failure.
  while ((counters_.packedLeft > 0 || continuesInNextVolume_) && !HasError()) {
    const int64_t n = stream_->Read(buffer, kStoredBufferSize);
    if (n < 0) break;
    if (n == 0) {
      if (counters_.packedLeft == 0 && !continuesInNextVolume_) break;  // an empty last part
      // The archive ended inside the entry's packed data; no password can mend that.
      streamEnded_ = true;
      if (!HasError()) SetError(ERR_BAD_DATA);
      break;
    }
    // Bytes past the unpacked size are not counted, hashed or written: with 10 bytes expected and
    // 4096 read, count is 10 and expected drops to 0, so later reads give count 0.
    const size_t count = size_t(std::min<uint64_t>(uint64_t(n), expected));
    counters_.done += count;
    counters_.lastStep = uint32_t(count);
    ReportProgress();
    counters_.crc = UpdateCrc32(counters_.crc, buffer, count);
    WriteOutput(buffer, count);
    expected -= count;
  }
}

void ArchiveEngine::DispatchEntry(const FileEntry& entry) {
  if (entry.versionNeeded != kFormatVersion) return SetError(ERR_UNSUPPORTED);
  // Counters start fresh for every entry; x86Bound is the unpacked size cut to 32 bits.
  counters_ = EntryCounters{};
  counters_.packedLeft = entry.packedSize;
  counters_.unpackedSize = counters_.toWrite = entry.unpackedSize;
  counters_.x86Bound = uint32_t(entry.unpackedSize);
  counters_.crc = kCrcPreset;
  expectedCrc_ = entry.crc;
  streamEnded_ = false;
  if (entry.method == method::kStored) {
    CopyStored();
  } else {
    MethodFamily family;
    if (!MethodFamilyOf(entry.method, family)) return SetError(ERR_UNKNOWN_METHOD);
    // One decoder per method family, created on first need and kept in decoders_, so a solid entry
    // continues the state left by the one before it.
    std::unique_ptr<EntryDecoder>& decoder = decoders_[size_t(family)];
    if (!decoder) {
      try {
        decoder = CreateEntryDecoder(family, *this);
      } catch (const std::bad_alloc&) {
        return SetError(ERR_NO_MEMORY);
      }
      if (!decoder) return SetError(ERR_UNKNOWN_METHOD);  // this build has no decoder for it
    }
    DecodeParameters parameters;
    parameters.method = entry.method;
    parameters.filterHeader = entry.filterHeader;
    parameters.solid = entry.flags & file_flag::kSolid;
    parameters.dictionaryBytes = DictionaryBytes(DictionaryCode(entry.flags));
    decoder->DecodeEntry(parameters);
  }
  // A split part's CRC is not checked here, and a cancel, write failure or truncated stream keeps
  // its own code; for an encrypted entry a mismatch is taken as a wrong password, which
  // ProcessEntry retries.
  if (!continuesInNextVolume_ && counters_.crc != expectedCrc_ && error_ != ERR_CANCELLED &&
      error_ != ERR_WRITE && !streamEnded_)
    SetError(entry.encryption ? ERR_BAD_PASSWORD : ERR_CRC);
}

void ArchiveEngine::CloseOutput(const std::string& outputPath, bool remove) {
  // Without an open file there is nothing to close; `remove` deletes the partial file by its path.
  if (outputFile_ == kInvalidFile) return;
  CloseFile(outputFile_);
  outputFile_ = kInvalidFile;
  if (remove) DeleteFileAt(outputPath.c_str());
}

bool ArchiveEngine::ReportEntryDone(const FileEntry& entry, const std::string& outputPath) {
  AddLogRecord(1, outputPath, error_);
  // The entry is logged with the current code first; any callback answer but 1 turns into a
  // cancel.
  if (callbacks_.onEntryDone &&
      callbacks_.onEntryDone.function(callbacks_.onEntryDone.userValue, entry.name, outputPath, runCode_,
                                      entry.unpackedSize, entry.packedSize, error_) != 1)
    SetError(ERR_CANCELLED);
  // With continueOnErrors every code except a cancel or write failure is cleared here, so the run
  // moves on to the next entry.
  if (extractOptions_.continueOnErrors && error_ != ERR_CANCELLED && error_ != ERR_WRITE) ClearError();
  return !HasError();
}

bool ArchiveEngine::FinishEntryFile(const FileEntry& entry, const std::string& outputPath) {
  // When the run must stop, the file is closed but kept as written.
  if (!ReportEntryDone(entry, outputPath)) {
    CloseOutput(outputPath, false);
    return false;
  }
  if (outputFile_ == kInvalidFile) return true;
  // A test pass, and a part that continues in the next volume, get no times or attributes.
  if (noWrite_ || continuesInNextVolume_) {
    CloseOutput(outputPath, false);
    return true;
  }
  // Stored times are converted from local time to UTC; without them the packed DOS time is used.
  if (extractOptions_.restoreFileTimes && entry.hasFileTimes) {
    FileTime creation = 0, access = 0, write = 0;
    LocalToUtc(entry.creationTime, creation);
    LocalToUtc(entry.accessTime, access);
    LocalToUtc(entry.writeTime, write);
    SetFileTimes(outputFile_, &creation, &access, &write);
  } else {
    SetTimesFromDos(outputFile_, DosDateTime::FromPacked(entry.dosTime));
  }
  // Times are set through the open handle before closing; attributes are set by path after it.
  CloseOutput(outputPath, false);
  // Mode 0 keeps the stored attributes, 1 clears the archive bit, 2 sets it, and any other value
  // leaves them unchanged.
  switch (extractOptions_.attributeMode) {
    case 0: SetAttributesAt(outputPath.c_str(), entry.attributes); break;
    case 1: SetAttributesAt(outputPath.c_str(), entry.attributes & ~kAttrArchive); break;
    case 2: SetAttributesAt(outputPath.c_str(), entry.attributes | kAttrArchive); break;
    default: break;
  }
  return true;
}

bool ArchiveEngine::IsTargetArchive(const std::string& outputPath) const {
  // The string test catches the plain case; the file-identity test also catches another spelling
  // of the same file.
  return outputPath == currentPath_ || IsSameFile(outputPath.c_str(), currentPath_.c_str());
}

bool ArchiveEngine::ProcessEntry(FileEntry& entry) {
  const bool selected = IsSelectedEntry(entry, runIncludes_, runExcludes_);
  // In a non-solid archive an unselected entry is passed over unread; in a solid one it must still
  // be decoded, without writing, so the decoder state reaches later entries.
  if (!selected && !main_.solid) return true;
  std::string outputPath;
  // A name that would leave the target folder is never written; the entry fails instead.
  const bool refused = !BuildOutputPath(entry.name, outputPath) && selected && !testMode_;
  // The path is cleared so that the callbacks never see the refused name's path.
  if (refused) outputPath.clear();
  if (selected && !testMode_ && !refused && IsTargetArchive(outputPath)) {
    SetError(ERR_TARGET_IS_ARCHIVE);
    return false;
  }
  if (callbacks_.onEntryStart &&
      callbacks_.onEntryStart.function(callbacks_.onEntryStart.userValue, "\\" + entry.name, outputPath) != 1) {
    SetError(ERR_CANCELLED);
    return false;
  }
  // A refused folder, or a refused file in a non-solid archive, fails at once; in a solid archive
  // the file is still decoded and fails at the end.
  if (refused && (entry.IsDirectory() || !main_.solid)) {
    SetError(ERR_BAD_DATA);
    return ReportEntryDone(entry, outputPath);
  }
  // Kept so that a wrong-password retry can return to the volume and header position where the
  // entry starts.
  const std::string headerVolume = currentPath_;
  const uint32_t headerCounter = volumeCounter_;
  const int64_t afterHeader = nextHeaderPosition_;
  bool forcePassword = false;
  for (;;) {
    // The seek is repeated on every try, because a failed attempt has moved the archive position.
    if (SeekFile(archiveFile_, int64_t(entry.headerPosition + entry.headerSize), SeekOrigin::Start) < 0) {
      SetError(ERR_FILE_ACCESS);
      return false;
    }
    noWrite_ = !selected || testMode_ || refused;
    if (!noWrite_) {
      if (extractOptions_.overwriteMode == kOverwriteFreshen || extractOptions_.overwriteMode == kOverwriteUpdate) {
        // Freshen and update skip the entry when CheckNewer says no; in a solid archive it is
        // still decoded without writing.
        if (!CheckNewer(outputPath, entry)) {
          if (HasError()) return false;
          if (!main_.solid) return true;
          noWrite_ = true;
        }
      } else {
        const int answer = CheckOverwrite(entry, outputPath);
        if (answer == kOverwriteCancel) {
          SetError(ERR_CANCELLED);
          return false;
        }
        // Every answer except replace or rename, such as a skip, means the entry is decoded but
        // not written.
        if (answer != kOverwriteReplace && answer != kOverwriteRename) noWrite_ = true;
      }
    }
    // The start time is taken only on the first try, so password retries do not move it.
    if (runLog_ && !forcePassword) runLog_->entryStart = CurrentSystemTime();

    if (entry.IsDirectory()) {
      if (noWrite_) return true;
      if (!EnsureFolder(outputPath))
        SetError(ERR_FILE_ACCESS);
      else
        SetAttributesAt(outputPath.c_str(), entry.attributes & ~kAttrDirectory);
      return ReportEntryDone(entry, outputPath);
    }

    if (!noWrite_) {
      outputFile_ = CreateOutputFile(outputPath);
      if (outputFile_ == kInvalidFile) {
        SetError(ERR_FILE_ACCESS);
        return false;
      }
    }
    encryptionKind_ = entry.encryption;
    if (encryptionKind_ != 0) {
      // forcePassword asks for the password again after a wrong one; a cancel deletes the file
      // just created.
      SetUpEntryKey(entry, forcePassword);
      forcePassword = false;
      if (error_ == ERR_CANCELLED) {
        CloseOutput(outputPath, true);
        return false;
      }
    }
    continuesInNextVolume_ = entry.flags & file_flag::kContinues;
    if (!HasError()) DispatchEntry(entry);
    if (HasError()) {
      // A failed file is removed unless continueOnErrors asks to keep what was written.
      CloseOutput(outputPath, !extractOptions_.continueOnErrors);
      if (error_ == ERR_BAD_PASSWORD) {
        // Back to the volume that holds the entry's header, and ask for the password again.
        if (currentPath_ != headerVolume || volumeCounter_ != headerCounter) {
          currentPath_ = headerVolume;
          volumeCounter_ = headerCounter;
          if (!OpenCurrentPath() || !LocateMainHeader()) {
            SetError(ERR_FILE_ACCESS);
            return false;
          }
        }
        nextHeaderPosition_ = afterHeader;
        ClearError();
        forcePassword = true;
        // The loop repeats the whole entry from its data start with a fresh password prompt.
        continue;
      }
    }
    if (refused && !HasError()) SetError(ERR_BAD_DATA);
    return FinishEntryFile(entry, outputPath);
  }
}

void ArchiveEngine::RunEntries(const FileSpecList* includes, const FileSpecList* excludes) {
  runIncludes_ = includes;
  runExcludes_ = excludes;
  CloseArchiveFile();
  // Kept because opening later volumes moves currentPath_ and volumeCounter_ forward.
  const std::string firstPath = currentPath_;
  const uint32_t firstCounter = volumeCounter_;
  for (;;) {
    if (!OpenCurrentPath()) {
      SetError(ERR_FILE_ACCESS);
      break;
    }
    if (!LocateMainHeader()) {
      if (!HasError()) SetError(ERR_NOT_ARCHIVE);
      break;
    }
    // Entry headers begin right after the main header; PreScanVolume also starts there.
    firstEntryPosition_ = nextHeaderPosition_ = archiveStart_ + mainHeaderSize_;
    PreScanVolume(includes, excludes);
    bool keepGoing = !HasError();
    while (keepGoing) {
      FileEntry entry;
      if (!ReadHeader(entry)) break;
      // A part continued from an earlier volume whose start was not taken is not a new file.
      if (!entry.isEntry || (entry.flags & file_flag::kContinued)) continue;
      keepGoing = ProcessEntry(entry);
    }
    // The walk stops on any stored error, a stop from ProcessEntry, a single-volume archive, or
    // the last volume.
    if (!keepGoing || HasError() || !main_.multiVolume || main_.lastVolume) break;
    followingVolumes_ = true;
    if (!NextVolumePath(true)) break;
  }
  // A file still open when the walk stopped is closed and kept.
  CloseOutput(std::string(), false);
  CloseArchiveFile();
  // The next operation starts again from the first volume.
  currentPath_ = firstPath;
  volumeCounter_ = firstCounter;
  followingVolumes_ = false;
  continuesInNextVolume_ = false;
}

}  // namespace kvr
