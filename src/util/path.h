// Path texts: folder and name parts, separators, roots, extensions, wildcard matching.
// Every operation exists in two styles with the same algorithm: the Windows style ("\" separator, drive
// letters, "\\server\share" roots, 271 characters at most) used for archive entry names and for a Windows
// build, and the POSIX style ("/" separator) used for native paths here. Texts are UTF-8 (or single-byte
// code pages); a separator byte never occurs inside a multi-byte UTF-8 character, so byte-wise stepping
// is safe. Nothing here touches the file system; see platform/fs_paths.h for that.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kvr {

struct PathStyle {
  char separator;
  bool hasDrives;       // "X:" prefixes; ":" ends a drive part
  bool hasUncRoots;     // "\\server" and "\\server\share" roots
  size_t maxLength;     // longest path text the operations build
  size_t shortestRoot;  // RemoveSeparator keeps the separator of texts this long or shorter
};

inline constexpr PathStyle kWindowsPaths{'\\', true, true, 271, 3};
inline constexpr PathStyle kPosixPaths{'/', false, false, 4095, 1};
#ifdef _WIN32
inline constexpr PathStyle kNativePaths = kWindowsPaths;
#else
inline constexpr PathStyle kNativePaths = kPosixPaths;
#endif

// Index just after the last separator; without one, just after the first drive ":"; else 0.
size_t FileNamePart(std::string_view path, const PathStyle& style = kNativePaths);
// The name part ("file.txt" of "C:\dir\file.txt"); empty for "C:\dir\".
std::string CopyFileName(std::string_view path, const PathStyle& style = kNativePaths);
// Everything in front of the name part, trailing separator or ":" kept; empty for a bare name.
std::string CopyFolderPart(std::string_view path, const PathStyle& style = kNativePaths);

// Index of the last "." anywhere in the text (it does not stop at separators: pass bare names),
// or std::string_view::npos.
size_t FindExtension(std::string_view text);
// Replaces the extension from the last "." on (extension includes its "."; empty cuts it off), or
// appends a non-empty extension when there is none.
void SetExtension(std::string& name, std::string_view extension);

// Appends a separator to a non-empty text that lacks one. Returns false (text unchanged) when the text
// is already maxLength characters or longer.
bool AddSeparator(std::string& path, const PathStyle& style = kNativePaths);
// Removes one trailing separator when the text is longer than the style's shortest root ("C:\", "/").
void RemoveSeparator(std::string& path, const PathStyle& style = kNativePaths);
// Index of the n-th separator (n from 1); the text's length when it has fewer (or n < 1).
size_t NthSeparator(std::string_view text, int n, const PathStyle& style = kNativePaths);

// "\" alone, "\\server", "\\server\share", "X:\" (Windows); "/" alone (POSIX).
bool IsRoot(std::string_view path, const PathStyle& style = kNativePaths);
// Cuts the last component in place: C:\dir\file -> C:\dir -> C:\ -> (false, unchanged).
bool CutLastComponent(std::string& path, const PathStyle& style = kNativePaths);
// The root of an absolute path into `root` (true), or empty `root` and false for a relative path.
bool GetRoot(std::string_view path, std::string& root, const PathStyle& style = kNativePaths);
// The path without the root prefix that GetRoot finds; a relative path comes back whole.
std::string StripRoot(std::string_view path, const PathStyle& style = kNativePaths);

// The folders CreateFolderTree creates, in order: the prefixes in front of the 2nd, 3rd, ... separator
// (5th, 6th, ... for a "\\server\share" path) up to the whole text. Skips drive and share parts, which
// cannot be created; a relative a\b\c yields a\b and a\b\c (never a itself). An empty text yields
// one empty prefix, so creating the tree of an empty folder part fails.
std::vector<std::string> FolderTreePrefixes(std::string_view path, const PathStyle& style = kNativePaths);

// In place upper-casing for case-insensitive name comparison: ASCII letters, and the UTF-8 encoded
// Latin-1 letters U+00E0..U+00FE (except U+00F7). Other bytes are left alone, so it never changes a
// text's length and is independent of the user's locale.
void UpperCase(std::string& text);

// Byte-exact wildcard match ("*", "?", and "*.*" for any name); callers upper-case both sides first.
// The character after a "*" is literal even when it is "*" itself ("**" needs a "*" in the name).
// Runs in O(name x pattern) steps without recursion, whatever the number of "*".
bool MatchWildcard(std::string_view name, std::string_view pattern);

// A byte below 0x20 or DEL: names holding one are never written to disk (they would be created as
// they are yet shown as "?"), and the archiver refuses to store them.
bool HasControlCharacter(std::string_view name);

}  // namespace kvr
