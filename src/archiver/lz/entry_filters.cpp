// Entry-level filtering: x86 first and on every block, then the delta or image filter from the start
// offset on; the decoder undoes them in the opposite order.
#include "archiver/lz/entry_filters.h"

#include <algorithm>
#include <cstring>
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
constexpr size_t kHeadBytes = size_t(1) << 20;  // what the automatic choice looks at

// Period 0 becomes three bytes per pixel times the width, clamped to 256..65536: width 640 gives
// 1920, and width 50 gives 256. A largest period below the first becomes eight times the first, so
// 15360 for 1920.
LzImageFilter WithPeriods(LzImageFilter image) {
  if (image.initialPeriod == 0) {
    const uint64_t row = 3 * uint64_t(image.width);
    image.initialPeriod = uint32_t(std::clamp<uint64_t>(row, kMinImagePeriod, kMaxImagePeriod));
  }
  if (image.maxPeriod < image.initialPeriod) image.maxPeriod = image.initialPeriod * kImagePeriodGrowth;
  return image;
}

// The filters an entry of `size` bytes gets from `choice`; x86 still to be checked operand by operand.
EntryFilters PlanFilters(const LzFilterChoice& choice, uint64_t size) {
  // x86 applies only up to kX86MaxEntrySize bytes. Delta wins over image, so at most one of the
  // two is set.
  EntryFilters filters;
  if (choice.x86 && size <= kX86MaxEntrySize) filters.word |= filter_flag::kX86;
  // The decoder compares its byte counts with the start offset as signed 32-bit numbers.
  if (size > kMaxFilteredEntry) return filters;
  if (choice.delta) {
    filters.word |= filter_flag::kDelta;
    filters.delta = choice.delta;
  } else if (choice.image) {
    filters.word |= filter_flag::kImage;
    filters.image = WithPeriods(*choice.image);
  }
  return filters;
}

}  // namespace

// The filters' state along one entry; blocks come in order.
class BlockFilters {
 public:
  // The x86 encoder is given the entry size, and the delta filter always starts with predictor 0.
  BlockFilters(const EntryFilters& filters, uint64_t size) : filters_(filters) {
    if (filters.word & filter_flag::kX86) x86_.emplace(uint32_t(size));
    if (filters.delta) {
      delta_ = std::make_unique<DeltaEncoder>();
      delta_->Start(DeltaType(filters.delta->type), filters.delta->channels, 0);
    } else if (filters.image) {
      image_.emplace();
      image_->Start(filters.image->width, filters.image->initialPeriod, filters.image->maxPeriod,
                    filters.image->grow);
    }
  }

  // The output block at entry offset `at`, in place. False when an x86 operand cannot be represented.
  bool Apply(std::span<uint8_t> block, uint64_t at) {
    // x86 runs on the whole block first; the delta or image filter then works on its output.
    if (x86_ && !x86_->Apply(block)) return false;
    const uint64_t startOffset = delta_ ? filters_.delta->startOffset : image_ ? filters_.image->startOffset : 0;
    // A block that ends at or before the start offset gets no delta or image filtering. With
    // offset 44, the block at 0 of 100 bytes is filtered from its 45th byte on, and every later
    // block whole.
    if ((!delta_ && !image_) || at + block.size() <= startOffset) return true;
    // The part of the block at or beyond the start offset, as the decoder's pending logic cuts it.
    const std::span<uint8_t> part = block.subspan(size_t(startOffset > at ? startOffset - at : 0));
    if (delta_) {
      delta_->Apply(part);
    } else {
      // ImageEncoder::Apply reads one buffer and writes another, so the part is copied and then
      // filtered from the copy back into the block.
      source_.assign(part.begin(), part.end());
      image_->Apply(source_.data(), part.data(), part.size());
    }
    return true;
  }

 private:
  EntryFilters filters_;
  std::optional<X86Encoder> x86_;
  std::unique_ptr<DeltaEncoder> delta_;
  std::optional<ImageEncoder> image_;
  std::vector<uint8_t> source_;
};

