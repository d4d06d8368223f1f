// The file an extraction would replace, and the check that a failed or interrupted extraction left it
// alone: out/f with a hard link out/hard, both with the old bytes, and no temporary file beside them.
// Also interrupts a child process while it writes such a file.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>

#include "support/temp_dir.h"

namespace kvr::test {

inline constexpr const char* kOldContents = "old contents\n";

inline void WriteOldFile(const std::string& folder) {
  std::filesystem::create_directories(folder);
  WriteWholeFile(folder + "/f", kOldContents);
  ASSERT_EQ(::link((folder + "/f").c_str(), (folder + "/hard").c_str()), 0);
}

inline std::set<std::string> NamesIn(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

inline void ExpectOldFileIntact(const std::string& folder) {
  EXPECT_EQ(ReadWholeFile(folder + "/f"), kOldContents);
  EXPECT_EQ(ReadWholeFile(folder + "/hard"), kOldContents);
  EXPECT_EQ(NamesIn(folder), (std::set<std::string>{"f", "hard"}));
}

inline bool HasTemporaryFile(const std::string& folder) {
  for (const std::string& name : NamesIn(folder))
    if (name.starts_with(".kvr") && name.ends_with(".tmp")) return true;
  return false;
}

// True once a temporary output file shows up in `folder`; false when `child` ended or 30 s passed.
inline bool AwaitTemporaryFile(pid_t child, const std::string& folder) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline) {
    if (HasTemporaryFile(folder)) return true;
    if (::waitpid(child, nullptr, WNOHANG) == child) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return false;
}

// Stops `child` while it writes into `folder`, runs `interrupt` (which sends it a signal) and lets it
// go on; true when the child was caught in the middle of its write. False when it ended first, or had
// put its file in place by the time it stopped (it is then let go on, not interrupted).
template <typename Interrupt>
bool InterruptWhileWriting(pid_t child, const std::string& folder, Interrupt interrupt) {
  if (!AwaitTemporaryFile(child, folder)) return false;
  ::kill(child, SIGSTOP);
  const bool writing = HasTemporaryFile(folder);
  if (writing) interrupt();
  ::kill(child, SIGCONT);
  return writing;
}

// Runs `attempt` (true when it caught a child in the middle of writing folder/f) until it does: on a
// busy machine the child may write the whole file before this process looks, and the old file is
// then put back for the next try.
template <typename Attempt>
void UntilCaughtWhileWriting(const std::string& folder, Attempt attempt) {
  constexpr int kTries = 5;
  for (int tried = 1; !attempt(); ++tried) {
    ASSERT_LT(tried, kTries) << "the child always finished before it could be interrupted";
    std::filesystem::remove_all(folder);
    WriteOldFile(folder);
  }
}

inline int WaitStatus(pid_t child) {
  int wait = 0;
  ::waitpid(child, &wait, 0);
  return WIFEXITED(wait) ? WEXITSTATUS(wait) : 1000 + WTERMSIG(wait);
}

// A tmpfs of `bytes` at `path` for the length of a scope, standing in for a full disk; mounted only
// when the test runs as root.
class SmallDisk {
 public:
  SmallDisk(const std::string& path, size_t bytes) : path_(path) {
    std::filesystem::create_directories(path);
    const std::string size = "size=" + std::to_string(bytes);
    mounted_ = ::geteuid() == 0 && ::mount("tmpfs", path.c_str(), "tmpfs", 0, size.c_str()) == 0;
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  bool Mounted() const { return mounted_; }

 private:
  std::string path_;
  bool mounted_ = false;
};

}  // namespace kvr::test
