// Path operations that ask or change the file system. Existence counts a symbolic link itself (even a
// dangling one) as an entry, so output code sees it and the no-follow open refuses it, instead of
// taking the name as free.
#include "platform/fs_paths.h"

#include <cerrno>
#include <cstdlib>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/attributes.h"
#include "platform/file_time.h"
#include "util/path.h"

namespace kvr {
namespace {

constexpr size_t kMaxStemDigits = 8;
// Draws of MakeUniqueName and CreateUniqueFile before they give up; only a folder flooded with its names gets this far.
constexpr int kMaxNameDraws = 100000;

std::string ReadLinkText(const char* link) {
  std::string text(256, '\0');
  for (;;) {
    ssize_t n = ::readlink(link, text.data(), text.size());
    if (n < 0) return {};
    if (size_t(n) < text.size()) {
      text.resize(size_t(n));
      return text;
    }
    if (text.size() >= 65536) return {};
    text.resize(text.size() * 2);
  }
}

// The names MakeUniqueName and CreateUniqueFile try: base's folder part + a decimal stem from a
// generator seeded with the current second + extension. One seed per second keeps the name
// reproducible within that second; further draws come from the same generator, so a taken name costs
// one more draw instead of a wait for the clock to move. Always inlined: the stub carries only one of
// its two users and is kept small.
class NameDraws {
 public:
  [[gnu::always_inline]] explicit NameDraws(std::string_view base)
      : folder_(CopyFolderPart(base)),
        generator_(static_cast<std::minstd_rand::result_type>(CurrentUnixSeconds())) {
    AddSeparator(folder_);
  }
  [[gnu::always_inline]] std::string Next(std::string_view extension) {
    std::string stem = std::to_string(generator_());
    if (stem.size() > kMaxStemDigits) stem.resize(kMaxStemDigits);
    std::string candidate = folder_;
    candidate.append(stem).append(extension);
    return candidate;
  }

 private:
  std::string folder_;
  std::minstd_rand generator_;
};

}  // namespace

bool IsFolder(const char* path) {
  struct stat st;
  return path != nullptr && ::stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

bool FileExists(const char* path) {
  struct stat st;
  if (path == nullptr || ::lstat(path, &st) != 0) return false;
  return !S_ISDIR(st.st_mode) && !IsFolder(path);
}

bool CreateFolder(const char* path) { return path != nullptr && ::mkdir(path, 0777) == 0; }

bool CreateFolderTree(std::string_view path) {
  if (path.empty()) return false;
  std::string whole(path);
  if (IsFolder(whole.c_str())) return true;
  for (const std::string& prefix : FolderTreePrefixes(path)) {
    if (IsFolder(prefix.c_str())) continue;
    // Someone else may create the same folder meanwhile; that counts as success.
    if (!CreateFolder(prefix.c_str()) && !IsFolder(prefix.c_str())) return false;
  }
  return IsFolder(whole.c_str());
}

bool EnsureFolder(std::string_view path) {
  std::string copy(path);
  RemoveSeparator(copy);
  return CreateFolderTree(copy);
}

FileHandle CreateOutputFile(const std::string& path) {
  if (!EnsureFolder(CopyFolderPart(path))) return kInvalidFile;
  if (FileExists(path.c_str())) ResetAttributes(path.c_str());
  return OpenFile(path.c_str(), "wb");
}

std::string MakeUniqueName(std::string_view base, std::string_view extension) {
  NameDraws names(base);
  for (int draw = 0; draw < kMaxNameDraws; ++draw) {
    std::string candidate = names.Next(extension);
    if (!FileExists(candidate.c_str())) return candidate;
  }
  return {};
}

FileHandle CreateUniqueFile(std::string_view base, std::string_view extension, std::string& path) {
  path.clear();
  if (!EnsureFolder(CopyFolderPart(base))) return kInvalidFile;
  NameDraws names(base);
  for (int draw = 0; draw < kMaxNameDraws; ++draw) {
    std::string candidate = names.Next(extension);
    const FileHandle file = OpenFile(candidate.c_str(), "n");
    if (file != kInvalidFile) {
      path.swap(candidate);
      return file;
    }
    if (errno != EEXIST) break;  // only a taken name is worth another draw
  }
  return kInvalidFile;
}

bool IsSameFile(const char* a, const char* b) {
  struct stat first;
  struct stat second;
  if (a == nullptr || b == nullptr || ::stat(a, &first) != 0 || ::stat(b, &second) != 0) return false;
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

std::string TempFolder() {
  // A relative $TMPDIR would depend on the current folder; like the XDG variables it counts only
  // when absolute.
  const char* dir = std::getenv("TMPDIR");
  std::string folder = (dir != nullptr && dir[0] == '/') ? dir : "/tmp";
  AddSeparator(folder);
  return folder;
}

std::string CurrentFolder() {
  std::string text(256, '\0');
  for (;;) {
    if (::getcwd(text.data(), text.size()) != nullptr) {
      text.resize(std::char_traits<char>::length(text.c_str()));
      return text;
    }
    if (errno != ERANGE || text.size() >= 65536) return {};
    text.resize(text.size() * 2);
  }
}

bool SetCurrentFolder(const char* path) { return path != nullptr && ::chdir(path) == 0; }

std::string OwnExecutablePath() { return ReadLinkText("/proc/self/exe"); }

}  // namespace kvr
