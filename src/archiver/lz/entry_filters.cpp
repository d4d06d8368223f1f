// Entry-level filtering: x86 first and on every block, then the delta or image filter from the start
// offset on; the decoder undoes them in the opposite order.
#include "archiver/lz/entry_filters.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "archiver/lz/delta_encoder.h"
#include "archiver/lz/image_encoder.h"
#include "archiver/lz/x86_encoder.h"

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
  if (choice.x86 && ApplyX86(data, firstBlock, windowSize)) filters.word |= kFilterWordX86;
  // The decoder compares its byte counts with the start offset as signed 32-bit numbers.
  if (data.size() > kMaxFilteredEntry) return filters;
  if (choice.delta) {
    filters.word |= kFilterWordDelta;
    filters.delta = choice.delta;
    auto encoder = std::make_unique<DeltaEncoder>();
    encoder->Start(DeltaType(choice.delta->type), choice.delta->channels, 0);
    ForEachFilteredPart(data.size(), firstBlock, windowSize, choice.delta->startOffset,
                        [&](size_t at, size_t length) { encoder->Apply(data.subspan(at, length)); });
  } else if (choice.image) {
    filters.word |= kFilterWordImage;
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
  const auto put32 = [&out](uint32_t value) {
    for (int k = 0; k < 4; ++k) out.WriteByte(uint8_t(value >> (8 * k)));
  };
  out.WriteByte(uint8_t(filters.word));
  out.WriteByte(uint8_t(filters.word >> 8));
  if (filters.delta) {
    out.WriteByte(filters.delta->type);
    out.WriteByte(filters.delta->channels);
    put32(filters.delta->startOffset);
  }
  if (filters.image) {
    put32(filters.image->startOffset);
    put32(filters.image->width);
    put32(filters.image->initialPeriod);
    put32(filters.image->maxPeriod);
    out.WriteByte(filters.image->grow ? 1 : 0);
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
