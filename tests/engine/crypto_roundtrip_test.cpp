// Encrypted and signed archives from the archive writer, with its encryption and signing hooks served
// by OpenSSL: compressed entries of both kinds (the decoders' own read sizes), solid ones, an encrypted
// directory, volume sets, and the signature of the last volume.
#include <filesystem>

#include "archiver/archive_writer.h"
#include "archiver/lz/huffman_lz_encoder.h"
#include "engine_fixture.h"
#include "support/archive_crypto.h"

namespace kvr::test {
namespace {

namespace fs = std::filesystem;

class OpensslEntryEncryptor final : public EntryEncryptor {
 public:
  OpensslEntryEncryptor(int kind, std::string password) : kind_(kind), password_(std::move(password)) {}
  // Kind 1 gets its own flag; every other kind is marked as kind 2.
  uint16_t HeaderFlags() const override { return kind_ == 1 ? file_flag::kEncryptedKind1 : file_flag::kEncryptedKind2; }
  // The packed bytes are replaced in place with EncryptEntryData's output, whose length may
  // differ.
  ErrorCode Encrypt(std::vector<uint8_t>& packed) override {
    const std::string sealed =
        EncryptEntryData(kind_, password_, std::string_view(reinterpret_cast<const char*>(packed.data()), packed.size()));
    packed.assign(sealed.begin(), sealed.end());
    return ERR_NONE;
  }

 private:
  int kind_;
  std::string password_;
};

class BlowfishHeaderEncryptor final : public HeaderEncryptor {
 public:
  explicit BlowfishHeaderEncryptor(std::string password) : password_(std::move(password)) {}
  // Rounds up to whole 8-byte Blowfish blocks: 13 gives 16, 16 stays 16, 0 stays 0.
  size_t CipherSize(size_t plainSize) const override { return (plainSize + 7) / 8 * 8; }
  ErrorCode Encrypt(std::vector<uint8_t>& block) override {
    const Bytes sealed = EncryptBlock(block, password_);
    // EncryptBlock's output begins with a 2-byte length, which is dropped here.
    block.assign(sealed.begin() + 2, sealed.end());  // the writer stores the length itself
    return ERR_NONE;
  }

 private:
  std::string password_;
};

class OpensslSigner final : public ArchiveSigner {
 public:
  explicit OpensslSigner(const Signing& signing) : signing_(signing) {}
  ErrorCode Sign(FileHandle file, uint64_t signedLength, SignatureContent& out) override {
    Bytes prefix(signedLength);
    // The signed part always starts at offset 0. A failed seek or a short read gives
    // ERR_FILE_ACCESS.
    if (SeekFile(file, 0, SeekOrigin::Start) != 0 || ReadBytes(prefix.data(), prefix.size(), file) != int64_t(signedLength))
      return ERR_FILE_ACCESS;
    const Bytes block = SignatureBlock(prefix, signing_);
    out.hashKind = signing_.hashKind;
    // SignatureBlock output has 8 leading bytes, then the certificate, then the signature; only
    // those two fields are copied.
    std::copy_n(block.begin() + 8, kCertificateSize, out.certificate.begin());
    std::copy_n(block.begin() + 8 + kCertificateSize, kSignatureSize, out.signature.begin());
    return ERR_NONE;
  }

