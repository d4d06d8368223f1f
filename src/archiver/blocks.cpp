// Block builders: little-endian fields appended in file order, then the size and the header CRC.
// Every size that could overflow the 16-bit headerSize is checked before anything is built.
#include "archiver/blocks.h"

#include <limits>

#include "format/little_endian.h"

namespace kvr {
namespace {

// Appends little-endian fields behind a seven-byte prefix whose CRC and size are filled by Finish.
class BlockBytes {
 public:
  // The seven-byte prefix is a CRC placeholder at 0, the type at 2, the flags at 3..4 and a size
  // placeholder at 5..6. Finish overwrites both placeholders, so builders only append after this.
  BlockBytes(uint8_t type, uint16_t flags) {
    Put16(0);
    Put8(type);
    Put16(flags);
    Put16(0);
  }
  void Put8(uint8_t value) { bytes_.push_back(value); }
  void Put16(uint16_t value) { PutLe(value, StoreLe16); }
  void Put32(uint32_t value) { PutLe(value, StoreLe32); }
  void Put64(uint64_t value) { PutLe(value, StoreLe64); }
  void PutBytes(const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    bytes_.insert(bytes_.end(), p, p + size);
  }
  void PutZeros(size_t count) { bytes_.insert(bytes_.end(), count, 0); }

  // The caller has checked that the block fits the 16-bit size field.
  std::vector<uint8_t> Finish() {
    // The size is stored before the CRC is computed, so the CRC covers the final size bytes. The
    // uint16_t cast would silently wrap, which is why each builder that takes variable input
    // checks its length first.
    StoreLe16(bytes_.data() + kSizeOffset, uint16_t(bytes_.size()));
    SealHeaderCrc(bytes_);
    // The buffer is moved out. Every builder here calls Finish once, as its last step.
    return std::move(bytes_);
  }

 private:
  static constexpr size_t kSizeOffset = 5;

  template <typename T>
  void PutLe(T value, void (*store)(uint8_t*, T)) {
    // Each multi-byte field goes through a small stack buffer and the shared StoreLe helpers, so
    // every field is little-endian whatever the host order.
    uint8_t bytes[sizeof(T)];
    store(bytes, value);
    PutBytes(bytes, sizeof bytes);
  }

