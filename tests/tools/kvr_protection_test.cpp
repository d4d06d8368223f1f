// Passwords and signatures as a user asks for them on the kvr command line: which flags and ciphers
// each option combination writes (checked by opening the bytes with the reader's own primitives), the
// terminal prompt, the key files and certificates of the signing workflow, and refused requests.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "crypto/entry_decryption.h"
#include "crypto/header_decryption.h"
#include "format/block_format.h"
#include "format/little_endian.h"
#include "kvr_process.h"
#include "support/temp_dir.h"

namespace kvr::test {
namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;
using Bytes = std::vector<uint8_t>;

// The password most rows use; pw.txt begins with it, and every run checks that it never appears in
// kvr's output.
constexpr const char* kSecret = "Sekr1tWord";
// Size of the main header at the start of the file. Its flags are read from offset 3, and the
// entry header (or the encrypted directory's 16-bit length) follows it.
constexpr size_t kMainHeaderBytes = 25;
const std::string kContent = "the one stored file of these archives, long enough for several blocks";

// The main header's flags, the single entry's flags and its packed bytes, with the directory opened
// by `directoryPassword` when it is encrypted.
constexpr size_t kEndBlockBytes = 7;

// What ReadSingleEntry recovers from an archive that holds one file. The fields stay zero or empty
// when the file is too short or its sizes do not fit.
struct SingleEntry {
  uint16_t mainFlags = 0;
  uint16_t entryFlags = 0;
  Bytes packed;
};

// Reads the archive as main header, then entry header (plain, or one encrypted block after a
// 16-bit length), then packed data, then end block. Example: with no encryption, a 200-byte file
// and an entry header that says 80 packed bytes, packed is bytes 113 to 192, just before the
// 7-byte end block.
SingleEntry ReadSingleEntry(const std::string& path, const std::string& directoryPassword) {
  const std::string file = ReadWholeFile(path);
  const Bytes bytes(file.begin(), file.end());
  SingleEntry entry;
  // If the file is too short for the header and a length, the zeroed entry makes the caller's flag
  // checks fail rather than reading out of range.
  if (bytes.size() < kMainHeaderBytes + 2) return entry;
  entry.mainFlags = LoadLe16(&bytes[3]);
  Bytes header(bytes.begin() + kMainHeaderBytes, bytes.end());
  // The entry's data comes last, in front of the end block (kept whole in 8-byte cipher blocks after
  // its length when the directory is encrypted).
  size_t endBlock = kEndBlockBytes;
  // With an encrypted directory the entry header cannot be read in place. It is copied out using
  // its stored length and decrypted with the directory password.
  if (entry.mainFlags & main_flag::kEncryptedHeaders) {
    const size_t length = LoadLe16(&bytes[kMainHeaderBytes]);
    header.assign(bytes.begin() + kMainHeaderBytes + 2, bytes.begin() + ptrdiff_t(kMainHeaderBytes + 2 + length));
    // Decrypts the copy in place; both size arguments are the copy's length.
    DecryptHeaderBytes(reinterpret_cast<const uint8_t*>(directoryPassword.data()), directoryPassword.size(),
                       header.data(), header.size(), header.size());
    endBlock = 2 + 8;
  }
  // Entry flags are at offset 3 of the decrypted or plain entry header, and the 32-bit packed size
  // is at offset 25.
  entry.entryFlags = LoadLe16(&header[3]);
  const size_t packedSize = LoadLe32(&header[25]);
  // If the packed size cannot fit before the end block, packed is left empty, so the content
  // checks fail instead of reading outside the file.
  if (packedSize + endBlock > bytes.size()) return entry;
  const auto dataEnd = bytes.end() - ptrdiff_t(endBlock);
  entry.packed.assign(dataEnd - ptrdiff_t(packedSize), dataEnd);
  return entry;
}

// The packed bytes opened with the reader's key for `kind` and `password`.
std::string OpenPacked(Bytes packed, int kind, const std::string& password) {
  // packed is taken by value, so decryption works on this call's own vector. A key setup the
  // reader refuses shows up as a test failure. The result keeps any trailing padding, which
  // callers cut off with substr.
  AesSchedule schedule;
  EXPECT_EQ(SetUpEntryCipher(schedule, kind, reinterpret_cast<const uint8_t*>(password.data()), password.size()),
            ERR_NONE);
  DecryptEntryBlocks(schedule, packed.data(), packed.size(), packed.size());
  return std::string(packed.begin(), packed.end());
}

class KvrProtectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteWholeFile(dir_ / "data.txt", kContent);
    // The line ends in CRLF and a second line follows. The password-file row expects exactly
    // kSecret, so both the CR and the second line must be dropped.
    WriteWholeFile(dir_ / "pw.txt", std::string(kSecret) + "\r\nsecond line\n");
    // A single empty line, which the table expects to give the empty password.
    WriteWholeFile(dir_ / "empty.txt", "\n");
  }
  // -f makes each call replace the previous out.kvr. With -m 0 the packed bytes of an unencrypted
  // entry equal kContent, as the kind-0 row checks.
  KvrRun Add(Args options) {
    Args args{"a", "-f", "-m", "0", "out.kvr", "data.txt"};
    args.insert(args.end(), options.begin(), options.end());
    return RunKvr(args, dir_.Path());
  }
  TempDir dir_;
};

