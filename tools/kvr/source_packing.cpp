// The packing steps that `a` and `sfx` share: method check, writer options, the walk's report and the
// entry loop.
#include "kvr/source_packing.h"

#include <iostream>

#include "archiver/multimedia/wave_layout.h"
#include "format/methods.h"

#include "kvr/command_line.h"
#include "kvr/display_text.h"
#include "kvr/exit_status.h"
#include "kvr/interrupt.h"
#include "util/exit_code.h"

namespace kvr::tool {
namespace {

constexpr size_t kListedRefusals = 20;  // a deep tree may refuse thousands; the first ones tell why
constexpr int kAudioMethod = Method5Encoder::kMethod;
constexpr uint64_t kMebibyte = uint64_t(1) << 20;
constexpr uint8_t kLargestRangeLzDictionaryCode = kMaxDictionaryCode;  // 1 GiB: the largest the format can name

ErrorCode AddItem(ArchiveWriter& writer, const SourceItem& item, const EntryWriteOptions& options) {
  if (!item.isFolder) return writer.AddFile(item.path, item.name, options);
  EntryMetadata info;
  if (!ReadEntryMetadata(item.path.c_str(), info)) return ERR_FILE_ACCESS;
  return writer.AddDirectory(item.name, info);
}

// An option the chosen method would not use is a mistake the user should hear about.
void RefuseUnused(bool given, bool used, const char* option, const char* usedBy, int method) {
  if (given && !used)
    throw UsageError(std::string(option) + " does not apply to method " + std::to_string(method) + " (only to " +
                     usedBy + ")");
}

void CheckOptionsApply(const PackingRequest& request) {
  const int m = request.method;
  const bool lz = m >= method::kFirstHuffmanLz && m <= method::kLastHuffmanLz;
  RefuseUnused(request.dictionaryGiven, lz || m == method::kRangeLz, "--dict", "methods 1-4 and 7", m);
  RefuseUnused(request.filterGiven, lz || m == method::kRangeLz, "--filter", "methods 1-4 and 7", m);
  RefuseUnused(request.levelGiven, m == method::kRangeLz, "--level", "method 7", m);
  RefuseUnused(request.orderGiven, m == method::kPpm, "--order", "method 6", m);
  RefuseUnused(request.memoryGiven, m == method::kPpm, "--mem", "method 6", m);
}

}  // namespace

uint8_t ParseDictionary(const std::string& text, int method) {
  const bool range = method == method::kRangeLz;
  const uint8_t largest = range ? kLargestRangeLzDictionaryCode : kLargestLzDictionaryCode;
  const std::optional<uint64_t> bytes = ParseVolumeSize(text);
  for (uint8_t code = 0; bytes && code <= largest; ++code)
    if (*bytes == DictionaryBytes(code)) return code;
  throw UsageError("dictionary \"" + text + "\" is not a power of two from 32k to " + (range ? "1g" : "8m"));
}

uint32_t ParseModelMemory(const std::string& text) {
  const std::optional<uint64_t> bytes = ParseVolumeSize(text);
  if (bytes && *bytes % kMebibyte == 0 && *bytes / kMebibyte >= PpmEncoderOptions::kMinMemoryMegabytes &&
      *bytes / kMebibyte <= PpmEncoderOptions::kMaxMemoryMegabytes)
    return uint32_t(*bytes / kMebibyte);
  throw UsageError("model memory \"" + text + "\" is not a whole number of MiB from 1m to 1023m");
}

PackingSetup::PackingSetup(const PackingRequest& request) {
  if (request.method < 0 || request.method > method::kRangeLz)
    throw UsageError("method " + std::to_string(request.method) + " is not available; methods 0 to 7 are");
  CheckOptionsApply(request);
  audioOptions_.method = kAudioMethod;
  audioEncoder_ = std::make_unique<Method5Encoder>();
  if (request.method == kAudioMethod) {
    audioForWave_ = true;
    return;  // other files are stored
  }
  entryOptions_.method = uint8_t(request.method);
  if (request.method == method::kStored) return;
  if (request.method == method::kPpm) {
    if (request.order < PpmEncoderOptions::kMinOrder || request.order > PpmEncoderOptions::kMaxOrder)
      throw UsageError("order " + std::to_string(request.order) + " is not from 2 to 64");
    ppmEncoder_ = std::make_unique<Method6Encoder>(PpmEncoderOptions{request.order, ParseModelMemory(request.memory)});
    return;
  }
  entryOptions_.dictionaryCode = ParseDictionary(request.dictionary, request.method);
  std::string error;
  const std::optional<LzFilterChoice> filter = ParseLzFilterChoice(request.filter, &error);
  if (!filter) throw UsageError("filter \"" + request.filter + "\": " + error);
  const bool none = !filter->automatic && !filter->x86 && !filter->delta && !filter->image;
  entryOptions_.filterHeader = none ? 0 : 1;
  audioForWave_ = filter->automatic;
  if (request.method == method::kRangeLz) {
    rangeEncoder_ = std::make_unique<RangeLzEncoder>(RangeLzOptions{unsigned(request.level), *filter});
    return;
  }
  encoder_ = CreateHuffmanLzEncoder(HuffmanLzOptions{0, *filter});
}

void PackingSetup::Attach(ArchiveWriter& writer) {
  if (encoder_) RegisterHuffmanLzEncoder(writer, *encoder_);
  writer.RegisterEncoder(kAudioMethod, audioEncoder_.get());
  if (ppmEncoder_) RegisterMethod6Encoder(writer, *ppmEncoder_);
  if (rangeEncoder_) writer.RegisterEncoder(RangeLzEncoder::kMethod, rangeEncoder_.get());
}

const EntryWriteOptions& PackingSetup::OptionsFor(const SourceItem& item) const {
  const bool audio = audioForWave_ && !item.isFolder && audio::IsPcmWaveFile(item.path.c_str());
  return audio ? audioOptions_ : entryOptions_;
}

WriterOptions PackingOptions(bool solid, bool hasComment, const std::string& comment) {
  WriterOptions options;
  options.solid = solid;
  options.fileTimes = true;
  options.permissions = true;
  options.storeIncompressible = true;
  if (hasComment) options.comment = CommentText{comment};
  return options;
}

SourceOptions WalkOptions(const PackingRequest& request, std::vector<std::string> archiveFiles) {
  return SourceOptions{std::move(archiveFiles), request.excludes, request.followLinks};
}

int ReportScan(const SourceScan& scan) {
  for (const std::string& note : scan.notes) std::cerr << "kvr: note: " << note << "\n";
  for (const std::string& warning : scan.warnings) std::cerr << "kvr: warning: " << warning << "\n";
  for (size_t i = 0; i < scan.refusals.size() && i < kListedRefusals; ++i)
    std::cerr << "kvr: " << scan.refusals[i] << "\n";
  if (scan.refusals.size() > kListedRefusals)
    std::cerr << "kvr: ... and " << scan.refusals.size() - kListedRefusals << " more\n";
  if (!scan.refusals.empty()) {
    std::cerr << "kvr: nothing written: the archive could not hold these names as they are (leave them out with "
                 "-x PATTERN, or rename them)\n";
    return kExitUsage;
  }
  if (scan.error.empty()) return 0;
  std::cerr << "kvr: " << scan.error << "\n";
  return ExitCodeFor(ERR_FILE_ACCESS);
}

uint64_t TotalSize(const std::vector<SourceItem>& items) {
  uint64_t total = 0;
  for (const SourceItem& item : items) total += item.size;
  return total;
}

PackOutcome PackSources(ArchiveWriter& writer, const std::vector<SourceItem>& items, const PackingSetup& packing,
                        bool verbose, PackingProgress& progress) {
  PackOutcome outcome;
  for (const SourceItem& item : items) {
    if (Interrupted()) return {ERR_CANCELLED, "cancelled", outcome.unreadable};
    if (verbose) {
      progress.Clear();
      std::cout << "adding " << Printable(item.name) << (item.isFolder ? "/" : "") << std::endl;
    }
    const ErrorCode code = AddItem(writer, item, packing.OptionsFor(item));
    if (code == ERR_NONE) continue;
    if (writer.Error() != ERR_NONE) return {writer.Error(), Printable(writer.ErrorText()), outcome.unreadable};
    // The writer is still usable: only this source could not be read.
    std::string reason = Printable(writer.InputErrorText());
    if (item.isFolder || reason.empty()) reason = "cannot read '" + Printable(item.path) + "'";
    progress.Clear();
    std::cerr << "kvr: warning: " << reason << " (left out)\n";
    ++outcome.unreadable;
  }
  progress.Finish();
  return outcome;
}

int FinishedStatus(const SourceScan& scan, const PackOutcome& outcome) {
  if (!scan.warnings.empty() || outcome.unreadable != 0) {
    std::cerr << "kvr: warning: " << scan.warnings.size() + outcome.unreadable
              << " file(s) or folder(s) could not be read and are missing from the archive\n";
    return kExitWarnings;
  }
  return 0;
}

}  // namespace kvr::tool
