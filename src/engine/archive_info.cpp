// Listing: walks every header of every volume, collects the selected entries, verifies the
// signature at the end of each volume, and sums up the archive in an ArchiveInfo record.
#include <new>

#include "engine/archive_engine.h"
#include "engine/percent.h"
#include "engine/volume_walk.h"
#include "format/block_format.h"
#include "platform/attributes.h"
#include "util/allocation.h"

namespace kvr {
namespace {

int32_t MethodClassOf(uint32_t method) {
  // Methods 0 to 7 index this table; any other method gets 21.
  static constexpr int32_t kClass[] = {0, 27, 27, 27, 28, 29, 31, 30};
  return method < std::size(kClass) ? kClass[method] : 21;
}

uint32_t Ratio(uint64_t packed, uint64_t unpacked) {
  // An empty unpacked total gives a ratio of 0, which also avoids dividing by zero.
  if (unpacked == 0) return 0;
  // When packed is at least UINT32_MAX / 100 (42949672) times unpacked, the ratio is pinned to
  // UINT32_MAX rather than computed.
  if (packed / unpacked >= UINT32_MAX / 100) return UINT32_MAX;
  return uint32_t(PercentOf(packed, unpacked));
}

// Collects the selected entries; a part continued from an earlier volume adds to the entry it
// belongs to.
class ListingVisitor final : public VolumeVisitor {
 public:
  // Holds references only, so the visitor must not outlive the cursor, selection, options or entry
  // list.
  ListingVisitor(const HeaderCursor& cursor, const EntrySelection& selection, const ExtractOptions& options,
                 FileSpecList& entries, ErrorSink errors)
      : cursor_(cursor), selection_(selection), options_(options), entries_(entries), errors_(errors) {}

  // Returns false once the error sink holds a failure, including a failed append.
  bool Visit(FileEntry& entry) override {
    entry.methodClass = MethodClassOf(entry.method);
    // Only a part marked as continued belongs to the entry before it.
    if (entry.flags & file_flag::kContinued) {
      // A continued part is added only when the entry before it was selected and listed; otherwise
      // it is dropped.
      if (lastListed_ && !entries_.Entries().empty()) {
        FileEntry& whole = entries_.Entries().back();
        // Packed sizes add up across parts, while the CRC is replaced by each later part's.
        whole.packedSize += entry.packedSize;
        whole.crc = entry.crc;
      }
      return true;
    }
    lastListed_ = selection_.Matches(entry);
    if (lastListed_) {
      // Allocated reports an allocation failure from the append as false, which becomes
      // ERR_NO_MEMORY.
      if (!Allocated([&] { entries_.AppendEntry(entry); })) errors_.Fail(ERR_NO_MEMORY);
    }
    return !errors_.Failed();
  }

  void VolumeEnded() override {
    // Verifies only when the archive is signed and this volume's signature was found.
    if (!cursor_.Main().isSigned || !cursor_.Marks().signatureFound) return;
    VerifySignature(errors_);
    // Only a broken signature can be forgiven by the options; any other verification code stays.
    if (errors_.Code() == ERR_SIGNATURE_BROKEN && (options_.ignoreBrokenSignature || options_.continueOnErrors))
      errors_.Clear();
  }

 private:
  const HeaderCursor& cursor_;
  const EntrySelection& selection_;
  const ExtractOptions& options_;
  FileSpecList& entries_;
  ErrorSink errors_;
  // Starts false, so a continued part seen before any listed entry is dropped.
  bool lastListed_ = false;
};

}  // namespace

void ArchiveEngine::GetArchiveInfo(const FileSpecList* patterns, const FileSpecList* excludes,
                                   const SelectionFilter* filter, FileSpecList* entries, ArchiveInfo* info) {
  InstallSelectionFilter(filter);
  // Listing needs both patterns and an entry list; excludes may be null.
  if (patterns != nullptr && entries != nullptr) ListEntries(Selection(patterns, excludes), *entries);
  // Totals come from whatever `entries` holds, so a null or unfilled list gives zero counts.
  if (info != nullptr) Summarize(entries, *info);
}

void ArchiveEngine::ListEntries(const EntrySelection& selection, FileSpecList& entries) {
  ListingVisitor visitor(cursor_, selection, extractOptions_, entries, ErrorSink(error_));
  WalkVolumes(cursor_, visitor, nullptr, ErrorSink(error_));
}

void ArchiveEngine::Summarize(const FileSpecList* entries, ArchiveInfo& info) const {
  info = ArchiveInfo{};
  info.dictionaryKiB = dictionaryKiB_;
  info.recoveryValue = int32_t(cursor_.Marks().recoveryValue);
  info.solid = cursor_.Main().solid;
  info.headersEncrypted = cursor_.Main().headersEncrypted;
  info.multiVolume = cursor_.Main().multiVolume;
  uint32_t highestVersion = 0;
  if (entries != nullptr) {
    for (const FileEntry& entry : entries->Entries()) {
      // Headers that are not entries and directories add nothing to the totals.
      if (!entry.isEntry || (entry.attributes & kAttrDirectory)) continue;
      if (entry.versionNeeded > highestVersion) {
        highestVersion = entry.versionNeeded;
        // A versionNeeded of 29 gives major 2, minor 9 and sets hasVersion2. A value of 36 gives
        // major 3 and does not set it.
        info.versionMajor = int32_t(highestVersion / 10);
        info.versionMinor = int32_t(highestVersion % 10);
        if (info.versionMajor % 10 == 2) info.hasVersion2 = 1;
      }
      // Each counted entry overwrites these fields, so the last one decides the creator byte.
      info.creatorByte = entry.creatorByte;
      // Encryption 1 becomes 2 and encryption 2 becomes 4. Other values leave the field as it was.
      if (entry.encryption == 1) info.encryption = 2;
      if (entry.encryption == 2) info.encryption = 4;
      // Value 2 marks that some entry has a comment; value 1 below marks an archive comment.
      if (entry.commentLength > 0) info.commentFlags |= 2;
      info.packedTotal += entry.packedSize;
      info.unpackedTotal += entry.unpackedSize;
      ++info.entryCount;
    }
  }
  if (!cursor_.ArchiveComment().empty()) info.commentFlags |= 1;
  info.ratio = Ratio(info.packedTotal, info.unpackedTotal);
  // Copied from the engine's stored signatureInfo_ as it stands.
  info.signature = signatureInfo_;
}

}  // namespace kvr