TEST_F(KvrProtectionTest, OptionsChooseTheCiphersAndTheirPasswords) {
  const struct {
    const char* name;
    Args options;
    // 1 expects kEncryptedKind1 and 2 expects kEncryptedKind2; the value is also the kind handed
    // to SetUpEntryCipher.
    int kind;  // 0: entries not encrypted
    const char* entryPassword;
    const char* directoryPassword;  // nullptr: directory not encrypted
  } rows[] = {
      {"AES-256 by default", {"-p", kSecret}, 2, kSecret, nullptr},
      {"AES-128", {"-p", kSecret, "--aes", "128"}, 1, kSecret, nullptr},
      {"first line of a password file", {"--password-file", "pw.txt", "--aes", "128"}, 1, kSecret, nullptr},
      {"empty password from a file", {"--password-file", "empty.txt"}, 2, "", nullptr},
      {"directory with the file password", {"-p", kSecret, "--encrypt-headers"}, 2, kSecret, kSecret},
      {"directory with its own password", {"-p", kSecret, "--header-password", "other"}, 2, kSecret, "other"},
      {"directory only", {"--header-password", "other"}, 0, "", "other"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const KvrRun run = Add(row.options);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // A password is not echoed in any output, whether it was given as an argument or read from
    // pw.txt.
    EXPECT_EQ((run.out + run.err).find(kSecret), std::string::npos);
    // When the directory is not encrypted, the empty password is passed and ReadSingleEntry does
    // not use it.
    const SingleEntry entry = ReadSingleEntry(dir_ / "out.kvr", row.directoryPassword ? row.directoryPassword : "");
    EXPECT_EQ((entry.mainFlags & main_flag::kEncryptedHeaders) != 0, row.directoryPassword != nullptr);
    // Keeps only the two cipher-kind bits, so at most one of them may be set for a row to pass.
    const uint16_t kindFlags = entry.entryFlags & (file_flag::kEncryptedKind1 | file_flag::kEncryptedKind2);
    EXPECT_EQ(kindFlags, row.kind == 1   ? file_flag::kEncryptedKind1
                         : row.kind == 2 ? file_flag::kEncryptedKind2
                                         : 0);
    if (row.kind == 0) {
      EXPECT_EQ(std::string(entry.packed.begin(), entry.packed.end()), kContent);
      continue;
    }
    // Encrypted data fills whole 16-byte blocks, so only the first kContent.size() bytes of the
    // opened text are compared.
    EXPECT_EQ(entry.packed.size() % 16, 0u);
    EXPECT_EQ(OpenPacked(entry.packed, row.kind, row.entryPassword).substr(0, kContent.size()), kContent);
  }
}

TEST_F(KvrProtectionTest, PasswordPromptAsksTwiceWithoutEcho) {
  // Each prompt that ends in ': ' gets the next answer; two equal answers fill the prompt and its
  // confirmation.
  KvrRun run = RunKvrOnTerminal({"a", "-m", "0", "out.kvr", "data.txt", "-p"}, dir_.Path(), ": ",
                                {"typed secret", "typed secret"});
  ASSERT_EQ(run.exitCode, 0) << run.out;
  // With echo on, the terminal output would contain the typed text.
  EXPECT_EQ(run.out.find("typed secret"), std::string::npos) << run.out;
  const SingleEntry entry = ReadSingleEntry(dir_ / "out.kvr", "");
  // The directory is not encrypted, so the entry is opened with kind 2, the default AES-256.
  EXPECT_EQ(OpenPacked(entry.packed, 2, "typed secret").substr(0, kContent.size()), kContent);

  run = RunKvrOnTerminal({"a", "-m", "0", "other.kvr", "data.txt", "-p"}, dir_.Path(), ": ", {"one", "two"});
  // Different answers are refused with status 2, and no archive is written.
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.out.find("differ"), std::string::npos) << run.out;
  EXPECT_FALSE(fs::exists(dir_ / "other.kvr"));
}

