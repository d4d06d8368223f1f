// One extraction or test run: walks the volumes, and for every selected entry (and, in a solid
// archive, every entry before it) plans its output, asks the caller where a decision is needed,
// decodes it, and reports the result. It is the decoders' host for the length of the run.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "codec/decoder.h"
#include "codec/entry_counters.h"
#include "engine/callbacks.h"
#include "engine/disk_writer.h"
#include "engine/error_sink.h"
#include "engine/file_spec_list.h"
#include "engine/header_cursor.h"
#include "engine/input_stream.h"
#include "engine/run_log.h"
#include "engine/volume_walk.h"

namespace kvr {

// What a run needs besides the engine's parts.
struct RunSettings {
  EntrySelection selection;
  const ExtractOptions* options = nullptr;
  int runCode = 0;
  bool test = false;  // decode and check only; nothing is written
  bool countTotals = true;  // tell OnRunStart the selected bytes of each volume
};

// The parts of the engine a run works with.
struct RunParts {
  HeaderCursor& cursor;
  DiskWriter& writer;
  Decryptor& decryptor;
  EngineCallbacks& callbacks;
  RunLog* log;  // nullptr when no log is kept
  ErrorSink errors;
};

class ExtractionRun final : public VolumeVisitor, private DecoderHost, private PartSource {
 public:
  ExtractionRun(const RunParts& parts, const RunSettings& settings);
  ~ExtractionRun() override;
  ExtractionRun(const ExtractionRun&) = delete;
  ExtractionRun& operator=(const ExtractionRun&) = delete;

  void Run();

 private:
  // What happens to the entry at hand.
  struct EntryPlan {
    bool selected = false;
    // Not ERR_NONE: the entry may not or cannot be written; it is decoded only for the solid state,
    // then fails with this code.
    ErrorCode refusal = ERR_NONE;
    OutputTarget target;
  };
  // Where a step leaves the entry.
  enum class Step { kGoOn, kNextEntry, kStopRun };
  // The place of an entry's header, to come back to when its password was wrong.
  struct HeaderPlace {
    std::string path;
    uint32_t volumeNumber;
    int64_t position;
  };

  // VolumeVisitor.
  bool VolumeStarted() override;
  bool Visit(FileEntry& entry) override;

  // The steps of one entry (extraction_run.cpp).
  bool Announce(const FileEntry& entry, EntryPlan& plan);
  bool ExtractEntry(const FileEntry& entry, EntryPlan& plan);
  Step DecideWrite(const FileEntry& entry, EntryPlan& plan);
  bool MakeFolder(const FileEntry& entry, const EntryPlan& plan);
  Step OpenOutput(const FileEntry& entry, EntryPlan& plan);
  Step StartInput(const FileEntry& entry, bool& forcePassword);
  bool FinishEntry(const FileEntry& entry, const EntryPlan& plan);
  bool ReportEntryDone(const FileEntry& entry, const std::string& outputPath);
  bool StopForTarget(const FileEntry& entry, const std::string& outputPath);
  bool IsTargetArchive(const std::string& outputPath) const;

  // Decoding (entry_decoding.cpp).
  void DecodeEntry(const FileEntry& entry);
  bool RunDecoder(const FileEntry& entry);
  void CopyStored();
  PackedInput& Input() override;
  EntryCounters& Counters() override { return counters_; }
  ErrorCode GetErrorCode() const override { return errors_.Code(); }
  void SetErrorCode(ErrorCode code) override { errors_.Fail(code); }
  bool WriteOutput(const uint8_t* data, size_t size) override;
  bool ReportProgress() override;

  // PartSource.
  bool OpenNextPart(FileEntry& part) override;

  HeaderCursor& cursor_;
  DiskWriter& writer_;
  Decryptor& decryptor_;
  EngineCallbacks& callbacks_;
  RunLog* log_;
  ErrorSink errors_;
  RunSettings settings_;
  InputStream stream_;
  EntryCounters counters_;
  uint32_t expectedCrc_ = 0;
  bool writing_ = false;      // decoded bytes of the current entry go to the writer
  bool streamEnded_ = false;  // the archive ended inside the current entry's packed data
  std::vector<uint8_t> storedBuffer_;
  std::array<std::unique_ptr<EntryDecoder>, 4> decoders_;
};

}  // namespace kvr
