// The archive engine: the one object through which callers reach an archive. Each job is a short
// sequence: SetCallbacks, OpenArchive, build pattern lists, SetOptions, one operation, GetErrorCode,
// CloseArchive. Failures are numeric codes kept in the engine; operations return little else.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "codec/decoder.h"
#include "codec/entry_counters.h"
#include "engine/callbacks.h"
#include "engine/file_entry.h"
#include "engine/file_spec_list.h"
#include "engine/records.h"
#include "engine/run_log.h"
#include "platform/file.h"
#include "util/error_codes.h"

namespace kvr {

class InputStream;

// Twenty operation slots; every slot a derived engine does not replace stores ERR_NOT_IMPLEMENTED.
class EngineBase {
 public:
  EngineBase() = default;
  virtual ~EngineBase() = default;
  EngineBase(const EngineBase&) = delete;
  EngineBase& operator=(const EngineBase&) = delete;

  virtual void ResetState();                                   // slot 0
  virtual ErrorCode OpenArchive(const std::string& path);      // slot 1
  virtual void CloseArchive();                                 // slot 2
  virtual void SetOptions(uint32_t kind, const void* record);  // slot 3
  virtual void GetArchiveInfo(const FileSpecList* patterns, const FileSpecList* excludes,
                              const SelectionFilter* filter, FileSpecList* entries,
                              ArchiveInfo* info);              // slot 4
  virtual void Slot5(uintptr_t, uintptr_t);
  virtual void ExtractEntries(const FileSpecList* patterns, const FileSpecList* excludes,
                              const SelectionFilter* filter);  // slot 6
  virtual void TestEntries();                                  // slot 7
  virtual void Slot8(uintptr_t, uintptr_t, uintptr_t);
  virtual void Slot9(uintptr_t);
  virtual void Slot10(uintptr_t);
  virtual void Slot11(uintptr_t, uintptr_t, uintptr_t);
  virtual void Slot12(uintptr_t);
  virtual void Slot13();
  virtual void Slot14(uintptr_t, uintptr_t);
  virtual void Slot15(uintptr_t);
  virtual void Slot16(uintptr_t);
  virtual void Slot17(uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t);
  virtual void Slot18(uintptr_t, uintptr_t, uintptr_t, uintptr_t);
  virtual const RunLog* GetRunLog() const;                     // slot 19

  // A null table is ignored.
  void SetCallbacks(const EngineCallbacks* table);
  // Kind kPatternList or kEntryList; nullptr and ERR_BAD_PARAMETER for any other kind.
  std::unique_ptr<FileSpecList> CreateList(int kind);
  ErrorCode AddPattern(FileSpecList* list, std::string_view pattern);
  ErrorCode GetErrorCode() const { return error_; }

 protected:
  void SetError(ErrorCode code) { error_ = code; }
  void ClearError() { error_ = ERR_NONE; }
  bool HasError() const { return error_ != ERR_NONE; }
  void NotImplemented() { error_ = ERR_NOT_IMPLEMENTED; }

  ErrorCode error_ = ERR_NONE;
  EngineCallbacks callbacks_;
};

class ArchiveEngine final : public EngineBase, private DecoderHost {
 public:
  ArchiveEngine();
  ~ArchiveEngine() override;

  void ResetState() override;
  ErrorCode OpenArchive(const std::string& path) override;
  void CloseArchive() override;
  void SetOptions(uint32_t kind, const void* record) override;
  void GetArchiveInfo(const FileSpecList* patterns, const FileSpecList* excludes,
                      const SelectionFilter* filter, FileSpecList* entries, ArchiveInfo* info) override;
  void ExtractEntries(const FileSpecList* patterns, const FileSpecList* excludes,
                      const SelectionFilter* filter) override;
  void TestEntries() override;
  const RunLog* GetRunLog() const override { return runLog_.get(); }
  ErrorCode GetErrorCode() const override { return error_; }  // serves callers and decoders alike

  // The archive comment read with the main header (UTF-8), empty if none.
  const std::string& ArchiveComment() const { return archiveComment_; }
  // The path of the archive or the volume currently in use.
  const std::string& CurrentPath() const { return currentPath_; }

 private:
  friend class InputStream;

  // Main header state.
  struct MainFlags {
    bool headersEncrypted = false;
    bool solid = false;
    bool multiVolume = false;
    bool lastVolume = false;
    bool hasComment = false;
    bool encryptionKind4 = false;
    bool isSigned = false;
  };

