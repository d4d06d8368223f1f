// ArchiveWriter end to end: archives are written to a temporary folder and taken apart again with
// the test's own block walker (volume sets, solid flags, names, comments, plug-in framing).
#include "archiver/archive_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <numeric>

#include "archive_bytes.h"
#include "archiver/entry_text.h"
#include "archiver/volume_name.h"

namespace kvr {
namespace {

using test::Bytes;
using test::Get16;
using test::Get32;
namespace fs = std::filesystem;

// Gives each test its own empty folder under the gtest temporary directory, named after the test.
// The folder is removed before use as well as after, so leftovers of an earlier run cannot change
// a result.
class ArchiveWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::path(::testing::TempDir()) /
              ("kvr_writer_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }
  std::string PathOf(const std::string& name) const { return (folder_ / name).string(); }

  fs::path folder_;
};

// Counts up from 7 as uint8_t and wraps after 255, so longer buffers repeat the sequence while
// neighbouring bytes always differ.
Bytes Pattern(size_t size) {
  Bytes data(size);
  std::iota(data.begin(), data.end(), uint8_t(7));
  return data;
}

// An entry's name runs from a fixed offset to the header's end. The offset is 13 for a 'V' block
// and 35 for a 'D' block, or 43 when flag 0x0080 adds 8 bytes in front of the name, among them the
// high half of the packed size that DataSize reads at 33.
std::string NameOf(const test::FoundBlock& block) {
  const size_t at = block.Type() == 'V' ? 13 : (block.Flags() & 0x0080) ? 43 : 35;
  return std::string(block.header.begin() + long(at), block.header.end());
}

TEST(VolumePathTest, ReplacesOrAppendsTheExtension) {
  const struct {
    const char* first;
    unsigned k;
    const char* want;
  } rows[] = {
      {"set.kvr", 1, "set.001"},     {"set.kvr", 10, "set.010"},    {"set.kvr", 100, "set.100"},
      {"set.kvr", 1000, "set.1000"}, {"out/set", 2, "out/set.002"}, {"a.b/setup.exe", 9, "a.b/setup.009"},
  };
  // The number has at least three digits and grows to four at 1000. Only the last component's
  // extension is replaced, so the dot of folder "a.b" stays, and a path without an extension gets
  // the number appended.
  for (const auto& row : rows)
    EXPECT_EQ(VolumeFilePath(row.first, row.k), row.want) << row.first << " " << row.k;
}

TEST(StoredNameTest, SeparatorsAndCodePages) {
  const struct {
    const char* name;
    const char* utf8;
    bool preferOem;
    std::string wantBytes;
    bool wantOem;
  } rows[] = {
      {"separators", "dir/sub\\f.txt", false, "dir\\sub\\f.txt", false},
      {"UTF-8 kept by default", "d/\xC3\xBC.txt", false, "d\\\xC3\xBC.txt", false},
      {"OEM when representable", "d/\xC3\xBC.txt", true, "d\\\x81.txt", true},
      {"UTF-8 when not", "\xE6\x97\xA5.txt", true, "\xE6\x97\xA5.txt", false},
  };
  // Both separators become "\". With preferOem, a name the OEM code page can hold is stored in it;
  // a character it lacks keeps the whole name in UTF-8, with oem false.
  for (const auto& row : rows) {
    const StoredName stored = MakeStoredName(row.utf8, row.preferOem);
    EXPECT_EQ(stored.bytes, row.wantBytes) << row.name;
    EXPECT_EQ(stored.oem, row.wantOem) << row.name;
  }
  std::string utf16;
  // U+1F600 needs the surrogate pair D83D DE00, which little-endian order writes as 3D D8 00 DE.
  ASSERT_TRUE(EncodeUtf16Le("A\xC3\xBC\xF0\x9F\x98\x80", utf16));  // A, u-umlaut, U+1F600
  EXPECT_EQ(utf16, std::string("A\0\xFC\0\x3D\xD8\x00\xDE", 8));
  // A lone lead byte whose trail byte is missing is refused.
  EXPECT_FALSE(EncodeUtf16Le("\xC3", utf16));
}

TEST_F(ArchiveWriterTest, SolidArchiveWithFilesDirectoryCommentAndTrailer) {
  const std::string source = PathOf("source.bin");
  const Bytes fromDisk = Pattern(70000);  // more than one copy chunk
  std::ofstream(source, std::ios::binary)
      .write(reinterpret_cast<const char*>(fromDisk.data()), long(fromDisk.size()));

  WriterOptions options;
  options.solid = true;
  options.fileTimes = true;
  options.comment = CommentText{"hello", CommentTextKind::Ansi};
  ArchiveWriter writer;
  ASSERT_EQ(writer.Create(PathOf("a.kvr"), options), ERR_NONE);
  EntryMetadata info;
  info.attributes = 0x21;
  info.dosTime = 0x346D7220;
  const Bytes small = Pattern(5);
  ASSERT_EQ(writer.AddData(small, "dir/small.txt", info), ERR_NONE);
  ASSERT_EQ(writer.AddDirectory("dir", EntryMetadata{}), ERR_NONE);
  ASSERT_EQ(writer.AddFile(source, "big.bin"), ERR_NONE);
  // Asks for a recovery record; its X block and the closing S block end the walk below.
  ASSERT_EQ(writer.Finish({RecoveryRecord{7, 10, 2}, true}), ERR_NONE);

  const auto blocks = test::Walk(test::ReadAll(PathOf("a.kvr")));
  std::string types;
  for (const auto& block : blocks) types += char(block.Type());
  // Main header R and its comment C, then the file entry D, the directory V, the second file D
  // with its extra block I, the recovery record X and the end block S.
  ASSERT_EQ(types,
            "RC"
            "DV"
            "DI"
            "XS");
  EXPECT_EQ(blocks[0].Flags(), 0x0024u);  // solid, comment follows
  EXPECT_EQ(std::string(blocks[1].header.begin() + 13, blocks[1].header.end()), "hello");

  const auto& first = blocks[2];
  EXPECT_EQ(first.Flags(), 0x0000u);  // first entry of a solid archive; no times for in-memory data
  EXPECT_EQ(NameOf(first), "dir\\small.txt");
  EXPECT_EQ(Get32(first.header, 13), test::BitwiseCrc(0xFFFFFFFFu, small.data(), small.size()));
  EXPECT_EQ(Get32(first.header, 17), 0x21u);
  EXPECT_EQ(Get32(first.header, 21), 0x346D7220u);
  EXPECT_EQ(Get32(first.header, 29), 5u);
  EXPECT_EQ(first.data, small);

  EXPECT_EQ(Get32(blocks[3].header, 7), 0x30u);  // directory attribute added
  EXPECT_EQ(NameOf(blocks[3]), "dir");

  const auto& big = blocks[4];
  EXPECT_EQ(big.Flags(), 0x8004u);  // solid, extra block follows
  EXPECT_EQ(Get32(big.header, 13), test::BitwiseCrc(0xFFFFFFFFu, fromDisk.data(), fromDisk.size()));
  EXPECT_EQ(Get32(big.header, 17) & 0x20u, 0x20u);
  EXPECT_EQ(big.data, fromDisk);
  // The extra block carries its tag at 7..11, and the 64-bit values at 11 and 27 must agree.
  EXPECT_EQ(std::string(blocks[5].header.begin() + 7, blocks[5].header.begin() + 11), "PHKV");
  EXPECT_EQ(test::Get64(blocks[5].header, 11), test::Get64(blocks[5].header, 27));

  EXPECT_EQ(Get32(blocks[6].header, 12), 7u);
  // DataSize of an X block is 512 times the count at 24 plus 2 times the count at 16: 512 × 2 + 2
  // × 10 = 1044, built from the 2 and 10 of the record asked for.
  EXPECT_EQ(blocks[6].data.size(), 1044u);
}

// Permission bits are read from disk for files and folders and go behind the times, each extra
// block announcing the next; without the option the archive is as before.
TEST_F(ArchiveWriterTest, PermissionBlocksFollowTheTimes) {
  const std::string source = PathOf("tool.sh");
  std::ofstream(source) << "#!/bin/sh\n";
  // The file gets 0750 and the folder 0555; the loop below looks for each value in its own entry's
  // kvPM block.
  fs::permissions(source, fs::perms(0750));
  fs::create_directory(PathOf("shared"));
  fs::permissions(PathOf("shared"), fs::perms(0555));
  struct Extra {
    const char* tag;
    uint16_t flags;
  };
  const struct {
    const char* name;
    bool fileTimes;
    bool permissions;
    uint16_t headerFlags;
    std::vector<Extra> extras;
  } rows[] = {
      {"times and permissions", true, true, 0x8000, {{"PHKV", 0x8000}, {"kvPM", 0}}},
      {"permissions only", false, true, 0x8000, {{"kvPM", 0}}},
      {"neither", false, false, 0, {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    WriterOptions options;
    options.fileTimes = row.fileTimes;
    options.permissions = row.permissions;
    ArchiveWriter writer;
    ASSERT_EQ(writer.Create(PathOf("p.kvr"), options), ERR_NONE);
    ASSERT_EQ(writer.AddFile(source, "tool.sh"), ERR_NONE);
    EntryMetadata folder;
    // The folder's metadata, permission bits included, is read from disk here and handed to
    // AddDirectory.
    ASSERT_TRUE(ReadEntryMetadata(PathOf("shared").c_str(), folder));
    ASSERT_EQ(writer.AddDirectory("shared", folder), ERR_NONE);
    ASSERT_EQ(writer.Finish(), ERR_NONE);

    const auto blocks = test::Walk(test::ReadAll(PathOf("p.kvr")));
    const size_t entrySize = 1 + row.extras.size();
    // With both extras each entry takes three blocks, so 1 + 2 × 3 + 1 = 8; with no extras the
    // total is 1 + 2 + 1 = 4.
    ASSERT_EQ(blocks.size(), 1 + 2 * entrySize + 1);  // main header, two entries, end block
    for (const uint32_t want : {0750u, 0555u}) {
      // The file is the first entry, right after the main header; the folder comes after the
      // file's own blocks.
      const size_t at = want == 0750u ? 1 : 1 + entrySize;
      EXPECT_EQ(blocks[at].Flags() & 0x8000u, row.headerFlags);
      for (size_t i = 0; i < row.extras.size(); ++i) {
        const auto& extra = blocks[at + 1 + i];
        EXPECT_EQ(extra.Type(), 'I');
        EXPECT_EQ(std::string(extra.header.begin() + 7, extra.header.begin() + 11), row.extras[i].tag);
        // Each extra's 0x8000 announces another extra, so only the last one has 0; the walker
        // gathers the chain by the same flag.
        EXPECT_EQ(extra.Flags(), row.extras[i].flags);
        if (row.extras[i].tag == std::string("kvPM")) {
          EXPECT_EQ(Get32(extra.header, 11), want);
        }
      }
    }
  }
  // Puts the folder back to 0755 after all rows, before TearDown removes the tree.
  fs::permissions(PathOf("shared"), fs::perms(0755));
}

TEST_F(ArchiveWriterTest, SplitsIntoVolumes) {
  // Every volume: 25-byte main header; "big.bin" and "a.bin" headers take 42 and 40 bytes.
  struct Part {
    const char* name;
    uint32_t flags;
    uint32_t packedSize;
  };
  struct Volume {
    uint32_t mainFlags;
    std::vector<Part> parts;
  };
  // With 167-byte volumes, 25 + 42 leaves 100 bytes of big.bin per volume, so its 250 bytes split
  // 100, 100, 50. For a.bin, 25 + 40 + 62 = 127 leaves exactly the 40 bytes of b.bin's header and
  // nothing for data. So b.bin moves on, or with allowEmptyParts leaves a 0-byte part behind. A
  // part flagged 0x0010 goes on in the next volume, 0x0008 continues from the previous one, and
  // the last volume's main header gains 0x0010.
  const struct {
    const char* name;
    uint64_t volumeSize;
    bool allowEmptyParts;
    std::vector<std::pair<const char*, size_t>> entries;
    std::vector<Volume> want;
  } rows[] = {
      {"one file over three volumes",
       167,
       false,
       {{"big.bin", 250}},
       {{0x0008, {{"big.bin", 0x0010, 100}}},
        {0x0008, {{"big.bin", 0x0018, 100}}},
        {0x0018, {{"big.bin", 0x0008, 50}}}}},
      {"no room for data: the entry moves on",
       167,
       false,
       {{"a.bin", 62}, {"b.bin", 10}},
       {{0x0008, {{"a.bin", 0x0000, 62}}}, {0x0018, {{"b.bin", 0x0000, 10}}}}},
      {"no room for data: an empty part when allowed",
       167,
       true,
       {{"a.bin", 62}, {"b.bin", 10}},
       {{0x0008, {{"a.bin", 0x0000, 62}, {"b.bin", 0x0010, 0}}}, {0x0018, {{"b.bin", 0x0008, 10}}}}},
      {"everything fits in one volume", 1000, false, {{"a.bin", 62}}, {{0x0018, {{"a.bin", 0x0000, 62}}}}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ArchiveWriter writer;
    WriterOptions options;
    options.volumeSize = row.volumeSize;
    options.allowEmptyParts = row.allowEmptyParts;
    ASSERT_EQ(writer.Create(PathOf("set.kvr"), options), ERR_NONE);
    std::vector<Bytes> contents;
    for (const auto& [name, size] : row.entries) {
      contents.push_back(Pattern(size));
      ASSERT_EQ(writer.AddData(contents.back(), name, EntryMetadata{}), ERR_NONE);
    }
    ASSERT_EQ(writer.Finish(), ERR_NONE);
    ASSERT_EQ(writer.VolumePaths().size(), row.want.size());

    std::vector<Bytes> joined(contents.size());
    size_t entry = 0;
    bool firstPart = true;
    for (size_t v = 0; v < row.want.size(); ++v) {
      // The first volume keeps the given path; later ones are named by VolumeFilePath, set.001,
      // set.002 and so on.
      const std::string path = v == 0 ? PathOf("set.kvr") : VolumeFilePath(PathOf("set.kvr"), unsigned(v));
      EXPECT_EQ(writer.VolumePaths()[v], path);
      const Bytes file = test::ReadAll(path);
      // No volume file may be larger than the size asked for.
      EXPECT_LE(file.size(), row.volumeSize);
      const auto blocks = test::Walk(file);
      // The end block that a finished archive carries by default closes the last volume only.
      const size_t endBlocks = v + 1 == row.want.size() ? 1 : 0;
      ASSERT_EQ(blocks.size(), row.want[v].parts.size() + 1 + endBlocks) << "volume " << v;
      if (endBlocks != 0) {
        EXPECT_EQ(blocks.back().Type(), 'S');
      }
      EXPECT_EQ(blocks[0].Flags(), row.want[v].mainFlags) << "volume " << v;
      for (size_t p = 0; p < row.want[v].parts.size(); ++p) {
        const Part& want = row.want[v].parts[p];
        const auto& block = blocks[p + 1];
        // Every part not marked as continued from before starts the next entry, except the very
        // first part, which is entry 0.
        if ((block.Flags() & 0x0008) == 0 && !firstPart) ++entry;  // not a continuation: next entry
        firstPart = false;
        EXPECT_EQ(NameOf(block), want.name);
        EXPECT_EQ(block.Flags(), want.flags);
        EXPECT_EQ(Get32(block.header, 25), want.packedSize);
        ASSERT_LT(entry, contents.size());
        EXPECT_EQ(Get32(block.header, 29), contents[entry].size());  // whole entry on every part
        EXPECT_EQ(Get32(block.header, 13),
                  test::BitwiseCrc(0xFFFFFFFFu, contents[entry].data(), contents[entry].size()));
        // The parts, joined in order, must give back each entry's bytes exactly.
        joined[entry].insert(joined[entry].end(), block.data.begin(), block.data.end());
      }
    }
    EXPECT_EQ(joined, contents);
    // Every row writes the same set.kvr, so its volumes are deleted before the next row.
    for (const auto& path : writer.VolumePaths()) fs::remove(path);
  }
}

TEST_F(ArchiveWriterTest, RefusesWhatCannotBeStored) {
  // 8180 bytes are one over the limit, for ANSI as for UTF-16, where 4090 characters take 8180
  // bytes. Volume sizes 60 and 65 are measured against the 25-byte main header plus a.bin's
  // 40-byte header: 60 cannot hold both, while 65 holds both with 0 bytes left for data.
  const struct {
    const char* name;
    WriterOptions options;
    EntryWriteOptions entry;
    ErrorCode want;
    const char* textPart;
  } rows[] = {
      {"ANSI comment over 8179 bytes",
       {.comment = CommentText{std::string(8180, 'c')}},
       {},
       ERR_BAD_PARAMETER,
       "comment too long"},
      {"UTF-16 comment over 8179 bytes",
       {.comment = CommentText{std::string(4090, 'c'), CommentTextKind::Utf16Le}},
       {},
       ERR_BAD_PARAMETER,
       "comment too long"},
      {"OEM comment with a character CP437 lacks",
       {.comment = CommentText{"\xE2\x82\xAC", CommentTextKind::Oem}},
       {},
       ERR_BAD_PARAMETER,
       "OEM"},
      {"volume too small for one header", {.volumeSize = 60}, {}, ERR_BAD_PARAMETER, "volume size"},
      {"volume with no room for data", {.volumeSize = 65}, {}, ERR_BAD_PARAMETER, "volume size"},
      {"unregistered method", {}, {.method = 3}, ERR_UNKNOWN_METHOD, "method 3"},
      {"dictionary code above 15", {}, {.dictionaryCode = 16}, ERR_BAD_PARAMETER, "dictionary"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string path = PathOf("refused.kvr");
    // Each row starts without the previous row's file.
    fs::remove(path);
    ArchiveWriter writer;
    ErrorCode error = writer.Create(path, row.options);
    // AddData runs only after a successful Create, so each row's failure is reported by whichever
    // of the two calls meets it.
    if (error == ERR_NONE) error = writer.AddData(Pattern(10), "a.bin", EntryMetadata{}, row.entry);
    EXPECT_EQ(error, row.want);
    // ErrorText must name the cause, not only carry the code.
    EXPECT_NE(writer.ErrorText().find(row.textPart), std::string::npos) << writer.ErrorText();
    EXPECT_EQ(writer.Finish(), row.want);  // the first failure sticks
  }
  EXPECT_FALSE(fs::exists(PathOf("ok-comment.kvr")));
  ArchiveWriter writer;
  // Exactly 8179 bytes, one under the refused size, are accepted.
  EXPECT_EQ(writer.Create(PathOf("ok-comment.kvr"), {.comment = CommentText{std::string(8179, 'c')}}),
            ERR_NONE);
}

// Fakes that make the plug-in framing visible.
class ReversingEncoder : public MethodEncoder {
 public:
  // Reads exactly request.size bytes and writes them reversed. Every request is kept so the test
  // can check the solid flag, dictionary code and filter header it carried.
  ErrorCode EncodeStream(const EncodeRequest& request, ByteSource& input, ByteSink& output) override {
    requests.push_back(request);
    Bytes data(request.size);
    if (!input.Read(data)) return ERR_FILE_ACCESS;
    const Bytes packed(data.rbegin(), data.rend());
    return output.Write(packed) ? ERR_NONE : ERR_WRITE;
  }
  std::vector<EncodeRequest> requests;
};

class PaddingEncryptor : public EntryEncryptor {
 public:
  uint16_t HeaderFlags() const override { return file_flag::kEncryptedKind2; }
  ErrorCode Encrypt(Bytes& packed) override {
    // Pads to a multiple of 16 with 0xEE: 20 packed bytes become 32.
    packed.resize((packed.size() + 15) / 16 * 16, 0xEE);
    return ERR_NONE;
  }
};

constexpr uint8_t kXor = 0x5A;

class XorHeaderEncryptor : public HeaderEncryptor {
 public:
  // Rounds up to a multiple of 8, so a 13-byte header takes 16.
  size_t CipherSize(size_t plainSize) const override { return (plainSize + 7) / 8 * 8; }
  ErrorCode Encrypt(Bytes& block) override {
    // Zero padding, then XOR. The walker's decrypt lambda undoes the XOR, and the walker then cuts
    // the block back to the size in its own header, dropping the padding.
    block.resize(CipherSize(block.size()), 0);
    for (auto& byte : block) byte ^= kXor;
    return ERR_NONE;
  }
};

class RecordingSigner : public ArchiveSigner {
 public:
  ErrorCode Sign(FileHandle file, uint64_t length, SignatureContent& out) override {
    signedLength = length;
    SeekFile(file, 0, SeekOrigin::Start);  // the writer must put the position back
    // The certificate and signature are filled with fixed bytes; hashKind 2 reappears in the
    // signature block's flags word.
    out.hashKind = 2;
    out.certificate.fill(0xCE);
    out.signature.fill(0x51);
    return ERR_NONE;
  }
  uint64_t signedLength = 0;
};

TEST_F(ArchiveWriterTest, PluginsAreCalledAndFramed) {
  const std::string path = PathOf("stub.exe");
  const Bytes stub(1000, 0x90);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(stub.data()), long(stub.size()));
  // The stub becomes the front of the archive: the check below finds it unchanged, and the walk
  // starts at offset 1000.
  ScopedFile file(OpenFile(path.c_str(), "v"));
  ASSERT_TRUE(file.IsOpen());
  // Leaves the position at the stub's end, 1000.
  ASSERT_EQ(SeekFile(file.Get(), 0, SeekOrigin::End), 1000);

  ReversingEncoder encoder;
  PaddingEncryptor encryptor;
  XorHeaderEncryptor cipher;
  RecordingSigner signer;
  ArchiveWriter writer;
  ASSERT_EQ(writer.Attach(file.Get(), path,
                          {.solid = true,
                           .extraMainFlags = main_flag::kEncryptionKind4,
                           .comment = CommentText{"c"},
                           .headerEncryptor = &cipher,
                           .signer = &signer}),
            ERR_NONE);
  // Registering the fake under 9 routes both entries of method 9 through it.
  writer.RegisterEncoder(9, &encoder);
  const Bytes data = Pattern(20);
  const EntryWriteOptions entry{.method = 9, .dictionaryCode = 7, .filterHeader = 1, .encryptor = &encryptor};
  ASSERT_EQ(writer.AddData(data, "one", EntryMetadata{}, entry), ERR_NONE);
  ASSERT_EQ(writer.AddData(data, "two", EntryMetadata{}, entry), ERR_NONE);
  ASSERT_EQ(writer.Finish({.endBlock = true}), ERR_NONE);  // no end block in front of a signature
  // Closed before the file is read back whole.
  file.Reset();

  ASSERT_EQ(encoder.requests.size(), 2u);
  // Only the second request is solid; the first entry of a solid archive starts fresh.
  EXPECT_FALSE(encoder.requests[0].solid);
  EXPECT_TRUE(encoder.requests[1].solid);
  EXPECT_EQ(encoder.requests[1].dictionaryCode, 7);
  EXPECT_EQ(encoder.requests[1].filterHeader, 1);

  const Bytes archive = test::ReadAll(path);
  ASSERT_TRUE(std::equal(stub.begin(), stub.end(), archive.begin()));
  // The main header is read plain. Every later block is a length word and cipher bytes, whose
  // count must be a multiple of 8.
  const auto blocks = test::Walk(archive, stub.size(), [](Bytes& block) {
    EXPECT_EQ(block.size() % 8, 0u);
    for (auto& byte : block) byte ^= kXor;
  });
  std::string types;
  for (const auto& block : blocks) types += char(block.Type());
  // The comment C, the two entries and the signature block A; no S block appears.
  ASSERT_EQ(types, "RCDDA");
  EXPECT_EQ(blocks[0].Flags(), 0x20A6u);  // signed, kind-4 marker, comment, solid, encrypted headers
  EXPECT_EQ(blocks[2].Flags(), 0x1700u);
  // The two entry headers differ only in 0x0004, set on the second entry as on big.bin in the
  // solid archive test.
  EXPECT_EQ(blocks[3].Flags(), 0x1704u);
  EXPECT_EQ(blocks[3].header[12], 9);
  EXPECT_EQ(Get32(blocks[3].header, 25), 32u);  // packed, padded by the encryptor
  EXPECT_EQ(Get32(blocks[3].header, 29), 20u);
  // Only the first 20 data bytes are compared; the other 12 are the encryptor's 0xEE padding.
  EXPECT_EQ(Bytes(blocks[3].data.begin(), blocks[3].data.begin() + 20), Bytes(data.rbegin(), data.rend()));

  const auto& signature = blocks[4].header;
  ASSERT_EQ(signature.size(), 520u);
  // The signer's hashKind 2 shows in the flags word at 3.
  EXPECT_EQ(Get16(signature, 3), 2u);
  EXPECT_EQ(signature[7], 11);
  // The length counts from the file's start, so the 1000-byte stub is signed as well.
  EXPECT_EQ(signer.signedLength, archive.size() - 2 - 520);  // everything before the length word
}

}  // namespace
}  // namespace kvr
