// Byte-exact checks of every block builder against hand-built layouts. Expected bytes leave the CRC
// at 0; the test fills it in with its own bitwise CRC, so the library's CRC is checked too.
#include "archiver/blocks.h"

#include <gtest/gtest.h>

#include <string>

#include "archive_bytes.h"

namespace kvr {
namespace {

using test::Bytes;

// Stores the CRC computed over the expected bytes little-endian in the first two bytes, so every
// row states its layout with zeros there and still checks the library's CRC.
Bytes WithCrc(Bytes expected) {
  const uint16_t crc = test::HeaderCrc(expected);
  expected[0] = uint8_t(crc);
  expected[1] = uint8_t(crc >> 8);
  return expected;
}

// Joins the parts in the given order, so each row reads as its fields laid out left to right.
Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Takes the characters as raw bytes with no terminator, matching how names and tags are stored in
// the rows.
Bytes Text(std::string_view text) { return Bytes(text.begin(), text.end()); }

// A refused build fails the test through EXPECT_TRUE but still returns whatever was written, so
// the row comparison reports the mismatch too.
Bytes File(const FileHeaderFields& fields) {
  Bytes out;
  EXPECT_TRUE(BuildFileHeader(fields, out));
  return out;
}

Bytes Directory(uint16_t flags, uint32_t attributes, std::string_view name) {
  Bytes out;
  EXPECT_TRUE(BuildDirectoryHeader(flags, attributes, name, out));
  return out;
}

Bytes Comment(std::string_view text, CommentTextKind kind) {
  Bytes out;
  EXPECT_TRUE(BuildCommentBlock(text, kind, out));
  return out;
}

// 0xCBF43926 is the well-known CRC-32 check value of "123456789", so this pins the test's own CRC
// before it judges the library's.
TEST(BlocksTest, IndependentCrcMatchesTheStandardCheckValue) {
  const Bytes check = Text("123456789");
  EXPECT_EQ(~test::BitwiseCrc(0xFFFFFFFFu, check.data(), check.size()), 0xCBF43926u);
}

TEST(BlocksTest, BuildersWriteTheExactLayout) {
  // 22 name bytes plus the 35-byte fixed part give the header size 57 written in the expected row.
  const std::string typicalName = "data\\setup_payload.bin";  // 22 bytes
  FileHeaderFields typical;
  typical.flags = 0x0740;
  typical.filterHeader = 1;
  typical.method = 4;
  typical.crc = 0x12345678;
  typical.attributes = 0x20;
  typical.dosTime = 0x346D7220;
  typical.packedSize = 0x1000;
  typical.unpackedSize = 0x2000;
  typical.name = typicalName;

  FileHeaderFields wide;
  wide.crc = 0xA1B2C3D4;
  wide.attributes = 0x21;
  wide.dosTime = 0x00210000;
  // Both sizes exceed 32 bits, so the builder sets flag 0x0080 and appends the high halves, moving
  // the name length from 33 to 41 and the size from 35+1 to 44.
  wide.packedSize = 0x100000005ull;
  wide.unpackedSize = 0x200000006ull;
  wide.name = "a";

  FileHeaderFields forced;
  forced.packedSize = 3;
  forced.unpackedSize = 3;
  // Sizes of 3 would fit in 32 bits; the flag alone must still produce the wide layout. The unset
  // crc comes out as all ones in the expected row.
  forced.force64BitSizes = true;
  forced.name = "b";

  // Zero padding: twelve bytes after the main header's tag and version byte, six after each
  // comment header.
  const Bytes zero12(12, 0);
  const Bytes zero6(6, 0);
  const struct {
    const char* name;
    Bytes built;
    Bytes want;  // CRC bytes 0 here
  } rows[] = {
      // clang-format off
      {"solid main header", BuildMainHeader(0x0004),
       Cat({{0, 0, 'R', 0x04, 0x00, 25, 0}, Text("-kvr-"), {0x0B}, zero12})},
      {"typical file header", File(typical),
       Cat({{0, 0, 'D', 0x40, 0x07, 57, 0},
            {1, 0, 0},                  // filterHeader, two unread bytes
            {20, 20, 4},                // creatorByte, versionNeeded, method
            {0x78, 0x56, 0x34, 0x12},   // crc
            {0x20, 0, 0, 0},            // attributes
            {0x20, 0x72, 0x6D, 0x34},   // dosTime
            {0x00, 0x10, 0, 0},         // packedSize
            {0x00, 0x20, 0, 0},         // unpackedSize
            {22, 0}, Text(typicalName)})},
      {"64-bit sizes, name length at 41", File(wide),
       Cat({{0, 0, 'D', 0x80, 0x00, 44, 0},
            {0, 0, 0}, {20, 20, 0},
            {0xD4, 0xC3, 0xB2, 0xA1}, {0x21, 0, 0, 0}, {0x00, 0x00, 0x21, 0x00},
            {5, 0, 0, 0}, {6, 0, 0, 0},  // low halves
            {1, 0, 0, 0}, {2, 0, 0, 0},  // high halves
            {1, 0}, Text("a")})},
      {"64-bit sizes forced", File(forced),
       Cat({{0, 0, 'D', 0x80, 0x00, 44, 0},
            {0, 0, 0}, {20, 20, 0},
            {0xFF, 0xFF, 0xFF, 0xFF}, {0, 0, 0, 0}, {0, 0, 0, 0},
            {3, 0, 0, 0}, {3, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0},
            {1, 0}, Text("b")})},
      {"directory header", Directory(0x0040, 0x10, "docs"),
       Cat({{0, 0, 'V', 0x40, 0x00, 17, 0}, {0x10, 0, 0, 0}, {4, 0}, Text("docs")})},
      {"empty comment", Comment("", CommentTextKind::Ansi),
       Cat({{0, 0, 'C', 0, 0, 13, 0}, zero6})},
      {"ANSI comment", Comment("Hi", CommentTextKind::Ansi),
       Cat({{0, 0, 'C', 0, 0, 15, 0}, zero6, Text("Hi")})},
      {"OEM comment", Comment("\x81", CommentTextKind::Oem),
       Cat({{0, 0, 'C', 0x40, 0, 14, 0}, zero6, {0x81}})},
      {"UTF-16LE comment", Comment(std::string_view("A\0", 2), CommentTextKind::Utf16Le),
       Cat({{0, 0, 'C', 0, 0x40, 15, 0}, zero6, {'A', 0}})},
      {"chained PHKV extra block",
       BuildTimesExtraBlock(0x0807060504030201ull, 0x1817161514131211ull, 0x2827262524232221ull, true),
       Cat({{0, 0, 'I', 0x00, 0x80, 35, 0}, Text("PHKV"),
            {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08},    // creation
            {0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18},    // access
            {0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28}})},  // write
      {"permissions block, setuid kept, higher bits dropped", BuildPermissionsExtraBlock(0xF0000 | 04755, false),
       Cat({{0, 0, 'I', 0, 0, 15, 0}, Text("kvPM"), {0xED, 0x09, 0, 0}})},
      {"chained permissions block", BuildPermissionsExtraBlock(0600, true),
       Cat({{0, 0, 'I', 0x00, 0x80, 15, 0}, Text("kvPM"), {0x80, 0x01, 0, 0}})},
      {"recovery block", BuildRecoveryBlock(0x11223344, 10, 2),
       Cat({{0, 0, 'X', 0, 0, 32, 0}, {0, 0, 0, 0, 0},
            {0x44, 0x33, 0x22, 0x11},     // recoveryValue
            {10, 0, 0, 0, 0, 0, 0, 0},    // blockCount
            {2, 0, 0, 0, 0, 0, 0, 0}})},  // sectorCount
      {"end block", BuildEndBlock(), {0, 0, 'S', 0, 0, 7, 0}},
      // clang-format on
  };
  // Each row's name goes into the failure message, since every row is checked by the same line.
  for (const auto& row : rows) {
    EXPECT_EQ(row.built, WithCrc(row.want)) << row.name;
  }
}

TEST(BlocksTest, SignatureBlockLayout) {
  std::array<uint8_t, kCertificateSize> certificate;
  std::array<uint8_t, kSignatureSize> signature;
  certificate.fill(0xCE);
  signature.fill(0x51);
  const Bytes block = BuildSignatureBlock(1, certificate, signature);
  // 520 is 8 header bytes, then the certificate and signature areas, whose sizes the two slices
  // below pin to 384 and 128.
  ASSERT_EQ(block.size(), 520u);
  // Bytes 5 and 6 hold 0x0208, the block's own size of 520.
  EXPECT_EQ(Bytes(block.begin() + 2, block.begin() + 8), (Bytes{'A', 1, 0, 0x08, 0x02, 11}));
  EXPECT_EQ(Bytes(block.begin() + 8, block.begin() + 392), Bytes(384, 0xCE));
  EXPECT_EQ(Bytes(block.begin() + 392, block.end()), Bytes(128, 0x51));
  // The CRC is already filled in here, so this also holds only if HeaderCrc gives the stored value
  // while bytes 0 and 1 are set.
  EXPECT_EQ(test::Get16(block, 0), test::HeaderCrc(block));
}

TEST(BlocksTest, RefusesBlocksTooLargeForTheirSizeFields) {
  Bytes out;
  // 8179 text bytes plus the 13-byte comment header give exactly 8192, the largest comment
  // accepted; one more byte is refused.
  EXPECT_TRUE(BuildCommentBlock(std::string(8179, 'x'), CommentTextKind::Ansi, out));
  EXPECT_EQ(out.size(), 8192u);
  EXPECT_FALSE(BuildCommentBlock(std::string(8180, 'x'), CommentTextKind::Ansi, out));

  // 35 fixed bytes plus 65501 name bytes give 65536, one past what a 16-bit size holds; dropping
  // one byte reaches 65535 exactly.
  const std::string longName(65535 - 35 + 1, 'n');
  FileHeaderFields fields;
  fields.name = longName;
  EXPECT_FALSE(BuildFileHeader(fields, out));
  fields.name = std::string_view(longName).substr(1);
  EXPECT_TRUE(BuildFileHeader(fields, out));
  EXPECT_EQ(out.size(), 65535u);
  // A directory header has 13 fixed bytes, so its name may reach 65522 bytes.
  EXPECT_FALSE(BuildDirectoryHeader(0, 0x10, std::string(65535 - 13 + 1, 'n'), out));
  EXPECT_TRUE(BuildDirectoryHeader(0, 0x10, std::string(65535 - 13, 'n'), out));
  // The other extra blocks carry four-byte tags, and a three-byte one is refused.
  EXPECT_FALSE(BuildExtraBlock("PHK", {}, false, out));

  uint64_t area = 0;
  EXPECT_TRUE(ComputeRecoveryArea(10, 2, area));
  EXPECT_EQ(area, 1044u);
  // 1 << 56 sectors makes the area too large to compute, so it is refused.
  EXPECT_FALSE(ComputeRecoveryArea(0, uint64_t(1) << 56, area));
}

}  // namespace
}  // namespace kvr
