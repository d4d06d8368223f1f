// Encrypted and signed archives made by `kvr a` and `kvr sfx` and read back by the same tool: every
// cipher combination round trips (also split over volumes and inside self-extractors), a wrong
// password is asked again, and `kvr verify` reports signatures of every hash kind by result.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "kvr_process.h"
#include "support/temp_dir.h"

namespace kvr::test {
namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;

std::string Pattern(size_t size) {
  std::string data(size, '\0');
  for (size_t i = 0; i < size; ++i) data[i] = char((i * 29 + i / 97) & 0xFF);
  return data;
}

// Files of 0, 1 and 16 bytes (the cipher's block), a text and one of several volumes' worth.
void MakeTree(const TempDir& dir) {
  fs::create_directories(dir / "src/sub");
  WriteWholeFile(dir / "src/empty.bin", "");
  WriteWholeFile(dir / "src/one.bin", "1");
  WriteWholeFile(dir / "src/block.bin", "sixteen bytes!!!");
  std::string text;
  for (int i = 0; i < 2000; ++i) text += "line " + std::to_string(i) + " of a text to pack\n";
  WriteWholeFile(dir / "src/sub/text.txt", text);
  WriteWholeFile(dir / "src/sub/data.bin", Pattern(20000));
}

void ExpectSameFiles(const std::string& from, const std::string& to) {
  size_t files = 0;
  for (const auto& item : fs::recursive_directory_iterator(from)) {
    if (item.is_directory()) continue;
    const std::string relative = fs::relative(item.path(), from).string();
    EXPECT_TRUE(ReadWholeFile(to + "/" + relative) == ReadWholeFile(item.path().string())) << relative;
    ++files;
  }
  EXPECT_EQ(files, 5u);
}

Args Joined(Args first, const Args& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

TEST(KvrEncryptionTest, EveryCombinationComesBack) {
  const struct {
    const char* name;
    Args addOptions;
    Args readOptions;
  } rows[] = {
      {"AES-256", {"-p", "pw"}, {"-p", "pw"}},
      {"AES-128, method 4", {"-m", "4", "-p", "pw", "--aes", "128"}, {"-p", "pw"}},
      {"AES-256, empty password", {"--password-file", "empty.txt"}, {"--password-file", "empty.txt"}},
      {"AES-128, empty password", {"--password-file", "empty.txt", "--aes", "128"}, {"--password-file", "empty.txt"}},
      {"directory only", {"--header-password", "hp"}, {"-p", "hp"}},
      {"both, one password", {"-m", "7", "-p", "pw", "--encrypt-headers"}, {"-p", "pw"}},
      {"both, two passwords", {"-m", "6", "-p", "pw", "--header-password", "hp"}, {"-p", "pw", "--dir-password", "hp"}},
      {"split over volumes", {"-m", "0", "-p", "pw", "--volume-size", "7k"}, {"-p", "pw"}},
      {"split, solid, both", {"-m", "2", "--solid", "-p", "pw", "--encrypt-headers", "--volume-size", "5k"}, {"-p", "pw"}},
  };
  TempDir dir;
  MakeTree(dir);
  WriteWholeFile(dir / "empty.txt", "\n");
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    for (const char* made : {"archive", "self-extractor"}) {
      SCOPED_TRACE(made);
      const bool sfx = std::string(made) != "archive";
      if (sfx && std::find(row.addOptions.begin(), row.addOptions.end(), "--volume-size") != row.addOptions.end())
        continue;  // self-extractors are single files
      fs::remove_all(dir / "out");
      for (const auto& item : fs::directory_iterator(dir.Path()))
        if (item.path().stem() == "made") fs::remove(item.path());
      const std::string file = sfx ? "made.sfx" : "made.kvr";
      const KvrRun add = RunKvr(Joined({sfx ? "sfx" : "a", file, "src"}, row.addOptions), dir.Path());
      ASSERT_EQ(add.exitCode, 0) << add.err;
      const KvrRun test = RunKvr(Joined({"t", file}, row.readOptions), dir.Path());
      EXPECT_EQ(test.exitCode, 0) << test.out << test.err;
      const KvrRun extract = RunKvr(Joined({"x", "-o", "out", file}, row.readOptions), dir.Path());
      ASSERT_EQ(extract.exitCode, 0) << extract.err;
      ExpectSameFiles(dir / "src", dir / "out/src");
    }
  }
}

TEST(KvrEncryptionTest, WrongPasswordAsksAgainOrCancels) {
  TempDir dir;
  MakeTree(dir);
  ASSERT_EQ(RunKvr({"a", "-m", "4", "-p", "right", "made.kvr", "src/sub/data.bin"}, dir.Path()).exitCode, 0);
  // Without a terminal a wrong password cannot be corrected: cancelled, nothing left behind.
  KvrRun run = RunKvr({"x", "-o", "out", "-p", "wrong", "made.kvr"}, dir.Path());
  EXPECT_EQ(run.exitCode, 9) << run.err;
  EXPECT_FALSE(fs::exists(dir / "out/data.bin"));
  // On a terminal the question comes again until the password fits; nothing typed is shown.
  run = RunKvrOnTerminal({"x", "-o", "out", "made.kvr"}, dir.Path(), ": ", {"wrong", "right"});
  EXPECT_EQ(run.exitCode, 0) << run.out;
  EXPECT_EQ(run.out.find("wrong"), std::string::npos) << run.out;
  EXPECT_TRUE(ReadWholeFile(dir / "out/data.bin") == Pattern(20000)) << run.out;
}

// `kvr verify` (or another command) of a build that trusts the tests' root key.
KvrRun Verify(const Args& args, const std::string& folder, const char* command = "verify") {
  return RunDetached(KVR_TEST_ROOT_TOOL_PATH, Joined({command}, args), folder);
}

TEST(KvrSignatureTest, VerifyReportsByResult) {
  TempDir dir;
  MakeTree(dir);
  const std::string root = std::string(KVR_SOURCE_DIR) + "/tests/support/keys/test_root.pem";
  ASSERT_EQ(RunKvr({"keygen", "signer"}, dir.Path()).exitCode, 0);
  ASSERT_EQ(RunKvr({"keygen", "other"}, dir.Path()).exitCode, 0);
  ASSERT_EQ(RunKvr({"certify", "--root", root, "--signer", "signer.pub", "--name", "Release Team", "-o", "good.cert"},
                   dir.Path()).exitCode, 0);
  ASSERT_EQ(RunKvr({"certify", "--root", "other.key", "--signer", "signer.pub", "--name", "Release Team", "-o",
                    "foreign.cert"}, dir.Path()).exitCode, 0);
  const Args sign{"--sign", "signer.key", "--certificate", "good.cert"};
  const struct {
    const char* name;
    Args make;
    Args verifyOptions;
  } good[] = {
      {"sha512", Joined({"a", "s.kvr", "src"}, sign), {}},
      {"sha256, encrypted directory", Joined({"a", "s.kvr", "src", "-p", "pw", "--encrypt-headers", "--hash", "sha256"}, sign), {"-p", "pw"}},
      {"md5, method 4", Joined({"a", "s.kvr", "src", "-m", "4", "--hash", "md5"}, sign), {}},
      {"self-extractor", Joined({"sfx", "s.kvr", "src", "-m", "2"}, sign), {}},
  };
  for (const auto& row : good) {
    SCOPED_TRACE(row.name);
    fs::remove(dir / "s.kvr");
    ASSERT_EQ(RunKvr(row.make, dir.Path()).exitCode, 0);
    KvrRun run = Verify(Joined(row.verifyOptions, {"s.kvr"}), dir.Path());
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("signed by Release Team on "), std::string::npos) << run.out;
    run = Verify(Joined(row.verifyOptions, {"s.kvr"}), dir.Path(), "t");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("signed by Release Team on "), std::string::npos) << run.out;
    // One byte changed anywhere before the signature (here in the middle of the file): `t` reports the
    // signature as well, although it goes on past the entry that byte may have broken.
    std::string bytes = ReadWholeFile(dir / "s.kvr");
    bytes[bytes.size() / 2] ^= 0x20;
    WriteWholeFile(dir / "changed.kvr", bytes);
    for (const std::string command : {"verify", "t"}) {
      // A damaged encrypted entry reads as a wrong password, which ends a run that cannot ask.
      if (command == "t" && !row.verifyOptions.empty()) continue;
      run = Verify(Joined(row.verifyOptions, {"changed.kvr"}), dir.Path(), command.c_str());
      EXPECT_EQ(run.exitCode, 8) << command;
      EXPECT_NE(run.err.find("ERR_SIGNATURE_BROKEN"), std::string::npos) << command << run.err;
    }
  }

  const struct {
    const char* name;
    Args make;
    int wantExit;
    const char* wantErr;
  } bad[] = {
      {"not signed", {"a", "s.kvr", "src"}, 1, "not signed"},
      {"certificate under another root",
       {"a", "s.kvr", "src", "--sign", "signer.key", "--certificate", "foreign.cert"}, 8, "ERR_SIGNATURE_DECRYPT"},
      {"certificate of another signer", {"a", "s.kvr", "src", "--sign", "other.key", "--certificate", "good.cert"}, 8,
       "ERR_SIGNATURE"},
  };
  for (const auto& row : bad) {
    SCOPED_TRACE(row.name);
    fs::remove(dir / "s.kvr");
    ASSERT_EQ(RunKvr(row.make, dir.Path()).exitCode, 0);
    const KvrRun run = Verify({"s.kvr"}, dir.Path());
    EXPECT_EQ(run.exitCode, row.wantExit);
    EXPECT_NE(run.err.find(row.wantErr), std::string::npos) << run.err;
  }
}

}  // namespace
}  // namespace kvr::test
