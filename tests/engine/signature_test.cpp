// Signature checks through GetArchiveInfo: valid signatures of every hash kind, behind a program part
// and inside an encrypted directory; one changed byte anywhere before the block; and the malformed and
// foreign blocks, each with its own code.
#include <filesystem>

#include "engine_fixture.h"
#include "platform/file_time.h"
#include "support/archive_crypto.h"

namespace kvr::test {
namespace {

const SigningKey& Signer() {
  static const SigningKey signer(1024);
  return signer;
}

// A signed archive behind `program` bytes (a self-extractor's executable part), its directory
// encrypted when `directoryPassword` is given.
Bytes SignedArchive(const Signing& signing, const std::string& program = "", const std::string& directoryPassword = "") {
  RawArchive raw;
  raw.Data(program);
  const bool encrypted = !directoryPassword.empty();
  raw.Main(uint16_t(0x2000 | (encrypted ? 0x0002 : 0)));
  const auto file = [](RawArchive& r) { r.FileWithData({.name = "signed.txt", .data = "contents"}); };
  if (encrypted) {
    AppendEncrypted(raw, directoryPassword, [](RawArchive& r) { r.File({.name = "signed.txt", .data = "contents"}); });
    raw.Data("contents");
  } else {
    file(raw);
  }
  const Bytes block = SignatureBlock(raw.bytes, signing);
  if (encrypted) {
    const Bytes sealed = EncryptBlock(block, directoryPassword);
    raw.bytes.insert(raw.bytes.end(), sealed.begin(), sealed.end());
  } else {
    raw.bytes.insert(raw.bytes.end(), block.begin(), block.end());
  }
  return raw.bytes;
}

class SignatureTest : public EngineTest {
 protected:
  // GetArchiveInfo's code and signature part for `bytes`, selecting no entry as the self-extractor does.
  ErrorCode Check(const Bytes& bytes, SignatureInfo& signature) {
    WriteBytesFile(dir / "signed.kvr", bytes);
    std::vector<FileEntry> entries;
    ArchiveInfo info;
    const ErrorCode code = List(dir / "signed.kvr", entries, &info, "/");
    signature = info.signature;
    return code;
  }
  std::string Signer(const SignatureInfo& signature) const {
    return std::string(signature.signer, strnlen(signature.signer, sizeof signature.signer));
  }
};

TEST_F(SignatureTest, ValidSignaturesOfEveryHashKind) {
  struct Case {
    const char* what;
    uint16_t hashKind;
    std::string program;
    std::string directoryPassword;
  };
  const std::string program(70000, '\x90');  // more than one 64 KiB hashing piece
  const Case cases[] = {
      {"sha-512", 0, "", ""},
      {"sha-256 behind a program", 1, program, ""},
      {"md5 in an encrypted directory", 2, "", "dir pass"},
      {"sha-512 behind a program, encrypted directory", 0, program, "dir pass"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    recorder = Recorder{};
    recorder.directoryPasswords = {c.directoryPassword};
    Signing signing;
    signing.signer = &kvr::test::Signer();
    signing.hashKind = c.hashKind;
    SignatureInfo signature;
    ASSERT_EQ(Check(SignedArchive(signing, c.program, c.directoryPassword), signature), ERR_NONE);
    EXPECT_EQ(signature.valid, 1u);
    EXPECT_EQ(Signer(signature), "Test Signer");
    FileTime expected = 0;
    ASSERT_TRUE(DosToUtc(DosDateTime::FromPacked(signing.dosTime), expected));
    EXPECT_EQ(signature.signingTime.Get(), expected);
    EXPECT_EQ(recorder.runKind, kRunKindSignature);
    // Every byte before the block was hashed.
    const size_t blockOnDisk = kSignatureBlockSize + (c.directoryPassword.empty() ? 0 : 2);
    EXPECT_EQ(recorder.runTotal, ReadWholeFile(dir / "signed.kvr").size() - blockOnDisk);
  }
}

TEST_F(SignatureTest, OneChangedByteBeforeTheBlockBreaksIt) {
  Signing signing;
  signing.signer = &kvr::test::Signer();
  const Bytes good = SignedArchive(signing, "program part");
  const size_t dataEnd = good.size() - kSignatureBlockSize;
  // In the program part, and at both ends of the entry's packed data (headers have check values of
  // their own).
  for (size_t at : {size_t(3), dataEnd - 8, dataEnd - 1}) {
    SCOPED_TRACE(at);
    Bytes bad = good;
    bad[at] ^= 1;
    SignatureInfo signature;
    EXPECT_EQ(Check(bad, signature), ERR_SIGNATURE_BROKEN);
    EXPECT_EQ(signature.valid, 0u);
    // Extraction options that ignore a broken signature clear the code, and the signature stays invalid.
    options.ignoreBrokenSignature = 1;
    engine.SetOptions(kExtractOptionsKind, &options);
    EXPECT_EQ(Check(bad, signature), ERR_NONE);
    EXPECT_EQ(signature.valid, 0u);
    options.ignoreBrokenSignature = 0;  // closing the archive has dropped the options
  }
}

TEST_F(SignatureTest, MalformedAndForeignBlocksGiveTheirCodes) {
  const SigningKey otherRoot(1024);
  const auto none = [](Signing&) {};
  const auto keep = [](Bytes&) {};
  struct Case {
    const char* what;
    ErrorCode expected;
    void (*sign)(Signing&);
    void (*damage)(Bytes& archive);
  };
  const Case cases[] = {
      {"certificate under another root", ERR_SIGNATURE_DECRYPT, none, keep},
      {"version 10", ERR_SIGNATURE_FORMAT, [](Signing& s) { s.version = 10; }, keep},
      {"signed record of 67 bytes", ERR_SIGNATURE_FORMAT, [](Signing& s) { s.recordSize = 67; }, keep},
      {"signer name without its end", ERR_SIGNATURE_FORMAT, [](Signing& s) { s.signerName.assign(93, 'n'); }, keep},
      {"truncated block", ERR_SIGNATURE_BROKEN, none, [](Bytes& a) { a.resize(a.size() - 1); }},
      {"block check value", ERR_SIGNATURE_BROKEN, none, [](Bytes& a) { a[a.size() - 200] ^= 1; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Signing signing;
    signing.signer = &kvr::test::Signer();
    if (c.expected == ERR_SIGNATURE_DECRYPT) signing.root = &otherRoot;
    c.sign(signing);
    Bytes archive = SignedArchive(signing);
    c.damage(archive);
    SignatureInfo signature;
    EXPECT_EQ(Check(archive, signature), c.expected);
    EXPECT_EQ(signature.valid, 0u);
  }
}

TEST_F(SignatureTest, UnsignedArchivesAndSignedOnesWithoutABlockAreNotChecked) {
  for (uint16_t flags : {uint16_t(0), uint16_t(0x2000)}) {
    RawArchive raw;
    raw.Main(flags);
    raw.FileWithData({.name = "a", .data = "a"});
    raw.End();
    SignatureInfo signature;
    EXPECT_EQ(Check(raw.bytes, signature), ERR_NONE);
    EXPECT_EQ(signature.valid, 0u);
    EXPECT_NE(recorder.runKind, kRunKindSignature);
  }
}

}  // namespace
}  // namespace kvr::test
