// Entry-level filtering: x86 first and on every block, then the delta or image filter from the start
// offset on; the decoder undoes them in the opposite order.
#include "archiver/lz/entry_filters.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "archiver/lz/delta_encoder.h"
#include "archiver/lz/image_encoder.h"
#include "archiver/lz/x86_encoder.h"
#include "format/little_endian.h"

namespace kvr::lzenc {

namespace {

constexpr uint32_t kMinImagePeriod = 256;
constexpr uint32_t kMaxImagePeriod = 1u << 16;
constexpr uint32_t kImagePeriodGrowth = 8;
constexpr uint64_t kMaxFilteredEntry = 0x7FFFFFFF;

LzImageFilter WithPeriods(LzImageFilter image) {
  if (image.initialPeriod == 0) {
    const uint64_t row = 3 * uint64_t(image.width);
    image.initialPeriod = uint32_t(std::clamp<uint64_t>(row, kMinImagePeriod, kMaxImagePeriod));
  }
  if (image.maxPeriod < image.initialPeriod) image.maxPeriod = image.initialPeriod * kImagePeriodGrowth;
  return image;
}

bool ApplyX86(std::span<uint8_t> data, uint64_t firstBlock, uint64_t windowSize) {
  if (data.size() > kX86MaxEntrySize) return false;
  std::vector<uint8_t> original(data.begin(), data.end());
  X86Encoder encoder(uint32_t(data.size()));
  bool representable = true;
  ForEachOutputBlock(data.size(), firstBlock, windowSize, [&](uint64_t at, uint64_t length) {
    if (representable) representable = encoder.Apply(data.subspan(size_t(at), size_t(length)));
  });
  if (!representable) std::copy(original.begin(), original.end(), data.begin());
  return representable;
}

// The part of each block at or beyond `startOffset`, as the decoder's pending logic cuts it.
template <typename Filter>
void ForEachFilteredPart(size_t size, uint64_t firstBlock, uint64_t windowSize, uint64_t startOffset,
                         Filter filter) {
  ForEachOutputBlock(size, firstBlock, windowSize, [&](uint64_t at, uint64_t length) {
    if (at + length <= startOffset) return;
    const uint64_t skip = startOffset > at ? startOffset - at : 0;
    filter(size_t(at + skip), size_t(length - skip));
  });
}

}  // namespace

EntryFilters ApplyEntryFilters(const LzFilterChoice& choice, std::span<uint8_t> data, uint64_t firstBlock,
                               uint64_t windowSize) {
  EntryFilters filters;
  if (choice.x86 && ApplyX86(data, firstBlock, windowSize)) filters.word |= filter_flag::kX86;
  // The decoder compares its byte counts with the start offset as signed 32-bit numbers.
  if (data.size() > kMaxFilteredEntry) return filters;
  if (choice.delta) {
    filters.word |= filter_flag::kDelta;
    filters.delta = choice.delta;
    auto encoder = std::make_unique<DeltaEncoder>();
    encoder->Start(DeltaType(choice.delta->type), choice.delta->channels, 0);
    ForEachFilteredPart(data.size(), firstBlock, windowSize, choice.delta->startOffset,
                        [&](size_t at, size_t length) { encoder->Apply(data.subspan(at, length)); });
  } else if (choice.image) {
    filters.word |= filter_flag::kImage;
    filters.image = WithPeriods(*choice.image);
    ImageEncoder encoder;
    encoder.Start(filters.image->width, filters.image->initialPeriod, filters.image->maxPeriod,
                  filters.image->grow);
    std::vector<uint8_t> source;
    ForEachFilteredPart(data.size(), firstBlock, windowSize, filters.image->startOffset,
                        [&](size_t at, size_t length) {
                          source.assign(data.begin() + long(at), data.begin() + long(at + length));
                          encoder.Apply(source.data(), data.data() + at, length);
                        });
  }
  return filters;
}

void WriteFilterHeader(BitWriter& out, const EntryFilters& filters) {
  const auto put = [&out](const uint8_t* bytes, size_t size) {
    for (size_t k = 0; k < size; ++k) out.WriteByte(bytes[k]);
  };
  uint8_t word[kFilterWordSize];
  StoreLe16(word, filters.word);
  put(word, sizeof word);
  if (filters.delta) {
    uint8_t record[delta_record::kSize];
    record[delta_record::kType] = filters.delta->type;
    record[delta_record::kChannels] = filters.delta->channels;
    StoreLe32(record + delta_record::kStartOffset, filters.delta->startOffset);
    put(record, sizeof record);
  }
  if (filters.image) {
    uint8_t record[image_record::kSize];
    StoreLe32(record + image_record::kStartOffset, filters.image->startOffset);
    StoreLe32(record + image_record::kWidth, filters.image->width);
    StoreLe32(record + image_record::kInitialPeriod, filters.image->initialPeriod);
    StoreLe32(record + image_record::kMaxPeriod, filters.image->maxPeriod);
    record[image_record::kGrow] = filters.image->grow ? 1 : 0;
    put(record, sizeof record);
  }
}

uint16_t FilterEntry(const LzFilterChoice& configured, std::span<const uint8_t> data, uint64_t firstBlock,
                     uint64_t windowSize, BitWriter& out, std::vector<uint8_t>& filtered) {
  const LzFilterChoice choice = configured.automatic ? ChooseLzFilter(data) : configured;
  filtered.assign(data.begin(), data.end());
  const EntryFilters filters = ApplyEntryFilters(choice, filtered, firstBlock, windowSize);
  WriteFilterHeader(out, filters);
  return filters.word;
}

}  // namespace kvr::lzenc
