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

namespace kvr::tool {
namespace {

constexpr int kAudioMethod = Method5Encoder::kMethod;
constexpr uint64_t kMebibyte = uint64_t(1) << 20;
constexpr uint8_t kLargestRangeLzDictionaryCode = kMaxDictionaryCode;  // 1 GiB: the largest the format can name

ErrorCode AddItem(ArchiveWriter& writer, const SourceItem& item, const EntryWriteOptions& options) {
  if (!item.isFolder) return writer.AddFile(item.path, item.name, options);
  EntryMetadata info;
  if (!ReadEntryMetadata(item.path.c_str(), info)) return ERR_FILE_ACCESS;
  return writer.AddDirectory(item.name, info);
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

bool ReportScan(const SourceScan& scan) {
  for (const std::string& warning : scan.warnings) std::cerr << "kvr: warning: " << warning << "\n";
  if (scan.error.empty()) return true;
  std::cerr << "kvr: " << scan.error << "\n";
  return false;
}

ErrorCode PackSources(ArchiveWriter& writer, const std::vector<SourceItem>& items, const PackingSetup& packing,
                      bool verbose, std::string& message) {
  for (const SourceItem& item : items) {
    if (Interrupted()) {
      message = "cancelled";
      return ERR_CANCELLED;
    }
    if (verbose) std::cout << "adding " << Printable(item.name) << (item.isFolder ? "/" : "") << "\n";
    const ErrorCode code = AddItem(writer, item, packing.OptionsFor(item));
    if (code != ERR_NONE) {
      message = Printable(writer.Error() != ERR_NONE ? writer.ErrorText() : writer.InputErrorText());
      if (message.empty()) message = "cannot read '" + Printable(item.path) + "'";
      return code;
    }
  }
  return ERR_NONE;
}

}  // namespace kvr::tool
