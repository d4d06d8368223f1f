// The steps of one entry in an extraction or test run: announce it, decide whether and where it is
// written, create its folder or file, decode it, and finish it with its times and the caller's
// report. A wrong password brings the run back to the entry's header to ask again.
#include "engine/extraction_run.h"

#include "format/block_format.h"
#include "format/little_endian.h"
#include "platform/file_time.h"
#include "platform/fs_paths.h"

namespace kvr {
namespace {

// A path through a link is refused like a name that leaves the target folder (invalid data); any
// other path that cannot be used fails the entry with the access error.
ErrorCode RefusalFor(BelowStatus status) { return status == BelowStatus::kUnsafe ? ERR_BAD_DATA : ERR_FILE_ACCESS; }

}  // namespace

ExtractionRun::ExtractionRun(const RunParts& parts, const RunSettings& settings)
    : cursor_(parts.cursor),
      writer_(parts.writer),
      decryptor_(parts.decryptor),
      callbacks_(parts.callbacks),
      log_(parts.log),
      errors_(parts.errors),
      settings_(settings),
      stream_(parts.cursor, *this, parts.errors) {}

ExtractionRun::~ExtractionRun() = default;

void ExtractionRun::Run() {
  WalkVolumes(cursor_, *this, &callbacks_, errors_);
  writer_.Close(Unfinished::kDiscard);
  writer_.ApplyFolderPermissions();
  stream_.Stop();
}

// Counts the selected bytes of the volume for the caller's progress display. A split file is
// counted once, in the volume where it starts.
bool ExtractionRun::VolumeStarted() {
  if (!settings_.countTotals) return !errors_.Failed();
  uint64_t total = 0;
  cursor_.ScanVolume([&](const FileEntry& entry) {
    if (entry.isEntry && !(entry.flags & file_flag::kContinued) && settings_.selection.Matches(entry))
      total += entry.unpackedSize;
    return true;
  });
  const bool multiVolume = cursor_.Main().multiVolume;
  const int kind = settings_.test ? (multiVolume ? kRunKindTestVolumes : kRunKindTest)
                                  : (multiVolume ? kRunKindExtractVolumes : kRunKindExtract);
  callbacks_.OnRunStart(total, kind);
  return !errors_.Failed();
}

bool ExtractionRun::Visit(FileEntry& entry) {
  // A part continued from an earlier volume whose start was not taken is not a new file.
  if (entry.flags & file_flag::kContinued) return true;
  EntryPlan plan;
  plan.selected = settings_.selection.Matches(entry);
  if (!plan.selected && !cursor_.Main().solid) return true;
  if (!Announce(entry, plan)) return false;
  if (plan.refusal != ERR_NONE && (entry.IsDirectory() || !cursor_.Main().solid)) {
    errors_.Fail(plan.refusal);
    return ReportEntryDone(entry, plan.target.path);
  }
  return ExtractEntry(entry, plan);
}

bool ExtractionRun::IsTargetArchive(const std::string& outputPath) const {
  return outputPath == cursor_.Path() || IsSameFile(outputPath.c_str(), cursor_.Path().c_str());
}

// Plans the output path and tells the caller. A name that would leave the target folder, or holds
// control characters, is never written; the entry fails instead.
bool ExtractionRun::Announce(const FileEntry& entry, EntryPlan& plan) {
  const bool planned = writer_.Plan(entry.name, plan.target);
  if (!planned && plan.selected && !settings_.test) {
    plan.refusal = ERR_BAD_DATA;
    plan.target.path.clear();
  }
  if (plan.selected && !settings_.test && plan.refusal == ERR_NONE && IsTargetArchive(plan.target.path))
    return errors_.Fail(ERR_TARGET_IS_ARCHIVE);
  if (!callbacks_.OnEntryStart("\\" + entry.name, plan.target.path)) return errors_.Fail(ERR_CANCELLED);
  return true;
}

bool ExtractionRun::ExtractEntry(const FileEntry& entry, EntryPlan& plan) {
  const HeaderPlace header{cursor_.Path(), cursor_.VolumeNumber(), cursor_.Position()};
  bool forcePassword = false;
  for (;;) {
    if (!cursor_.SeekToData(entry)) return false;
    if (const Step step = DecideWrite(entry, plan); step != Step::kGoOn) return step == Step::kNextEntry;
    if (log_ != nullptr && !forcePassword) log_->entryStart = CurrentSystemTime();
    if (entry.IsDirectory()) return MakeFolder(entry, plan);
    if (const Step step = OpenOutput(entry, plan); step != Step::kGoOn) return step == Step::kNextEntry;
    if (const Step step = StartInput(entry, forcePassword); step != Step::kGoOn) return step == Step::kNextEntry;
    // Only a password that decoded the entry into a wrong CRC is asked for again; one that could not
    // be set up at all has had its prompts already.
    const bool decoded = !errors_.Failed();
    if (decoded) DecodeEntry(entry);
    if (errors_.Failed()) {
      // A broken file may be kept for inspection, but never in place of an existing one, and never
      // before the entry is tried again with another password.
      const bool keep = settings_.options->continueOnErrors && errors_.Code() != ERR_BAD_PASSWORD;
      writer_.Close(keep ? Unfinished::kKeepIfNew : Unfinished::kDiscard);
      if (decoded && errors_.Code() == ERR_BAD_PASSWORD) {
        if (!cursor_.ReturnTo(header.path, header.volumeNumber, header.position)) return false;
        errors_.Clear();
        forcePassword = true;
        continue;
      }
    }
    if (plan.refusal != ERR_NONE && !errors_.Failed()) errors_.Fail(plan.refusal);
    return FinishEntry(entry, plan);
  }
}

ExtractionRun::Step ExtractionRun::DecideWrite(const FileEntry& entry, EntryPlan& plan) {
  writing_ = plan.selected && !settings_.test && plan.refusal == ERR_NONE;
  if (!writing_) return Step::kGoOn;
  switch (writer_.Decide(entry, plan.target, callbacks_)) {
    case WriteDecision::kWrite:
      return Step::kGoOn;
    case WriteDecision::kSkip:
      writing_ = false;
      return Step::kGoOn;
    case WriteDecision::kKeepExisting:
      if (!cursor_.Main().solid) return Step::kNextEntry;
      writing_ = false;
      return Step::kGoOn;
    case WriteDecision::kCancel:
      errors_.Fail(ERR_CANCELLED);
      return Step::kStopRun;
    case WriteDecision::kFailed:
      break;
  }
  return Step::kStopRun;
}

bool ExtractionRun::MakeFolder(const FileEntry& entry, const EntryPlan& plan) {
  if (!writing_) return true;
  const BelowStatus status = writer_.CreateFolder(plan.target, entry);
  if (status == BelowStatus::kNoTarget) return StopForTarget(entry, plan.target.path);
  if (status != BelowStatus::kDone) errors_.Fail(RefusalFor(status));
  return ReportEntryDone(entry, plan.target.path);
}

// An entry whose file cannot be created fails on its own (decoded first in a solid archive) and the
// continue rules decide about the run; a target folder that cannot be used ends the run.
ExtractionRun::Step ExtractionRun::OpenOutput(const FileEntry& entry, EntryPlan& plan) {
  if (!writing_) return Step::kGoOn;
  const BelowStatus status = writer_.CreateFile(plan.target);
  if (status == BelowStatus::kDone) return Step::kGoOn;
  if (status == BelowStatus::kNoTarget) {
    StopForTarget(entry, plan.target.path);
    return Step::kStopRun;
  }
  plan.refusal = RefusalFor(status);
  writing_ = false;
  if (cursor_.Main().solid) return Step::kGoOn;
  errors_.Fail(plan.refusal);
  return ReportEntryDone(entry, plan.target.path) ? Step::kNextEntry : Step::kStopRun;
}

// Nothing can be written once the target folder is refused: the entry is reported and the run ends,
// whatever the continue rules say.
bool ExtractionRun::StopForTarget(const FileEntry& entry, const std::string& outputPath) {
  errors_.Fail(ERR_FILE_ACCESS);
  ReportEntryDone(entry, outputPath);
  return errors_.FailIfClear(ERR_FILE_ACCESS);
}

ExtractionRun::Step ExtractionRun::StartInput(const FileEntry& entry, bool& forcePassword) {
  stream_.StartEntry(entry, entry.encryption != 0 ? &decryptor_ : nullptr);
  if (entry.encryption == 0) return Step::kGoOn;
  decryptor_.SetUpEntryKey(entry, forcePassword);
  forcePassword = false;
  if (errors_.Code() != ERR_CANCELLED) return Step::kGoOn;
  writer_.Close(Unfinished::kDiscard);
  return Step::kStopRun;
}

bool ExtractionRun::ReportEntryDone(const FileEntry& entry, const std::string& outputPath) {
  AppendLogRecord(log_, kLogEntry, outputPath, errors_.Code());
  const EntryReport report{entry.name,          outputPath,       settings_.runCode,
                           entry.unpackedSize, entry.packedSize, errors_.Code()};
  if (!callbacks_.OnEntryDone(report)) errors_.Fail(ERR_CANCELLED);
  const ErrorCode code = errors_.Code();
  if (settings_.options->continueOnErrors && code != ERR_CANCELLED && code != ERR_WRITE) errors_.Clear();
  return !errors_.Failed();
}

// A complete, checked file is put in place before it is reported, so a failure to do that is
// reported with it; a part whose rest lies in a volume not followed is only kept where nothing was.
bool ExtractionRun::FinishEntry(const FileEntry& entry, const EntryPlan& plan) {
  if (writer_.IsOpen() && !errors_.Failed()) {
    if (stream_.ContinuesInNextVolume())
      writer_.Close(Unfinished::kKeepIfNew);
    else
      writer_.Finish(entry);
  }
  writer_.Close(Unfinished::kDiscard);
  return ReportEntryDone(entry, plan.target.path);
}

}  // namespace kvr
