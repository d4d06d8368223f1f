// Well-known folders on Linux. A system folder is used only when this user may write to it, because
// a self-extractor run by an ordinary user must still find a folder it can extract into.
#include "platform/special_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <string_view>

#include "platform/environment.h"
#include "platform/file.h"
#include "platform/fs_paths.h"

namespace kvr {
namespace {

// Only this many bytes of user-dirs.dirs are read, so a Documents entry lying beyond them is not
// found and the home/Documents default applies.
constexpr size_t kMaxUserDirsBytes = 64 * 1024;

// $HOME wins; only when it is empty or unset is the password entry for the real user id asked.
// Trailing slashes go but a lone root stays: "/home/a//" becomes "/home/a", "/" stays "/". False
// only when both give nothing.
bool HomeFolder(std::string& out) {
  out = EnvironmentText("HOME");
  if (out.empty()) {
    const passwd* entry = ::getpwuid(::getuid());
    if (entry != nullptr && entry->pw_dir != nullptr) out = entry->pw_dir;
  }
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  return !out.empty();
}

// An XDG base variable counts only with an absolute path, as the XDG rules demand.
bool XdgVariable(const char* name, std::string& out) {
  out = EnvironmentText(name);
  return !out.empty() && out[0] == '/';
}

// Joins with one separator: home "/home/a" and ".config" give "/home/a/.config". On failure `out`
// is left empty by HomeFolder.
bool HomeBased(std::string_view relative, std::string& out) {
  if (!HomeFolder(out)) return false;
  out.append("/").append(relative);
  return true;
}

// A relative or empty XDG value is ignored and the home-based default used instead.
bool XdgOrHome(const char* variable, std::string_view relative, std::string& out) {
  return XdgVariable(variable, out) || HomeBased(relative, out);
}

// The system folder needs both write access for the real user and being a folder; otherwise the
// home fallback, which fails only without a home folder.
bool WritableOrHome(const char* system, std::string_view relative, std::string& out) {
  if (::access(system, W_OK) == 0 && IsFolder(system)) {
    out = system;
    return true;
  }
  return HomeBased(relative, out);
}

// A missing file or a failed read gives an empty string, which the parser below treats as having
// no entry.
std::string ReadSmallFile(const std::string& path) {
  ScopedFile file(OpenFile(path.c_str(), "rb"));
  if (!file.IsOpen()) return {};
  std::string text(kMaxUserDirsBytes, '\0');
  int64_t got = ReadBytes(text.data(), text.size(), file.Get());
  text.resize(got > 0 ? size_t(got) : 0);
  return text;
}

// XDG_DOCUMENTS_DIR="$HOME/Documents" (or an absolute path) from user-dirs.dirs.
bool DocumentsFromUserDirs(const std::string& home, std::string& out) {
  // The configuration folder is found by the same rule as AppData.
  std::string config;
  if (!XdgVariable("XDG_CONFIG_HOME", config)) config = home + "/.config";
  const std::string text = ReadSmallFile(config + "/user-dirs.dirs");
  constexpr std::string_view kKey = "XDG_DOCUMENTS_DIR=\"";
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + start, end - start);
    // Steps past the line feed; the last line may have none.
    start = end + 1;
    // Only a line that starts exactly with the key counts; indented or commented lines are
    // skipped. The first match decides.
    if (line.substr(0, kKey.size()) != kKey) continue;
    line.remove_prefix(kKey.size());
    const size_t quote = line.find('"');
    if (quote == std::string_view::npos) return false;
    line = line.substr(0, quote);
    // "$HOME/Docs" with home "/home/a" gives "/home/a/Docs". A value without a closing quote, or
    // neither $HOME-based nor absolute, gives false.
    if (line.substr(0, 5) == "$HOME") {
      out = home + std::string(line.substr(5));
    } else if (!line.empty() && line[0] == '/') {
      out = line;
    } else {
      return false;
    }
    while (out.size() > 1 && out.back() == '/') out.pop_back();
    return true;
  }
  return false;
}

}  // namespace

// `out` starts cleared, and every false return leaves it empty.
bool SpecialFolder(SpecialFolderId id, std::string& out) {
  out.clear();
  switch (id) {
    case SpecialFolderId::Temp:
      out = TempFolder();
      return true;
    case SpecialFolderId::AppData:
      return XdgOrHome("XDG_CONFIG_HOME", ".config", out);
    case SpecialFolderId::LocalAppData:
      return XdgOrHome("XDG_DATA_HOME", ".local/share", out);
    case SpecialFolderId::Documents: {
      std::string home;
      if (!HomeFolder(home)) return false;
      // The fallback is returned without checking that the folder exists.
      if (DocumentsFromUserDirs(home, out)) return true;
      out = home + "/Documents";
      return true;
    }
    case SpecialFolderId::Programs:
      return WritableOrHome("/opt", ".local/opt", out);
    case SpecialFolderId::CommonFiles:
      return WritableOrHome("/usr/local/share", ".local/share", out);
    case SpecialFolderId::System:
      return WritableOrHome("/usr/local/bin", ".local/bin", out);
    case SpecialFolderId::Windows:
      return WritableOrHome("/usr/local", ".local", out);
  }
  // Reached only for a value outside the listed ids.
  return false;
}

}  // namespace kvr
