// Decoder of methods 1 to 4: LZ77 over a dictionary-sized window, symbols in blocks of canonical Huffman
// codes, pushed repeat distances, optional second main table and low distance bits, and modelled blocks.
// One object serves every entry of a run so that solid entries continue the window.
#pragma once

#include <cstdint>

#include "codec/bit_input.h"
#include "codec/decoder.h"
#include "format/distance_slots.h"
#include "codec/lz/huffman_table.h"
#include "codec/modelled_block.h"
#include "codec/output_path.h"
#include "codec/output_window.h"
#include "codec/post_filters.h"
#include "codec/progress_meter.h"

namespace kvr {

class HuffmanLzDecoder final : public EntryDecoder {
 public:
  explicit HuffmanLzDecoder(DecoderHost& host);
  void DecodeEntry(const DecodeParameters& parameters) override;

 private:
  // The steps of an entry return a status; DecodeEntry() stores it in the host.
  ErrorCode AllocateParts();
  ErrorCode StartEntry(const DecodeParameters& parameters);
  ErrorCode DecodeSymbols();
  // Reads the next block header; a modelled block (`modelled` set) is decoded at once.
  ErrorCode ReadBlockHeader(int64_t& remaining, bool& modelled);
  ErrorCode DecodeModelledBlock(int64_t& remaining);
  bool ReadHuffmanTables();
  // Decodes symbols for as long as none of them can meet a refill, the window's end, the entry's
  // end, a progress report or a block header; returns 0 when it decoded none, 1 when it did, -1 on
  // invalid data.
  int64_t DecodeFast(int64_t& remaining);
  // Decodes and carries out one symbol; returns the bytes it produced, or -1 on invalid data.
  // `Bits` is BitInput or BitCursor, `Out` OutputWindow or the fast loop's view of it.
  template <typename Bits, typename Out>
  int64_t DecodeSymbol(Bits& in, Out& out);
  // The part of DecodeSymbol() after a main code symbol of 256 or more.
  template <typename Bits, typename Out>
  int64_t CarryOut(uint32_t symbol, Bits& in, Out& out);
  template <typename Out>
  int64_t Match(Out& out, uint32_t length, uint32_t distance);
  template <typename Bits>
  uint32_t ReadSlotDistance(Bits& in);
  template <typename Bits>
  uint32_t ReadRepeatLength(Bits& in, uint32_t distance);

  DecoderHost& host_;
  BitInput input_;
  PostFilters filters_;
  OutputPath path_;
  OutputWindow window_;
  ModelledBlockDecoder modelled_;
  HuffmanTable preTable_;
  HuffmanTable mainA_;
  HuffmanTable mainB_;
  HuffmanTable repeatLength_;
  HuffmanTable distanceSlot_;
  HuffmanTable lowDistance_;
  ProgressMeter progress_;
  bool allocated_ = false;
  bool used_ = false;

  const lz::DistanceSlots* slots_ = nullptr;
  uint32_t repeats_[4] = {};
  uint32_t lastRepLength_ = 0;
  uint32_t lastRepDistance_ = 0;
  uint32_t lastDistance_ = 0;  // 0: no match yet in this entry
  uint64_t symbolsLeft_ = 0;   // 0: a block header comes next
  // Current Huffman block.
  bool lowBits_ = false;
  bool twoMain_ = false;
  uint32_t threshold_ = 0;
  uint32_t previousSymbol_ = 0;
};

}  // namespace kvr