TEST_F(KvrProtectionTest, SigningWorkflowFiles) {
  ASSERT_EQ(RunKvr({"keygen", "root"}, dir_.Path()).exitCode, 0);
  ASSERT_EQ(RunKvr({"keygen", "--bits", "1024", "signer"}, dir_.Path()).exitCode, 0);
  struct stat key {};
  ASSERT_EQ(::stat((dir_ / "signer.key").c_str(), &key), 0);
  // Only the owner may read and write the private key file.
  EXPECT_EQ(key.st_mode & 0777, 0600u);
  const std::string record = ReadWholeFile(dir_ / "signer.pub");
  // The public record is 258 bytes and starts with the key size in bits as a 16-bit little-endian
  // value.
  ASSERT_EQ(record.size(), 258u);
  EXPECT_EQ(uint8_t(record[0]) | uint8_t(record[1]) << 8, 1024);
  const std::string privateKey = ReadWholeFile(dir_ / "signer.key");
  EXPECT_EQ(RunKvr({"keygen", "signer"}, dir_.Path()).exitCode, 2);  // never replaced unasked
  EXPECT_EQ(ReadWholeFile(dir_ / "signer.key"), privateKey);

  const KvrRun certify = RunKvr(
      {"certify", "--root", "root.key", "--signer", "signer.pub", "--name", "Release Team", "-o", "signer.cert"},
      dir_.Path());
  ASSERT_EQ(certify.exitCode, 0) << certify.err;
  EXPECT_EQ(ReadWholeFile(dir_ / "signer.cert").size(), kCertificateSize);

  // The signature block is the last kSignatureBlockSize bytes of the archive, and the archive's
  // main flags must mark it as signed.
  for (const char* hash : {"sha512", "sha256", "md5"}) {
    SCOPED_TRACE(hash);
    const KvrRun run = Add({"--sign", "signer.key", "--certificate", "signer.cert", "--hash", hash});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string archive = ReadWholeFile(dir_ / "out.kvr");
    ASSERT_GT(archive.size(), kSignatureBlockSize);
    EXPECT_EQ(LoadLe16(reinterpret_cast<const uint8_t*>(&archive[3])) & main_flag::kSigned, main_flag::kSigned);
    const std::string block = archive.substr(archive.size() - kSignatureBlockSize);
    // Byte 2 of the block is 'A' and byte 3 is the hash id (0 sha512, 1 sha256, 2 md5). From byte
    // 8 on, the block holds the certificate file unchanged.
    EXPECT_EQ(block[2], 'A');
    EXPECT_EQ(block[3], std::string(hash) == "sha512" ? 0 : std::string(hash) == "sha256" ? 1 : 2);
    EXPECT_EQ(block.substr(8, kCertificateSize), ReadWholeFile(dir_ / "signer.cert"));
  }
}

TEST_F(KvrProtectionTest, RefusedRequests) {
  // An empty file that serves only as the carried archive in the sfx row.
  WriteWholeFile(dir_ / "plain.kvr", "");
  ASSERT_EQ(RunKvr({"keygen", "k"}, dir_.Path()).exitCode, 0);
  // One byte over the 271-byte limit that the refusal names.
  const std::string tooLong(272, 'p');
  const struct {
    const char* name;
    Args args;
    const char* wantErr;
  } rows[] = {
      {"no terminal to ask", {"a", "new.kvr", "data.txt", "-p"}, "no terminal"},
      {"directory without a password", {"a", "new.kvr", "data.txt", "--encrypt-headers"}, "needs a password"},
      {"empty directory password", {"a", "new.kvr", "data.txt", "--header-password", ""}, "must not be empty"},
      {"password too long", {"a", "new.kvr", "data.txt", "-p", tooLong}, "at most 271"},
      {"odd key size", {"a", "new.kvr", "data.txt", "-p", kSecret, "--aes", "192"}, "--aes"},
      {"missing password file", {"a", "new.kvr", "data.txt", "--password-file", "nope"}, "nope"},
      {"key without certificate", {"a", "new.kvr", "data.txt", "--sign", "k.key"}, "--certificate"},
      {"certificate of the wrong size", {"a", "new.kvr", "data.txt", "--sign", "k.key", "--certificate", "k.pub"},
       "384 bytes"},
      {"public key as private key", {"a", "new.kvr", "data.txt", "--sign", "k.pub", "--certificate", "k.pub"},
       "private key"},
      {"carried archive", {"sfx", "new.kvr", "--archive", "plain.kvr", "-p", kSecret}, "cannot be encrypted"},
      {"larger key", {"keygen", "--bits", "2048", "new"}, "1024 bits"},
      {"long signer name",
       {"certify", "--root", "k.key", "--signer", "k.pub", "--name", std::string(93, 'n'), "-o", "new.kvr"},
       "1 to 92 bytes"},
      {"record that is no record", {"certify", "--root", "k.key", "--signer", "k.key", "--name", "n", "-o", "new.kvr"},
       "longer than 258 bytes"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const KvrRun run = RunKvr(row.args, dir_.Path());
    // Every refusal exits with status 2, gives its reason on stderr, shows no password and leaves
    // new.kvr unwritten.
    EXPECT_EQ(run.exitCode, 2) << run.err;
    EXPECT_NE(run.err.find(row.wantErr), std::string::npos) << run.err;
    EXPECT_EQ((run.out + run.err).find(kSecret), std::string::npos);
    EXPECT_FALSE(fs::exists(dir_ / "new.kvr"));
  }
}

}  // namespace
}  // namespace kvr::test