 private:
  Signing signing_;
};

// Word choice follows (i * 7 + i / 5) % 6, an irregular but repeatable order that still compresses
// well. The result is cut to exactly n bytes.
std::string Text(size_t n) {
  static const char* const kWords[] = {"cipher ", "block ", "key ", "round ", "volume ", "entry\n"};
  std::string s;
  for (size_t i = 0; s.size() < n; ++i) s += kWords[(i * 7 + i / 5) % 6];
  s.resize(n);
  return s;
}

// A linear congruential generator with a fixed seed gives the same poorly compressible bytes on
// every run.
std::string Noise(size_t n) {
  std::string s(n, '\0');
  uint32_t x = 12345;
  for (char& c : s) c = char((x = x * 1103515245 + 12345) >> 23);
  return s;
}

TEST_F(EngineTest, WriterArchivesWithEncryptionAndSignaturesRoundTrip) {
  const SigningKey signer(1024);
  struct Case {
    const char* what;
    int kind;
    bool solid;
    const char* directoryPassword;  // empty: plain directory
    uint64_t volumeSize;
    int hashKind;                   // -1: not signed
  };
  const Case cases[] = {
      {"kind 1, method 3", 1, false, "", 0, -1},
      {"kind 2, solid, encrypted directory, sha-256", 2, true, "dir", 0, 1},
      {"kind 2, volumes, encrypted directory, md5", 2, false, "dir", 10000, 2},
      {"kind 1, solid volumes, sha-512", 1, true, "", 7000, 0},
  };
  const std::vector<std::pair<std::string, std::string>> files = {
      {"text.txt", Text(150000)}, {"noise.bin", Noise(30000)}, {"small.txt", "tiny"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir / "set");
    fs::remove_all(dir / "out");
    fs::create_directories(dir / "set");
    OpensslEntryEncryptor encryptor(c.kind, "entry pass");
    BlowfishHeaderEncryptor headers(c.directoryPassword);
    Signing signing;
    signing.signer = &signer;
    // With no signer installed, the hash kind is unused, so 0 stands in.
    signing.hashKind = uint16_t(c.hashKind < 0 ? 0 : c.hashKind);
    OpensslSigner archiveSigner(signing);
    WriterOptions writerOptions;
    writerOptions.solid = c.solid;
    writerOptions.volumeSize = c.volumeSize;
    // The header encryptor is installed only when the case has a directory password.
    if (*c.directoryPassword != '\0') writerOptions.headerEncryptor = &headers;
    if (c.hashKind >= 0) writerOptions.signer = &archiveSigner;
    auto encoder = CreateHuffmanLzEncoder();
    ArchiveWriter writer;
    const std::string archive = dir / "set/crypt.kvr";
    ASSERT_EQ(writer.Create(archive, writerOptions), ERR_NONE);
    RegisterHuffmanLzEncoder(writer, *encoder);
    EntryWriteOptions entryOptions;
    entryOptions.method = 3;
    entryOptions.encryptor = &encryptor;
    for (const auto& [name, data] : files) {
      std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(data.data()), data.size());
      ASSERT_EQ(writer.AddData(bytes, name, EntryMetadata{}, entryOptions), ERR_NONE) << writer.ErrorText();
    }
    ASSERT_EQ(writer.Finish(), ERR_NONE) << writer.ErrorText();
    // Only volume sets write a second file named crypt.001.
    ASSERT_EQ(fs::exists(dir / "set/crypt.001"), c.volumeSize != 0);

    // The recorder is reset for each case, so password counts and answers do not carry over.
    recorder = Recorder{};
    recorder.filePasswords = {"entry pass"};
    recorder.directoryPasswords = {c.directoryPassword};
    ASSERT_EQ(Extract(archive), ERR_NONE);
    for (const auto& [name, data] : files) EXPECT_TRUE(ReadWholeFile(Out(name)) == data) << name;
    // Three encrypted entries, yet only one file-password request: the answer is reused.
    EXPECT_EQ(recorder.filePasswordNames.size(), 1u);
    EXPECT_EQ(recorder.directoryPasswordNames.size(), *c.directoryPassword != '\0' ? 1u : 0u);

    if (c.hashKind < 0) continue;
    recorder = Recorder{};
    recorder.directoryPasswords = {c.directoryPassword};
    std::vector<FileEntry> entries;
    ArchiveInfo info;
    // The "/" selection lists no entries but still fills info. The directory password is supplied
    // again because the listing must read the encrypted directory.
    ASSERT_EQ(List(archive, entries, &info, "/"), ERR_NONE);
    EXPECT_EQ(info.signature.valid, 1u);
  }
}

}  // namespace
}  // namespace kvr::test
