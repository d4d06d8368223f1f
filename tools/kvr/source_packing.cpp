// The packing steps that `a` and `sfx` share: method check, writer options, the walk's report and the
// entry loop.
#include "kvr/source_packing.h"

#include <iostream>

#include "kvr/command_line.h"
#include "kvr/display_text.h"
#include "kvr/exit_status.h"
#include "kvr/interrupt.h"

namespace kvr::tool {
namespace {

constexpr int kHighestMethod = 4;
constexpr int kRangeLzMethod = 7;
constexpr uint8_t kLargestLzDictionaryCode = 8;        // 8 MiB: the largest window of methods 1-4
constexpr uint8_t kLargestRangeLzDictionaryCode = 15;  // 1 GiB: the largest the format can name

ErrorCode AddItem(ArchiveWriter& writer, const SourceItem& item, const EntryWriteOptions& options) {
  if (!item.isFolder) return writer.AddFile(item.path, item.name, options);
  EntryMetadata info;
  if (!ReadEntryMetadata(item.path.c_str(), info)) return ERR_FILE_ACCESS;
  return writer.AddDirectory(item.name, info);
}

}  // namespace

uint8_t ParseDictionary(const std::string& text, int method) {
  const bool range = method == kRangeLzMethod;
  const uint8_t largest = range ? kLargestRangeLzDictionaryCode : kLargestLzDictionaryCode;
  const std::optional<uint64_t> bytes = ParseVolumeSize(text);
  for (uint8_t code = 0; bytes && code <= largest; ++code)
    if (*bytes == (uint64_t(32) << 10) << code) return code;
  throw UsageError("dictionary \"" + text + "\" is not a power of two from 32k to " + (range ? "1g" : "8m"));
}

PackingSetup::PackingSetup(const PackingRequest& request) {
  if (request.method < 0 || (request.method > kHighestMethod && request.method != kRangeLzMethod))
    throw UsageError("method " + std::to_string(request.method) + " is not available; methods 0 to 4 and 7 are");
  entryOptions_.method = uint8_t(request.method);
  if (request.method == 0) return;
  entryOptions_.dictionaryCode = ParseDictionary(request.dictionary, request.method);
  std::string error;
  const std::optional<LzFilterChoice> filter = ParseLzFilterChoice(request.filter, &error);
  if (!filter) throw UsageError("filter \"" + request.filter + "\": " + error);
  const bool none = !filter->automatic && !filter->x86 && !filter->delta && !filter->image;
  entryOptions_.filterHeader = none ? 0 : 1;
  if (request.method == kRangeLzMethod) {
    rangeEncoder_ = std::make_unique<RangeLzEncoder>(RangeLzOptions{unsigned(request.level), *filter});
    return;
  }
  encoder_ = CreateHuffmanLzEncoder(HuffmanLzOptions{0, *filter});
}

void PackingSetup::Attach(ArchiveWriter& writer) {
  if (encoder_) RegisterHuffmanLzEncoder(writer, *encoder_);
  if (rangeEncoder_) writer.RegisterEncoder(RangeLzEncoder::kMethod, rangeEncoder_.get());
}

WriterOptions PackingOptions(bool solid, bool hasComment, const std::string& comment) {
  WriterOptions options;
  options.solid = solid;
  options.fileTimes = true;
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

ErrorCode PackSources(ArchiveWriter& writer, const std::vector<SourceItem>& items, const EntryWriteOptions& options,
                      bool verbose, std::string& message) {
  for (const SourceItem& item : items) {
    if (Interrupted()) {
      message = "cancelled";
      return ERR_CANCELLED;
    }
    if (verbose) std::cout << "adding " << Printable(item.name) << (item.isFolder ? "/" : "") << "\n";
    const ErrorCode code = AddItem(writer, item, options);
    if (code != ERR_NONE) {
      message = Printable(writer.Error() != ERR_NONE ? writer.ErrorText() : "cannot read " + item.path);
      return code;
    }
  }
  return ERR_NONE;
}

}  // namespace kvr::tool
