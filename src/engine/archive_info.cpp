// Listing: walks every header of every volume, collects the selected entries, verifies the
// signature at the end of each volume, and sums up the archive in an ArchiveInfo record.
#include <new>

#include "engine/archive_engine.h"
#include "engine/percent.h"
#include "format/block_format.h"

namespace kvr {
namespace {

int32_t MethodClassOf(uint32_t method) {
  static constexpr int32_t kClass[] = {0, 27, 27, 27, 28, 29, 31, 30};
  return method < std::size(kClass) ? kClass[method] : 21;
}

uint32_t Ratio(uint64_t packed, uint64_t unpacked) {
  if (unpacked == 0) return 0;
  if (packed / unpacked >= UINT32_MAX / 100) return UINT32_MAX;
  return uint32_t(PercentOf(packed, unpacked));
}

}  // namespace

void ArchiveEngine::GetArchiveInfo(const FileSpecList* patterns, const FileSpecList* excludes,
                                   const SelectionFilter* filter, FileSpecList* entries, ArchiveInfo* info) {
  if (filter != nullptr)
    filter_ = InstallFilter(*filter);
  else
    filter_.reset();
  if (patterns != nullptr && entries != nullptr) {
    const std::string firstPath = currentPath_;
    const uint32_t firstCounter = volumeCounter_;
    bool open = OpenCurrentPath();
    if (!open) SetError(ERR_FILE_ACCESS);
    if (open && !LocateMainHeader()) {
      SetError(ERR_NOT_ARCHIVE);
      open = false;
    }
    if (open) nextHeaderPosition_ = archiveStart_ + mainHeaderSize_;
    bool lastListed = false;
    while (open) {
      FileEntry entry;
      while (ReadHeader(entry)) {
        if (!entry.isEntry) continue;
        entry.methodClass = MethodClassOf(entry.method);
        // Only a part marked as continued belongs to the entry before it.
        if (entry.flags & file_flag::kContinued) {
          if (lastListed && !entries->Entries().empty()) {
            FileEntry& whole = entries->Entries().back();
            whole.packedSize += entry.packedSize;
            whole.crc = entry.crc;
          }
          continue;
        }
        lastListed = IsSelectedEntry(entry, patterns, excludes);
        if (lastListed) {
          try {
            entries->AppendEntry(entry);
          } catch (const std::bad_alloc&) {
            SetError(ERR_NO_MEMORY);
          }
        }
        if (HasError()) break;
      }
      if (main_.isSigned && signatureFound_) {
        VerifySignature();
        if (error_ == ERR_SIGNATURE_BROKEN &&
            (extractOptions_.ignoreBrokenSignature || extractOptions_.continueOnErrors))
          ClearError();
      }
      if (!main_.multiVolume || main_.lastVolume || HasError()) break;
      followingVolumes_ = true;
      if (!NextVolumePath(false)) break;
      if (!OpenCurrentPath()) {
        SetError(ERR_FILE_ACCESS);
        break;
      }
      if (!LocateMainHeader()) {
        SetError(ERR_NOT_ARCHIVE);
        break;
      }
      nextHeaderPosition_ = archiveStart_ + mainHeaderSize_;
    }
    followingVolumes_ = false;
    CloseArchiveFile();
    currentPath_ = firstPath;
    volumeCounter_ = firstCounter;
  }
  if (info == nullptr) return;
  *info = ArchiveInfo{};
  info->dictionaryKiB = dictionaryKiB_;
  info->recoveryValue = int32_t(recoveryValue_);
  info->solid = main_.solid;
  info->headersEncrypted = main_.headersEncrypted;
  info->multiVolume = main_.multiVolume;
  uint32_t highestVersion = 0;
  if (entries != nullptr) {
    for (const FileEntry& entry : entries->Entries()) {
      if (!entry.isEntry || (entry.attributes & 0x10)) continue;
      if (entry.versionNeeded > highestVersion) {
        highestVersion = entry.versionNeeded;
        info->versionMajor = int32_t(highestVersion / 10);
        info->versionMinor = int32_t(highestVersion % 10);
        if (info->versionMajor % 10 == 2) info->hasVersion2 = 1;
      }
      info->creatorByte = entry.creatorByte;
      if (entry.encryption == 1) info->encryption = 2;
      if (entry.encryption == 2) info->encryption = 4;
      if (entry.commentLength > 0) info->commentFlags |= 2;
      info->packedTotal += entry.packedSize;
      info->unpackedTotal += entry.unpackedSize;
      ++info->entryCount;
    }
  }
  if (!archiveComment_.empty()) info->commentFlags |= 1;
  info->ratio = Ratio(info->packedTotal, info->unpackedTotal);
  info->signature = signatureInfo_;
}

}  // namespace kvr
