// Records that cross the engine's interface. Each begins with its size where it has one, and the
// engine refuses a record whose size field is wrong. Layouts are fixed (static_assert) so records
// can be built by callers that only know the sizes.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "platform/file_info.h"
#include "util/dos_time.h"

namespace kvr {

inline constexpr size_t kRecordPathSize = 272;  // text fields of records: 271 bytes and a terminator

// The text of a record's path field, up to its terminator.
inline std::string RecordText(const char (&field)[kRecordPathSize]) {
  return std::string(field, strnlen(field, kRecordPathSize));
}

// A FileTime split into two 32-bit halves, as records hold it (4-byte alignment).
struct FileTimeRecord {
  uint32_t low = 0;
  uint32_t high = 0;
  FileTime Get() const { return (uint64_t(high) << 32) | low; }
  void Set(FileTime t) { low = uint32_t(t); high = uint32_t(t >> 32); }
};

inline constexpr uint32_t kExtractOptionsKind = 2;
inline constexpr uint32_t kArchiveOptionsKind = 1;
inline constexpr uint32_t kExtractOptionsSize = 1432;
inline constexpr uint32_t kArchiveOptionsSize = 1876;

enum OverwriteMode : uint32_t { kOverwriteAsk = 0, kOverwriteFreshen = 1, kOverwriteUpdate = 2 };

struct ExtractOptions {
  uint32_t recordSize = kExtractOptionsSize;
  uint32_t continueOnErrors = 0;  // report, clear and go on after a failed entry; keep broken files
  uint32_t keepPaths = 0;         // 1: recreate stored folders under the target folder
  uint8_t reserved1[560] = {};
  char reservedPath[kRecordPathSize] = {};
  char stripPrefix[kRecordPathSize] = {};   // leading stored folder to remove, without trailing '\'
  char targetFolder[kRecordPathSize] = {};  // output base folder (native path)
  uint32_t attributeMode = 0;     // 0 stored, 1 without archive bit, 2 with it, other: leave alone
  uint32_t overwriteWithoutPrompt = 0;
  uint32_t writeLog = 0;
  uint32_t ignoreBrokenSignature = 0;
  uint32_t restoreFileTimes = 0;
  uint8_t reserved2[12] = {};
  uint32_t overwriteMode = kOverwriteAsk;
  uint8_t reserved3[8] = {};
};
static_assert(sizeof(ExtractOptions) == 1432);

// Settings of the archive builder. Extraction reads only the passwords with their switches,
// keepAbsolutePaths and logLevel; the rest is copied and range-checked.
struct ArchiveOptions {
  uint32_t recordSize = kArchiveOptionsSize;
  uint32_t method = 0;
  uint32_t dictionaryCode = 0;  // mode 0: a dictionary code; mode 1: KiB
  uint32_t dictionaryMode = 0;  // 0 or 1
  // Two groups of builder parameters, range-checked only: a selector and one or two values each.
  uint32_t firstGroupSelector = 0;
  uint32_t firstGroupSmall = 0;
  uint32_t firstGroupLarge = 0;
  uint32_t secondGroupSelector = 0;
  uint32_t secondGroupValue = 0;
  uint32_t encryptionSelector = 0;  // 2: kind 1; 3 or 4: kind 2
  uint32_t encryptDirectory = 0;
  uint32_t keepAbsolutePaths = 0;
  uint32_t logLevel = 0;
  char filePassword[kRecordPathSize] = {};
  char directoryPassword[kRecordPathSize] = {};
  char folder1[kRecordPathSize] = {};
  char folder2[kRecordPathSize] = {};
  char folder3[kRecordPathSize] = {};
  // Address of an optional 7352-byte sub-record (7056 bytes when its third u32 is not 7352). Held as
  // bytes so the record keeps its size of 1876 on every platform.
  uint8_t subRecordAddress[sizeof(void*)] = {};
  uint8_t reserved[1876 - 13 * 4 - 5 * kRecordPathSize - sizeof(void*)] = {};

  const uint8_t* SubRecord() const {
    const uint8_t* p;
    std::memcpy(&p, subRecordAddress, sizeof p);
    return p;
  }
  void SetSubRecord(const uint8_t* p) { std::memcpy(subRecordAddress, &p, sizeof p); }
};
static_assert(sizeof(ArchiveOptions) == 1876);

struct SignatureInfo {
  uint32_t valid = 0;
  char signer[kRecordPathSize] = {};
  FileTimeRecord signingTime;  // UTC
};
static_assert(sizeof(SignatureInfo) == 284);

struct ArchiveInfo {
  uint32_t reserved0 = 0;
  int32_t hasVersion2 = 0;
  int32_t versionMajor = 1;
  int32_t versionMinor = 1;
  uint32_t dictionaryKiB = 0;
  int32_t commentFlags = 0;  // 2: an entry has a comment; +1: the archive has one
  int32_t recoveryValue = 0;
  int32_t encryption = 0;    // 2: last encrypted entry of kind 1; 4: of kind 2
  uint32_t solid = 0;
  uint32_t creatorByte = 3;
  int32_t entryCount = 0;
  uint32_t reserved1 = 0;
  uint64_t packedTotal = 0;
  uint64_t unpackedTotal = 0;
  uint32_t ratio = 0;        // packed * 100 / unpacked
  SignatureInfo signature;
  uint32_t headersEncrypted = 0;
  uint32_t multiVolume = 0;
  uint8_t reserved2[24] = {};
};
static_assert(sizeof(ArchiveInfo) == 384);

// Describes a file to the overwrite question: the existing one, or the entry that would replace it.
struct FindData {
  uint32_t attributes = 0;
  FileTime creationTime = 0;  // UTC
  FileTime accessTime = 0;
  FileTime writeTime = 0;
  uint64_t size = 0;
  std::string fileName;       // the overwrite callback may replace it (answer 3)
};

// An existing file at `path` as the overwrite question describes it.
inline FindData FindDataOf(const std::string& path, const FileInfo& info) {
  FindData data;
  data.attributes = info.attributes;
  data.creationTime = info.changeTime;
  data.accessTime = info.accessTime;
  data.writeTime = info.writeTime;
  data.size = info.size;
  data.fileName = path;
  return data;
}

}  // namespace kvr
