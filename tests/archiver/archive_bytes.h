// Test-side view of written archives: a CRC written independently of the library's table-driven
// one, little-endian readers, and a block walker that checks every header CRC it meets.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace kvr::test {

using Bytes = std::vector<uint8_t>;

// Bit-at-a-time reflected CRC-32 register (no table, no final complement).
inline uint32_t BitwiseCrc(uint32_t crc, const uint8_t* data, size_t size) {
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ ((crc & 1) ? 0xEDB88320u : 0u);
  }
  return crc;
}

inline uint16_t HeaderCrc(const Bytes& block) {
  return uint16_t(BitwiseCrc(0xFFFFFFFFu, block.data() + 2, block.size() - 2));
}

inline uint32_t Get16(const Bytes& b, size_t at) { return b[at] | (b[at + 1] << 8); }
inline uint32_t Get32(const Bytes& b, size_t at) { return Get16(b, at) | (Get16(b, at + 2) << 16); }
inline uint64_t Get64(const Bytes& b, size_t at) { return Get32(b, at) | (uint64_t(Get32(b, at + 4)) << 32); }

inline Bytes ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One block as found in a file: its (decrypted) header bytes and the data behind it.
struct FoundBlock {
  Bytes header;
  Bytes data;
  uint8_t Type() const { return header[2]; }
  uint32_t Flags() const { return Get16(header, 3); }
};

// Walks a volume from `start` (its main header) in the readers' order: a header, its chain of extra
// blocks (flag 0x8000), its comment (flag 0x0020 on 'D'/'V'), then its data. With `decrypt`, every
// block after the main header is a u16 length and that many cipher bytes. Fails the test on a bad
// CRC or a short file.
class BlockWalker {
 public:
  BlockWalker(const Bytes& file, size_t start, std::function<void(Bytes&)> decrypt)
      : file_(file), at_(start), decrypt_(std::move(decrypt)) {}

  std::vector<FoundBlock> Run() {
    while (at_ < file_.size() && !failed_) {
      blocks_.push_back(Next());
      if (failed_) break;
      const size_t owner = blocks_.size() - 1;
      const uint8_t type = blocks_[owner].Type();
      const bool entry = type == 'D' || type == 'V';
      for (uint32_t last = blocks_[owner].Flags(); (last & 0x8000) && !failed_ && at_ < file_.size();) {
        blocks_.push_back(Next());
        last = blocks_.back().Flags();
      }
      if (entry && (blocks_[owner].Flags() & 0x0020) && !failed_) blocks_.push_back(Next());
      blocks_[owner].data = TakeData(DataSize(blocks_[owner]));
    }
    EXPECT_EQ(at_, file_.size());
    return std::move(blocks_);
  }

 private:
  FoundBlock Next() {
    FoundBlock block;
    if (decrypt_ && !blocks_.empty()) {
      const size_t length = at_ + 2 <= file_.size() ? Get16(file_, at_) : 0;
      block.header = Take(at_ + 2, length);
      decrypt_(block.header);
      at_ += 2 + length;
      if (block.header.size() >= 7) block.header.resize(std::min<size_t>(Get16(block.header, 5), length));
    } else {
      const size_t size = at_ + 7 <= file_.size() ? Get16(file_, at_ + 5) : 0;
      block.header = Take(at_, size);
      at_ += size;
    }
    if (block.header.size() < 7) {
      ADD_FAILURE() << "broken block before offset " << at_;
      failed_ = true;
      block.header.resize(7);
      return block;
    }
    EXPECT_EQ(Get16(block.header, 0), HeaderCrc(block.header)) << "block ending at " << at_;
    return block;
  }

  static uint64_t DataSize(const FoundBlock& block) {
    if (block.Type() == 'D') {
      uint64_t size = Get32(block.header, 25);
      if (block.Flags() & 0x0080) size |= uint64_t(Get32(block.header, 33)) << 32;
      return size;
    }
    if (block.Type() == 'X') return 512 * Get64(block.header, 24) + 2 * Get64(block.header, 16);
    return 0;
  }

  Bytes TakeData(uint64_t size) {
    Bytes data = Take(at_, size_t(size));
    at_ += data.size();
    return data;
  }

  Bytes Take(size_t at, size_t size) {
    if (at > file_.size() || size > file_.size() - at) {
      ADD_FAILURE() << size << " bytes at " << at << " run past the end";
      failed_ = true;
      return {};
    }
    return Bytes(file_.begin() + long(at), file_.begin() + long(at + size));
  }

  const Bytes& file_;
  size_t at_;
  std::function<void(Bytes&)> decrypt_;
  std::vector<FoundBlock> blocks_;
  bool failed_ = false;
};

inline std::vector<FoundBlock> Walk(const Bytes& file, size_t start = 0,
                                    std::function<void(Bytes&)> decrypt = nullptr) {
  return BlockWalker(file, start, std::move(decrypt)).Run();
}

}  // namespace kvr::test
