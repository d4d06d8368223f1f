// Builds KVR archive bytes block by block for tests, including damaged and hostile ones the archive
// writer would never produce. Header check values are computed here, independently of the reader.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "util/crc32.h"

namespace kvr::test {

// Fields are written little-endian, low byte first. PutLe16 of 0x1234 appends 0x34 then 0x12, and
// PutLe64 writes the low 32 bits before the high ones.
inline void PutLe16(std::vector<uint8_t>& b, uint16_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
inline void PutLe32(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
inline void PutLe64(std::vector<uint8_t>& b, uint64_t v) {
  PutLe32(b, uint32_t(v));
  PutLe32(b, uint32_t(v >> 32));
}

// The data CRC that File stores unless useCrc or badCrc override it.
inline uint32_t CrcOf(std::string_view data) { return UpdateCrc32(kCrcPreset, data.data(), data.size()); }

// One file entry as File writes it. The UINT64_MAX sizes stand for data.size(), so setting them
// gives sizes that disagree with the stored data.
struct RawFile {
  std::string name;
  std::string data;
  uint16_t flags = 0;
  uint8_t method = 0;
  uint8_t versionNeeded = 20;
  uint32_t attributes = 0x20;
  uint32_t dosTime = 0x346D7220;  // 2006-03-13 14:17:00
  bool badCrc = false;            // store a wrong data CRC
  uint64_t packedSize = UINT64_MAX;  // UINT64_MAX: data.size()
  uint32_t crc = 0;               // used when useCrc is set
  bool useCrc = false;
  uint64_t unpackedSize = UINT64_MAX;  // UINT64_MAX: data.size()
};

class RawArchive {
 public:
  std::vector<uint8_t> bytes;

  // Finishes a block whose bytes from offset 2 on are in `body` (type, flags, size placeholder...).
  void Block(uint8_t type, uint16_t flags, const std::vector<uint8_t>& payload, bool corruptCrc = false) {
    // The header is two CRC bytes, the type, the flags and a size of 7 plus the payload, so the
    // 18-byte payload of Main gives size 25. The CRC covers every byte from offset 2 on and keeps
    // its low 16 bits. XOR with 0x5A5A always changes them.
    std::vector<uint8_t> b;
    b.push_back(0);
    b.push_back(0);
    b.push_back(type);
    PutLe16(b, flags);
    PutLe16(b, uint16_t(7 + payload.size()));
    b.insert(b.end(), payload.begin(), payload.end());
    uint16_t crc = uint16_t(UpdateCrc32(kCrcPreset, b.data() + 2, b.size() - 2));
    if (corruptCrc) crc ^= 0x5A5A;
    b[0] = uint8_t(crc);
    b[1] = uint8_t(crc >> 8);
    bytes.insert(bytes.end(), b.begin(), b.end());
  }

  void Main(uint16_t flags = 0) {
    std::vector<uint8_t> p = {'-', 'k', 'v', 'r', '-', 0x0B};
    p.resize(p.size() + 12, 0);
    Block('R', flags, p);
  }

  void Comment(std::string_view text, uint16_t flags = 0) {
    std::vector<uint8_t> p(6, 0);
    p.insert(p.end(), text.begin(), text.end());
    Block('C', flags, p);
  }

  void File(const RawFile& f) {
    // The payload has 26 fixed bytes before the name length. When flag 0x0080 is set, the high 32
    // bits of both sizes add 8 more.
    std::vector<uint8_t> p;
    p.push_back(0);     // filter header
    p.push_back(0);
    p.push_back(0);
    p.push_back(20);    // creator
    p.push_back(f.versionNeeded);
    p.push_back(f.method);
    uint32_t crc = f.useCrc ? f.crc : CrcOf(f.data);
    // Flipping the lowest bit means the stored value never matches the data.
    PutLe32(p, f.badCrc ? crc ^ 1 : crc);
    PutLe32(p, f.attributes);
    PutLe32(p, f.dosTime);
    const uint64_t packed = f.packedSize == UINT64_MAX ? f.data.size() : f.packedSize;
    const uint64_t unpacked = f.unpackedSize == UINT64_MAX ? f.data.size() : f.unpackedSize;
    PutLe32(p, uint32_t(packed));
    PutLe32(p, uint32_t(unpacked));
    if (f.flags & 0x0080) {
      PutLe32(p, uint32_t(packed >> 32));
      PutLe32(p, uint32_t(unpacked >> 32));
    }
    PutLe16(p, uint16_t(f.name.size()));
    p.insert(p.end(), f.name.begin(), f.name.end());
    Block('D', f.flags, p);
  }

  // File writes only the header, so callers that store bytes other than f.data, such as encrypted
  // ones, follow it with Data.
  void Data(std::string_view data) { bytes.insert(bytes.end(), data.begin(), data.end()); }

  void FileWithData(const RawFile& f) {
    File(f);
    Data(f.data);
  }

  void Directory(std::string_view name, uint32_t attributes = 0x10, uint16_t flags = 0) {
    std::vector<uint8_t> p;
    PutLe32(p, attributes);
    PutLe16(p, uint16_t(name.size()));
    p.insert(p.end(), name.begin(), name.end());
    Block('V', flags, p);
  }

  void End() { Block('S', 0, {}); }
};

}  // namespace kvr::test
