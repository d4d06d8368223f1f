// The packing steps that `a` and `sfx` share: method check, writer options, the walk's report and the
// entry loop.
#include "kvr/source_packing.h"

#include <iostream>
#include <thread>

#include "archiver/multimedia/wave_layout.h"
#include "format/methods.h"

#include "kvr/command_line.h"
#include "kvr/display_text.h"
#include "kvr/exit_status.h"
#include "kvr/interrupt.h"
#include "util/exit_code.h"

namespace kvr::tool {
namespace {

// ReportScan prints at most this many refusals and then counts the rest: with 25 refusals, 20
// lines are printed, followed by "... and 5 more".
constexpr size_t kListedRefusals = 20;  // a deep tree may refuse thousands; the first ones tell why
// The audio encoder is created and registered under this method number for every archive, whatever
// method was asked for.
constexpr int kAudioMethod = Method5Encoder::kMethod;
constexpr uint64_t kMebibyte = uint64_t(1) << 20;
constexpr uint8_t kLargestRangeLzDictionaryCode = kMaxDictionaryCode;  // 1 GiB: the largest the format can name

// Files go to the pool with their per-item options. A folder's metadata is read from disk here,
// and a folder whose metadata cannot be read goes to AddUnreadable instead of AddDirectory.
ErrorCode AddItem(PackingPool& pool, const SourceItem& item, const EntryWriteOptions& options) {
  if (!item.isFolder) return pool.AddFile(item.path, item.name, options);
  EntryMetadata info;
  if (!ReadEntryMetadata(item.path.c_str(), info)) return pool.AddUnreadable();
  return pool.AddDirectory(item.name, info);
}

// 0 means one thread per hardware thread. hardware_concurrency may report 0 when the count is
// unknown, so that case falls back to a single thread.
unsigned ThreadsFor(unsigned asked) {
  if (asked != 0) return asked;
  const unsigned hardware = std::thread::hardware_concurrency();
  return hardware == 0 ? 1 : hardware;
}

// An option the chosen method would not use is a mistake the user should hear about.
void RefuseUnused(bool given, bool used, const char* option, const char* usedBy, int method) {
  // Throws only for an option the user actually gave. Options left at their defaults never count
  // against a method.
  if (given && !used)
    throw UsageError(std::string(option) + " does not apply to method " + std::to_string(method) + " (only to " +
                     usedBy + ")");
}

// Dictionary and filter belong to the Huffman LZ range and range LZ, level only to range LZ, and
// order and memory only to PPM. For example, --order with method 4 throws "--order does not apply
// to method 4 (only to method 6)".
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

// Tries every code from 0 up to the method's largest and returns the first whose DictionaryBytes
// equals the parsed size. Text that does not parse skips the loop and reaches the throw.
uint8_t ParseDictionary(const std::string& text, int method) {
  const bool range = method == method::kRangeLz;
  const uint8_t largest = range ? kLargestRangeLzDictionaryCode : kLargestLzDictionaryCode;
  const std::optional<uint64_t> bytes = ParseVolumeSize(text);
  for (uint8_t code = 0; bytes && code <= largest; ++code)
    if (*bytes == DictionaryBytes(code)) return code;
  throw UsageError("dictionary \"" + text + "\" is not a power of two from 32k to " + (range ? "1g" : "8m"));
}

// "64m" gives 64. "1536k" is refused because it is not a whole number of MiB, and sizes outside
// the PPM limits are refused the same way.
uint32_t ParseModelMemory(const std::string& text) {
  const std::optional<uint64_t> bytes = ParseVolumeSize(text);
  if (bytes && *bytes % kMebibyte == 0 && *bytes / kMebibyte >= PpmEncoderOptions::kMinMemoryMegabytes &&
      *bytes / kMebibyte <= PpmEncoderOptions::kMaxMemoryMegabytes)
    return uint32_t(*bytes / kMebibyte);
  throw UsageError("model memory \"" + text + "\" is not a whole number of MiB from 1m to 1023m");
}

// The thread count and method range are checked before any encoder is built. This constructor
// throws UsageError for a method outside 0 to 7, an option the method would not use, or a bad
// order, memory, dictionary or filter.
PackingSetup::PackingSetup(const PackingRequest& request) {
  threads_ = ThreadsFor(request.threads);
  if (request.method < 0 || request.method > method::kRangeLz)
    throw UsageError("method " + std::to_string(request.method) + " is not available; methods 0 to 7 are");
  CheckOptionsApply(request);
  audioOptions_.method = kAudioMethod;
  audioEncoder_ = std::make_unique<Method5Encoder>();
  // Returning here leaves entryOptions_.method at its default, so only PCM WAVE files get the
  // audio method.
  if (request.method == kAudioMethod) {
    audioForWave_ = true;
    return;  // other files are stored
  }
  entryOptions_.method = uint8_t(request.method);
  // The stored method needs no encoder and no dictionary or filter.
  if (request.method == method::kStored) return;
  if (request.method == method::kPpm) {
    // The order is checked here, and the memory text is parsed while the encoder is built, which
    // may also throw.
    if (request.order < PpmEncoderOptions::kMinOrder || request.order > PpmEncoderOptions::kMaxOrder)
      throw UsageError("order " + std::to_string(request.order) + " is not from 2 to 64");
    ppmEncoder_ = std::make_unique<Method6Encoder>(PpmEncoderOptions{request.order, ParseModelMemory(request.memory)});
    return;
  }
  entryOptions_.dictionaryCode = ParseDictionary(request.dictionary, request.method);
  std::string error;
  const std::optional<LzFilterChoice> filter = ParseLzFilterChoice(request.filter, &error);
  if (!filter) throw UsageError("filter \"" + request.filter + "\": " + error);
  // filterHeader stays 0 only when no filter at all was chosen, neither automatic nor any explicit
  // one.
  const bool none = !filter->automatic && !filter->x86 && !filter->delta && !filter->image;
  entryOptions_.filterHeader = none ? 0 : 1;
  // An automatic filter also sends PCM WAVE files to the audio method.
  audioForWave_ = filter->automatic;
  if (request.method == method::kRangeLz) {
    rangeEncoder_ = std::make_unique<RangeLzEncoder>(RangeLzOptions{unsigned(request.level), *filter});
    return;
  }
  // The methods still left here are the Huffman LZ range; the encoder is shared by all entries of
  // the archive.
  encoder_ = CreateHuffmanLzEncoder(HuffmanLzOptions{0, *filter});
}

// Registers only the encoders the constructor created, plus the audio encoder, which always
// exists.
void PackingSetup::Attach(ArchiveWriter& writer) {
  if (encoder_) RegisterHuffmanLzEncoder(writer, *encoder_);
  writer.RegisterEncoder(kAudioMethod, audioEncoder_.get());
  if (ppmEncoder_) RegisterMethod6Encoder(writer, *ppmEncoder_);
  if (rangeEncoder_) writer.RegisterEncoder(RangeLzEncoder::kMethod, rangeEncoder_.get());
}

const EntryWriteOptions& PackingSetup::OptionsFor(const SourceItem& item) const {
  // The file itself is examined only when WAVE detection is on. Folders never get the audio
  // options.
  const bool audio = audioForWave_ && !item.isFolder && audio::IsPcmWaveFile(item.path.c_str());
  return audio ? audioOptions_ : entryOptions_;
}

WriterOptions PackingOptions(bool solid, bool hasComment, const std::string& comment) {
  WriterOptions options;
  options.solid = solid;
  options.fileTimes = true;
  options.permissions = true;
  options.storeIncompressible = true;
  // The writer polls Interrupted through this pointer to stop on an interrupt.
  options.cancelled = &Interrupted;
  if (hasComment) options.comment = CommentText{comment};
  return options;
}

SourceOptions WalkOptions(const PackingRequest& request, std::vector<std::string> archiveFiles) {
  return SourceOptions{std::move(archiveFiles), request.excludes, request.followLinks};
}

// Refusals outrank the scan error: when refusals exist, the usage status is returned and the error
// is not printed. Notes and warnings alone return 0.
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
  // Folders add nothing, since their size stays 0.
  for (const SourceItem& item : items) total += item.size;
  return total;
}

PackOutcome PackSources(ArchiveWriter& writer, const std::vector<SourceItem>& items, const PackingSetup& packing,
                        bool verbose, PackingProgress& progress) {
  PackOutcome outcome;
  // The pool calls this once for each placed entry, with its index into `items`.
  const auto placed = [&](size_t index, ErrorCode code, const std::string& inputError) {
    const SourceItem& item = items[index];
    if (verbose) {
      progress.Clear();
      std::cout << "adding " << Printable(item.name) << (item.isFolder ? "/" : "") << std::endl;
    }
    // Only a read failure of the source itself is counted. When the writer has failed too, the
    // failure is left to `failed`.
    if (code != ERR_FILE_ACCESS || writer.Error() != ERR_NONE) return;
    // The writer is still usable: only this source could not be read.
    std::string reason = Printable(inputError);
    // Folders, and files without an input message, get a generic text naming the path on disk.
    if (item.isFolder || reason.empty()) reason = "cannot read '" + Printable(item.path) + "'";
    progress.Clear();
    std::cerr << "kvr: warning: " << reason << " (left out)\n";
    ++outcome.unreadable;
  };
  const auto failed = [&] { return PackOutcome{writer.Error(), Printable(writer.ErrorText()), outcome.unreadable}; };
  PackingPool pool(writer, packing.Threads(), placed);
  for (const SourceItem& item : items) {
    // The interrupt is checked before each item is queued.
    if (Interrupted()) return {ERR_CANCELLED, "cancelled", outcome.unreadable};
    if (AddItem(pool, item, packing.OptionsFor(item)) != ERR_NONE) return failed();
  }
  if (pool.Finish() != ERR_NONE) return failed();
  // Finish may have completed while the interrupt arrived, so the flag is checked once more before
  // the progress line is finished.
  if (Interrupted()) return {ERR_CANCELLED, "cancelled", outcome.unreadable};  // came with the last entry
  progress.Finish();
  return outcome;
}

int FinishedStatus(const SourceScan& scan, const PackOutcome& outcome) {
  // Scan warnings and unread entries are added together: 2 warnings and 1 unread file report 3 and
  // return kExitWarnings.
  if (!scan.warnings.empty() || outcome.unreadable != 0) {
    std::cerr << "kvr: warning: " << scan.warnings.size() + outcome.unreadable
              << " file(s) or folder(s) could not be read and are missing from the archive\n";
    return kExitWarnings;
  }
  return 0;
}

}  // namespace kvr::tool