  // Block reading (block_reader.cpp).
  bool ReadBlock(uint16_t& encLength, bool retry);
  bool ReadHeader(FileEntry& entry);
  uint32_t ReadCommentBlock(int64_t position, bool isArchiveComment, FileEntry* entry);
  bool DecodeFileHeader(const uint8_t* block, size_t size, FileEntry& entry);
  bool DecodeDirectoryHeader(const uint8_t* block, size_t size, FileEntry& entry);
  void ReadExtraBlock(const uint8_t* block, size_t size, int64_t position, FileEntry& entry);
  std::string NormalizeName(const uint8_t* bytes, size_t length, bool oem, bool directory) const;

  // Locating the archive and its volumes (volumes.cpp).
  bool LocateMainHeader();
  bool FindFirstEntry();
  bool NextVolumePath(bool ask);
  bool OpenNextVolume();
  bool OpenCurrentPath();
  void CloseArchiveFile();

  // Extraction driver (driver.cpp, output_path.cpp).
  void RunEntries(const FileSpecList* includes, const FileSpecList* excludes);
  bool ProcessEntry(FileEntry& entry);
  void PreScanVolume(const FileSpecList* includes, const FileSpecList* excludes);
  bool BuildOutputPath(const std::string& storedName, std::string& outputPath) const;
  int CheckOverwrite(const FileEntry& entry, std::string& outputPath);
  bool CheckNewer(const std::string& outputPath, const FileEntry& entry);
  void DispatchEntry(const FileEntry& entry);
  void CopyStored();
  bool FinishEntryFile(const FileEntry& entry, const std::string& outputPath);
  void CloseOutput(const std::string& outputPath, bool remove);
  bool IsTargetArchive(const std::string& outputPath) const;
  bool ReportEntryDone(const FileEntry& entry, const std::string& outputPath);
  bool IsSelectedEntry(const FileEntry& entry, const FileSpecList* includes,
                       const FileSpecList* excludes) const;
  void RunOperation(const FileSpecList* includes, const FileSpecList* excludes, int runCode);
  void AddLogRecord(int kind, const std::string& name, ErrorCode result);

  // Encryption and signature hooks (encryption.cpp).
  bool SetUpEntryKey(const FileEntry& entry, bool forcePrompt);
  void DecryptEntryData(uint8_t* data, size_t length);
  bool DecryptHeaderBlock(uint8_t* block, size_t length, bool retry);
  void VerifySignature();

  // DecoderHost.
  PackedInput& Input() override;
  EntryCounters& Counters() override { return counters_; }
  void SetErrorCode(ErrorCode code) override { error_ = code; }
  bool WriteOutput(const uint8_t* data, size_t size) override;
  bool ReportProgress() override;

  void ClearArchiveState();

  // Archive state.
  std::string outputBase_;
  std::string stripPrefix_;
  FileHandle archiveFile_ = kInvalidFile;
  FileHandle outputFile_ = kInvalidFile;
  std::string currentPath_;
  MainFlags main_;
  int runCode_ = 0;
  bool testMode_ = false;
  bool noWrite_ = false;
  bool followingVolumes_ = false;
  bool continuesInNextVolume_ = false;
  uint32_t volumeCounter_ = 0;
  int64_t archiveStart_ = 0;
  int64_t mainHeaderSize_ = 0;
  int64_t firstEntryPosition_ = 0;
  int64_t nextHeaderPosition_ = 0;
  int64_t signaturePosition_ = -1;
  bool signatureFound_ = false;
  int64_t recoveryPosition_ = -1;
  bool recoveryPresent_ = false;
  uint32_t recoveryValue_ = 0;
  int64_t endBlockPosition_ = -1;
  SignatureInfo signatureInfo_;
  std::string archiveComment_;
  std::string filePasswordAsked_;
  std::string filePasswordInUse_;
  std::string directoryPasswordAsked_;
  std::string directoryPasswordInUse_;
  int32_t encryptionKind_ = 0;

  ArchiveOptions archiveOptions_;
  std::vector<uint8_t> archiveSubRecord_;
  ExtractOptions extractOptions_;
  EntryCounters counters_;
  std::optional<InstalledFilter> filter_;
  std::unique_ptr<RunLog> runLog_;

  uint32_t dictionaryKiB_ = 32;
  uint32_t expectedCrc_ = 0;
  std::vector<uint8_t> headerBuffer_;
  std::vector<uint8_t> storedBuffer_;
  std::unique_ptr<InputStream> stream_;
  std::array<std::unique_ptr<EntryDecoder>, 4> decoders_;
  const FileSpecList* runIncludes_ = nullptr;
  const FileSpecList* runExcludes_ = nullptr;
  bool streamEnded_ = false;  // the archive ended inside the current entry's packed data
};

// The suffix of volume k (k from 1): ".001" ... ".099", ".100" and up.
std::string VolumeSuffix(uint32_t k);
// The comment text of a comment block (UTF-8), from its encoding flags.
std::string DecodeComment(const uint8_t* block, size_t headerSize, int32_t& length);

}  // namespace kvr
