// The encoder of methods 1 to 4: LZ77 over the entry's dictionary, coded in Huffman blocks with
// modelled blocks where raw bytes code better, behind optional x86 / delta / image filters. The
// method number is the effort level (1 fast greedy matching, 2-3 lazy matching over deeper chains, 4
// optimal parsing priced block by block).
//
// Use: one encoder per archive, registered for methods 1 to 4 at once (RegisterHuffmanLzEncoder), so
// that a solid archive continues from the window the previous entry left, whatever its level. Filters
// are only sent for entries whose EntryWriteOptions::filterHeader is non-zero; SetFilter changes the
// choice for the entries that follow.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "archiver/archive_writer.h"
#include "archiver/lz/filter_choice.h"
#include "archiver/writer_hooks.h"

namespace kvr {

// What the last entry was packed into; for tests and tools.
struct HuffmanLzStats {
  uint16_t filterWord = 0;  // 0 without a filter header; without 0x2 when the x86 filter was left off
  uint64_t huffmanBlocks = 0;
  uint64_t modelledBlocks = 0;
  uint64_t modelledBytes = 0;
};

struct HuffmanLzOptions {
  unsigned level = 0;       // 1..4; 0: the entry's method number
  LzFilterChoice filter{};  // for entries with a filter header
};

class HuffmanLzEncoder : public MethodEncoder {
 public:
  explicit HuffmanLzEncoder(const HuffmanLzOptions& options = {});
  ~HuffmanLzEncoder() override;
  HuffmanLzEncoder(const HuffmanLzEncoder&) = delete;
  HuffmanLzEncoder& operator=(const HuffmanLzEncoder&) = delete;

  void SetFilter(const LzFilterChoice& filter);
  void SetLevel(unsigned level);  // 0: the entry's method number

  // Methods 1..4 only (ERR_UNKNOWN_METHOD otherwise). A solid entry must keep the dictionary size of
  // the entry before it (ERR_BAD_PARAMETER otherwise, as the decoder could not follow).
  ErrorCode EncodeStream(const EncodeRequest& request, ByteSource& input, ByteSink& output) override;
  std::unique_ptr<MethodEncoder> Fresh() const override;

  const HuffmanLzStats& LastEntryStats() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

std::unique_ptr<HuffmanLzEncoder> CreateHuffmanLzEncoder(const HuffmanLzOptions& options = {});

// Registers `encoder` for methods 1 to 4; the writer does not own it.
void RegisterHuffmanLzEncoder(ArchiveWriter& writer, HuffmanLzEncoder& encoder);

}  // namespace kvr
