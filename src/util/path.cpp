// Path text operations for both path styles. Stepping is byte-wise: in UTF-8 (and single-byte code
// pages) a separator or ":" byte is always a character of its own.
#include "util/path.h"

namespace kvr {
namespace {

constexpr unsigned char kFirstPrintable = 0x20;
constexpr unsigned char kDelete = 0x7F;

// Only a style with drives treats ":" as a drive mark; under POSIX a colon is an ordinary name
// character.
bool IsDriveMark(char c, const PathStyle& style) { return style.hasDrives && c == ':'; }

bool EndsWithSeparator(std::string_view text, const PathStyle& style) {
  return !text.empty() && text.back() == style.separator;
}

// Index just past the cut point of CutLastComponent, or text.size() when nothing can be cut.
size_t CutPoint(std::string_view path, const PathStyle& style) {
  // The cut never falls inside the root, so "\dir" cuts to "\" and "\\server\share" to "\\server".
  // A text with nothing past its root returns its own length. Tracing "C:\dir\file": the ":" at 1
  // sets the cut to 3, and the separator at 6 moves it to 6, giving "C:\dir". That text cuts back
  // to 3, "C:\", and "C:\" returns 3, its length, so nothing more is cut.
  size_t cut = 0;
  if (!path.empty() && path[0] == style.separator) {
    cut = 1;
    if (style.hasUncRoots && path.size() > 1 && path[1] == style.separator) cut = 2;
  }
  // Starting the scan at the root's end keeps the leading separators from ever becoming cut
  // points.
  for (size_t i = cut; i < path.size(); ++i) {
    if (path[i] == style.separator) {
      cut = i;
    } else if (IsDriveMark(path[i], style)) {
      // The separator of "X:\" belongs to the root, so the cut keeps it.
      const bool rootSeparator = i + 1 < path.size() && path[i + 1] == style.separator;
      cut = rootSeparator ? i + 2 : i + 1;
      // Skips the character after ":", so a root separator there is not then taken as a cut point
      // that would drop it.
      ++i;
    }
  }
  return cut;
}

}  // namespace

// A separator wins over a drive mark wherever it stands: "C:file" gives 2, and "C:\a:b" gives 3.
size_t FileNamePart(std::string_view path, const PathStyle& style) {
  const size_t lastSeparator = path.rfind(style.separator);
  if (lastSeparator != std::string_view::npos) return lastSeparator + 1;
  if (style.hasDrives) {
    const size_t drive = path.find(':');
    if (drive != std::string_view::npos) return drive + 1;
  }
  return 0;
}

std::string CopyFileName(std::string_view path, const PathStyle& style) {
  return std::string(path.substr(FileNamePart(path, style)));
}

std::string CopyFolderPart(std::string_view path, const PathStyle& style) {
  return std::string(path.substr(0, FileNamePart(path, style)));
}

size_t FindExtension(std::string_view text) { return text.rfind('.'); }

// With ".zip", "a.tar.gz" becomes "a.tar.zip" and "readme" becomes "readme.zip"; an empty
// extension leaves a name without a dot as it is.
void SetExtension(std::string& name, std::string_view extension) {
  const size_t dot = FindExtension(name);
  if (dot != std::string::npos) {
    name.replace(dot, std::string::npos, extension);
  } else {
    name.append(extension);
  }
}

// An empty text, or one already ending in a separator, stays as it is and still returns true; only
// the length check fails.
bool AddSeparator(std::string& path, const PathStyle& style) {
  if (path.size() >= style.maxLength) return false;
  if (!path.empty() && !EndsWithSeparator(path, style)) path.push_back(style.separator);
  return true;
}

void RemoveSeparator(std::string& path, const PathStyle& style) {
  if (path.size() > style.shortestRoot && EndsWithSeparator(path, style)) path.pop_back();
}

size_t NthSeparator(std::string_view text, int n, const PathStyle& style) {
  int seen = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    // The count only rises on separators, since && skips the increment otherwise; an n below 1
    // never equals the count, so it falls through to the length.
    if (text[i] == style.separator && ++seen == n) return i;
  }
  return text.size();
}

bool IsRoot(std::string_view path, const PathStyle& style) {
  const char sep = style.separator;
  if (path.size() == 1 && path[0] == sep) return true;
  // After the two leading separators at most one more may follow: "\\server" and "\\server\share"
  // pass, "\\server\share\" does not, and "\\" alone passes with none.
  if (style.hasUncRoots && path.size() >= 2 && path[0] == sep && path[1] == sep) {
    size_t more = 0;
    for (char c : path.substr(2)) more += c == sep ? 1 : 0;
    return more <= 1;
  }
  // The first byte is not checked, so any byte followed by ":" and the separator counts as a drive
  // root.
  return style.hasDrives && path.size() == 3 && path[1] == ':' && path[2] == sep;
}

bool CutLastComponent(std::string& path, const PathStyle& style) {
  const size_t cut = CutPoint(path, style);
  if (cut >= path.size()) return false;
  path.resize(cut);
  return true;
}

bool GetRoot(std::string_view path, std::string& root, const PathStyle& style) {
  root.assign(path);
  // Cuts one component at a time until a root remains. "C:file" cuts to "C:", which is no root and
  // cannot be cut, so it counts as relative. A bare relative name cuts to an empty text, which
  // then fails the same way.
  while (!IsRoot(root, style)) {
    if (!CutLastComponent(root, style)) {
      root.clear();
      return false;
    }
  }
  return true;
}

std::string StripRoot(std::string_view path, const PathStyle& style) {
  std::string root;
  // The result is ignored: on failure the root is empty, so the whole path is copied.
  GetRoot(path, root, style);
  return std::string(path.substr(root.size()));
}

std::vector<std::string> FolderTreePrefixes(std::string_view path, const PathStyle& style) {
  // Any doubled separator marks a network path, wherever it stands.
  const char doubled[2] = {style.separator, style.separator};
  const bool network = style.hasUncRoots && path.find(std::string_view(doubled, 2)) != std::string_view::npos;
  std::vector<std::string> prefixes;
  // For "C:\a\b" the 2nd separator gives "C:\a", and the 3rd, which is missing, gives the whole
  // text. For "\\srv\share\a\b" counting starts at the 5th separator, giving "\\srv\share\a". The
  // loop ends once NthSeparator returns the length.
  for (int k = network ? 5 : 2;; ++k) {
    const size_t end = NthSeparator(path, k, style);
    prefixes.emplace_back(path.substr(0, end));
    if (end == path.size()) return prefixes;
  }
}

bool HasControlCharacter(std::string_view name) {
  for (char c : name) {
    // The unsigned cast keeps bytes from 0x80 up, such as UTF-8 lead and trail bytes, from reading
    // as negative (and so below 0x20) where char is signed.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < kFirstPrintable || byte == kDelete) return true;
  }
  return false;
}

}  // namespace kvr