EntryFilters ApplyEntryFilters(const LzFilterChoice& choice, std::span<uint8_t> data, uint64_t firstBlock,
                               uint64_t windowSize) {
  EntryFilters filters = PlanFilters(choice, data.size());
  // A first pass with its own encoder checks the output blocks in order. Once one fails the rest
  // are skipped, and the flag is cleared before the second pass changes any byte.
  if (filters.word & filter_flag::kX86) {
    X86Encoder check(uint32_t(data.size()));
    bool fits = true;
    ForEachOutputBlock(data.size(), firstBlock, windowSize, [&](uint64_t at, uint64_t length) {
      if (fits) fits = check.Check(data.subspan(size_t(at), size_t(length)));
    });
    if (!fits) filters.word &= uint16_t(~filter_flag::kX86);
  }
  // The second pass filters the blocks in order, carrying the filters' state from each block to
  // the next.
  BlockFilters apply(filters, data.size());
  ForEachOutputBlock(data.size(), firstBlock, windowSize, [&](uint64_t at, uint64_t length) {
    apply.Apply(data.subspan(size_t(at), size_t(length)), at);
  });
  return filters;
}

// Bytes go out one at a time through WriteByte. Record fields sit at the delta_record and
// image_record offsets, and multi-byte fields are little-endian.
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

FilteredReader::FilteredReader(ByteSource& source, uint64_t size, uint64_t firstBlock, uint64_t windowSize)
    : source_(source), size_(size), firstBlock_(firstBlock), windowSize_(windowSize) {}

FilteredReader::~FilteredReader() = default;

// The automatic choice reads the entry's head and rewinds. The x86 check is another full pass
// followed by a rewind, so the source is read up to three times.
bool FilteredReader::StartFilters(const LzFilterChoice& configured, BitWriter& out) {
  LzFilterChoice choice = configured;
  if (configured.automatic && !ReadHead(choice)) return false;
  filters_ = PlanFilters(choice, size_);
  if ((filters_.word & filter_flag::kX86) != 0) {
    bool fits = false;
    if (!X86Fits(fits)) return false;
    if (!fits) filters_.word &= uint16_t(~filter_flag::kX86);
  }
  WriteFilterHeader(out, filters_);
  // x86 alone streams through X86Stream, and any other non-zero word goes through BlockFilters,
  // which runs x86 too when it is set. A zero word leaves both null, so Read passes bytes straight
  // through.
  if (filters_.word == filter_flag::kX86)
    x86Stream_ = std::make_unique<X86Stream>(source_, size_, firstBlock_, windowSize_, true);
  else if (filters_.word != 0)
    blockFilters_ = std::make_unique<BlockFilters>(filters_, size_);
  return true;
}

bool FilteredReader::ReadHead(LzFilterChoice& choice) {
  // At most 1 MiB of the head is skimmed, then the source is rewound so the entry is read again
  // from its first byte.
  std::vector<uint8_t> head(size_t(std::min<uint64_t>(size_, kHeadBytes)));
  if (!source_.Skim(head) || !source_.Rewind()) return false;
  choice = ChooseLzFilter(head);
  return true;
}

uint64_t FilteredReader::BlockLength(uint64_t at) const {
  // Cuts blocks as ForEachOutputBlock does: size 10000, firstBlock 3000 and window 4096 give
  // blocks of 3000, 4096 and 2904 bytes.
  return std::min(size_ - at, at == 0 ? firstBlock_ : windowSize_);
}

bool FilteredReader::X86Fits(bool& fits) {
  X86Stream check(source_, size_, firstBlock_, windowSize_, false);
  fits = check.ReadToEnd();
  // A failed pass whose encoder still reports fitting operands stopped on the source, which fails
  // the whole start.
  if (!fits && check.Fits()) return false;  // the source failed
  return source_.Rewind();
}

bool FilteredReader::NextBlock() {
  // Only reached with blockFilters_ set, since Read returns earlier otherwise.
  if (nextBlock_ >= size_) return false;  // asked for more than the entry holds
  block_.resize(size_t(BlockLength(nextBlock_)));
  blockRead_ = 0;
  // A false Apply means an x86 operand no longer fits, which the check pass only allows if the
  // source changed in between.
  if (!source_.Read(block_) || !blockFilters_->Apply(block_, nextBlock_)) return false;
  nextBlock_ += block_.size();
  return true;
}

bool FilteredReader::Read(std::span<uint8_t> into) {
  if (x86Stream_) return x86Stream_->Read(into);
  if (!blockFilters_) return source_.Read(into);
  while (!into.empty()) {
    // The next block is read only once the current one is fully handed out, and asking past the
    // entry's end fails.
    if (blockRead_ == block_.size() && !NextBlock()) return false;
    const size_t count = std::min(into.size(), block_.size() - blockRead_);
    std::memcpy(into.data(), block_.data() + blockRead_, count);
    blockRead_ += count;
    into = into.subspan(count);
  }
  return true;
}

}  // namespace kvr::lzenc
