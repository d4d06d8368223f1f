// E8 operand translation, scanned exactly as the decoder scans: blocks under 256 bytes are skipped,
// the last seven bytes of a block are never looked at, and an operand is skipped once visited.
#include "archiver/lz/x86_encoder.h"

#include <algorithm>
#include <cstring>

#include "format/little_endian.h"

namespace kvr::lzenc {

namespace {

constexpr uint8_t kCallOpcode = 0xE8;
constexpr size_t kMinBlock = 256;
constexpr size_t kUnscannedTail = 7;
constexpr size_t kOperandBytes = 4;

}  // namespace

uint32_t X86Decode(uint32_t value, uint32_t position, uint32_t bound) {
  const int64_t v = int32_t(value);
  const int64_t size = int32_t(bound);
  const int64_t p = position;
  if (value == 0x80000000u || value == 0x7FFFFFFFu) return value;
  if (0 < v && v < size) return uint32_t(v - p);
  if (0 < -v && -v < p) return uint32_t(v + int64_t(bound));
  return value;
}

std::optional<uint32_t> X86Encode(uint32_t value, uint32_t position, uint32_t bound) {
  const uint32_t candidates[3] = {value + position, value - bound, value};
  for (uint32_t candidate : candidates)
    if (X86Decode(candidate, position, bound) == value) return candidate;
  return std::nullopt;
}

// The operand bytes are skipped once visited, so where the scan goes depends only on the original
// bytes: checking without storing walks the same positions.
size_t ScanX86Block(std::span<uint8_t> held, size_t heldStart, uint64_t blockStart, size_t length, size_t from,
                    uint32_t bound, bool store, bool& ok) {
  if (length < kMinBlock || from + kUnscannedTail >= length) return length;
  const size_t scanned = length - kUnscannedTail;
  const size_t available = heldStart + held.size();
  const size_t stop = std::min(scanned, available);
  uint8_t* const bytes = held.data();  // bytes[i - heldStart] is block offset i
  size_t i = from;
  while (i < stop) {
    const void* call = std::memchr(bytes + (i - heldStart), kCallOpcode, stop - i);
    if (call == nullptr) {
      i = stop;
      break;
    }
    i = heldStart + size_t(static_cast<const uint8_t*>(call) - bytes);
    if (i + 1 + kOperandBytes > available) return i;
    uint8_t* const operand = bytes + (i + 1 - heldStart);
    const std::optional<uint32_t> stored = X86Encode(LoadLe32(operand), uint32_t(blockStart + i), bound);
    if (!stored) {
      ok = false;
      return i;
    }
    if (store) StoreLe32(operand, *stored);
    i += 1 + kOperandBytes;
  }
  return i >= scanned ? length : i;
}

bool X86Encoder::Scan(uint8_t* block, size_t length, bool store) {
  const uint32_t base = position_;
  position_ += uint32_t(length);
  bool ok = true;
  ScanX86Block({block, length}, 0, base, length, 0, bound_, store, ok);
  return ok;
}

}  // namespace kvr::lzenc
