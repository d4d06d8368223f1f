// The archive engine: the one object through which callers reach an archive. It keeps the options and
// the archive's parts (header cursor, disk writer, cipher hooks) and starts listings and runs on them;
// failures are numeric codes kept in the engine; operations return little else.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/disk_writer.h"
#include "engine/archive_cipher.h"
#include "engine/engine_base.h"
#include "engine/file_entry.h"
#include "engine/file_spec_list.h"
#include "engine/header_cursor.h"
#include "engine/header_fields.h"
#include "engine/records.h"
#include "engine/signature_check.h"
#include "engine/run_log.h"
#include "util/error_codes.h"

namespace kvr {

class ArchiveEngine final : public EngineBase {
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

  // The archive comment read with the main header (UTF-8), empty if none.
  const std::string& ArchiveComment() const { return cursor_.ArchiveComment(); }
  // The path of the archive or the volume currently in use.
  const std::string& CurrentPath() const { return cursor_.Path(); }

 private:
  void ClearArchiveState();
  bool FindFirstEntry();
  void InstallSelectionFilter(const SelectionFilter* filter);
  EntrySelection Selection(const FileSpecList* includes, const FileSpecList* excludes) const;
  void SetExtractOptions(const void* record);
  void SetArchiveOptions(const void* record);
  void StartRunLog(int runCode);
  void RunOperation(const FileSpecList* includes, const FileSpecList* excludes, int runCode);
  void ListEntries(const EntrySelection& selection, FileSpecList& entries);
  void Summarize(const FileSpecList* entries, ArchiveInfo& info) const;

  ArchiveCipher cipher_{ErrorSink(error_), callbacks_};
  HeaderCursor cursor_{ErrorSink(error_), cipher_};
  DiskWriter writer_{ErrorSink(error_)};
  SignatureVerifier verifier_{ErrorSink(error_), cipher_, callbacks_};

  std::string outputBase_;
  std::string stripPrefix_;
  bool testMode_ = false;
  SignatureInfo signatureInfo_;
  int32_t encryptionKind_ = 0;  // chosen by the archive options record
  ArchiveOptions archiveOptions_;
  std::vector<uint8_t> archiveSubRecord_;
  ExtractOptions extractOptions_;
  std::optional<InstalledFilter> filter_;
  std::unique_ptr<RunLog> runLog_;
  uint32_t dictionaryKiB_ = 32;
};

}  // namespace kvr