  std::vector<uint8_t> bytes_;
};

}  // namespace

void SealHeaderCrc(std::vector<uint8_t>& block) {
  // A buffer shorter than kBlockHeaderSize is left unchanged, so no CRC is written into a block
  // too short to hold the fields it covers.
  if (block.size() < kBlockHeaderSize) return;
  StoreLe16(block.data(), BlockCrc(block.data(), block.size()));
}

std::vector<uint8_t> BuildMainHeader(uint16_t flags) {
  BlockBytes block(block::kMain, flags);
  block.PutBytes(kMainMagic, sizeof kMainMagic);
  block.Put8(kMainHeaderMarker);
  // The zero fill makes the block exactly kMainHeaderSize long, and the 1 is the marker byte. For
  // the 25-byte layout, 25 - 7 - 5 - 1 leaves the twelve zero bytes.
  block.PutZeros(kMainHeaderSize - kMainMagicOffset - sizeof kMainMagic - 1);
  return block.Finish();
}

bool UsesWideSizes(const FileHeaderFields& fields) {
  // A size of 0xFFFFFFFF still fits the narrow slots, but 0x100000000 forces the wide layout.
  constexpr uint64_t kNarrowMax = std::numeric_limits<uint32_t>::max();
  return fields.force64BitSizes || (fields.flags & file_flag::kLargeSizes) != 0 ||
         fields.packedSize > kNarrowMax || fields.unpackedSize > kNarrowMax;
}

size_t BuiltFileHeaderSize(const FileHeaderFields& fields) {
  // The name offset depends on the layout, so the same name yields a header 8 bytes longer when
  // the sizes are wide.
  return (UsesWideSizes(fields) ? file_offset::kName64 : file_offset::kName32) +
         fields.name.size();
}

bool BuildFileHeader(const FileHeaderFields& fields, std::vector<uint8_t>& out) {
  // The size is checked before anything is built, so `out` keeps its old contents on failure.
  if (BuiltFileHeaderSize(fields) > kMaxBlockSize) return false;
  const bool wide = UsesWideSizes(fields);
  // kLargeSizes is ORed in exactly when the layout is wide. A caller-set kLargeSizes already makes
  // UsesWideSizes true, so the flag and the layout always agree.
  BlockBytes block(block::kFile, uint16_t(fields.flags | (wide ? file_flag::kLargeSizes : 0)));
  block.Put8(fields.filterHeader);
  block.PutZeros(2);
  block.Put8(fields.creatorByte);
  block.Put8(fields.versionNeeded);
  block.Put8(fields.method);
  block.Put32(fields.crc);
  block.Put32(fields.attributes);
  block.Put32(fields.dosTime);
  // The low halves go in the narrow slots and the high halves follow. For example, packedSize
  // 0x100000005 stores 5 here and 1 at the first wide slot.
  block.Put32(uint32_t(fields.packedSize));
  block.Put32(uint32_t(fields.unpackedSize));
  if (wide) {
    block.Put32(uint32_t(fields.packedSize >> 32));
    block.Put32(uint32_t(fields.unpackedSize >> 32));
  }
  // The check at the top bounds the whole header by kMaxBlockSize, so the name length fits 16 bits
  // here.
  block.Put16(uint16_t(fields.name.size()));
  block.PutBytes(fields.name.data(), fields.name.size());
  out = block.Finish();
  return true;
}

bool BuildDirectoryHeader(uint16_t flags, uint32_t attributes, std::string_view name,
                          std::vector<uint8_t>& out) {
  // Same pattern as the file header: the length is checked first and `out` is assigned only on
  // success.
  if (dir_offset::kName + name.size() > kMaxBlockSize) return false;
  BlockBytes block(block::kDirectory, flags);
  block.Put32(attributes);
  block.Put16(uint16_t(name.size()));
  block.PutBytes(name.data(), name.size());
  out = block.Finish();
  return true;
}

bool BuildCommentBlock(std::string_view text, CommentTextKind kind, std::vector<uint8_t>& out) {
  // The limit applies to the stored text bytes, which the caller has already encoded.
  if (text.size() > kMaxCommentTextBytes) return false;
  uint16_t flags = 0;
  // Ansi leaves the flags at 0. An OEM comment reuses the name flag kOemName.
  if (kind == CommentTextKind::Oem) flags = file_flag::kOemName;
  if (kind == CommentTextKind::Utf16Le) flags = file_flag::kUtf16Comment;
  BlockBytes block(block::kComment, flags);
  // For the 13-byte empty comment block, 13 - 7 leaves six zero bytes between the prefix and the
  // text.
  block.PutZeros(kEmptyCommentBlockSize - kBlockHeaderSize);
  block.PutBytes(text.data(), text.size());
  out = block.Finish();
  return true;
}

bool BuildExtraBlock(std::string_view tag, std::span<const uint8_t> payload, bool chained,
                     std::vector<uint8_t>& out) {
  // Both the tag length and the payload bound are checked before building, so a bad call leaves
  // `out` unchanged.
  if (tag.size() != kExtraTagSize || kExtraPayloadOffset + payload.size() > kMaxBlockSize) return false;
  BlockBytes block(block::kExtra, chained ? file_flag::kExtraFollows : 0);
  block.PutBytes(tag.data(), tag.size());
  block.PutBytes(payload.data(), payload.size());
  out = block.Finish();
  return true;
}

std::vector<uint8_t> BuildTimesExtraBlock(FileTime creation, FileTime access, FileTime write, bool chained) {
  // The block length is fixed at 7 + 4 + 3 × 8 = 35 bytes, so it cannot overflow and no failure
  // result is needed.
  BlockBytes block(block::kExtra, chained ? file_flag::kExtraFollows : 0);
  block.PutBytes(kTimesExtraTag, kExtraTagSize);
  block.Put64(creation);
  block.Put64(access);
  block.Put64(write);
  return block.Finish();
}

std::vector<uint8_t> BuildPermissionsExtraBlock(uint32_t permissions, bool chained) {
  BlockBytes block(block::kExtra, chained ? file_flag::kExtraFollows : 0);
  block.PutBytes(kPermissionsExtraTag, kExtraTagSize);
  // Bits outside kStoredPermissionBits are dropped, so the block is 7 + 4 + 4 = 15 bytes.
  block.Put32(permissions & kStoredPermissionBits);
  return block.Finish();
}

std::vector<uint8_t> BuildRecoveryBlock(uint32_t recoveryValue, uint64_t blockCount, uint64_t sectorCount) {
  BlockBytes block(block::kRecovery, 0);
  // The zeros pad from the prefix up to recovery_offset::kValue. With the value at 12 and two u64
  // fields after it, the block is 32 bytes.
  block.PutZeros(recovery_offset::kValue - kBlockHeaderSize);
  block.Put32(recoveryValue);
  block.Put64(blockCount);
  block.Put64(sectorCount);
  return block.Finish();
}

bool ComputeRecoveryArea(uint64_t blockCount, uint64_t sectorCount, uint64_t& size) {
  constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
  // Dividing first detects an overflowing product without computing it. For example, sectorCount
  // 2^55 exceeds kMax / 512 = 2^55 - 1, so the call fails.
  if (sectorCount > kMax / kRecoverySectorBytes || blockCount > kMax / kRecoveryBytesPerBlock) return false;
  const uint64_t sectors = sectorCount * kRecoverySectorBytes;
  const uint64_t blocks = blockCount * kRecoveryBytesPerBlock;
  // This tests whether the sum would wrap without adding. `size` is written only when both steps
  // pass.
  if (sectors > kMax - blocks) return false;
  size = sectors + blocks;
  return true;
}

// The end block is the bare prefix, so its stored size is the prefix length alone.
std::vector<uint8_t> BuildEndBlock() { return BlockBytes(block::kEnd, 0).Finish(); }

std::vector<uint8_t> BuildSignatureBlock(uint16_t hashKind,
                                         const std::array<uint8_t, kCertificateSize>& certificate,
                                         const std::array<uint8_t, kSignatureSize>& signature) {
  // The hash kind travels in the flags field.
  BlockBytes block(block::kSignature, hashKind);
  block.Put8(kSignatureVersion);
  // The array types fix both lengths, so the 520-byte block needs no size check.
  block.PutBytes(certificate.data(), certificate.size());
  block.PutBytes(signature.data(), signature.size());
  return block.Finish();
}

}  // namespace kvr
