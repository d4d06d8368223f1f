// Path text operations in both styles: the Windows-style rows carry the documented examples, the POSIX
// rows show the same algorithms with "/" roots and ":" as an ordinary character.
#include "util/path.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kvr {
namespace {

// Short aliases for the two styles. Label tells them apart by address, so rows must refer to these
// objects, never to copies.
const PathStyle& Win = kWindowsPaths;
const PathStyle& Posix = kPosixPaths;

// Builds the trace text, for example: windows "C:\dir".
std::string Label(const PathStyle& style, std::string_view text) {
  return std::string(&style == &Win ? "windows " : "posix ") + "\"" + std::string(text) + "\"";
}

TEST(PathTest, SplitsFolderAndName) {
  struct Row {
    const PathStyle& style;
    std::string_view path;
    std::string_view folder;
    std::string_view name;
  };
  // FileNamePart returns the index where the name begins, which equals the length of the folder
  // part; that is why it is compared with folder.size(). On POSIX, backslash and ":" are ordinary
  // characters, so "C:file" has no folder.
  const Row rows[] = {
      {Win, R"(C:\dir\file.txt)", R"(C:\dir\)", "file.txt"},
      {Win, "C:file", "C:", "file"},
      {Win, "file", "", "file"},
      {Win, R"(C:\dir\)", R"(C:\dir\)", ""},
      {Win, "", "", ""},
      {Win, R"(\\srv\share\f)", R"(\\srv\share\)", "f"},
      {Win, R"(a:b\c:d)", R"(a:b\)", "c:d"},  // the last separator wins over any ":"
      {Win, "x:y:z", "x:", "y:z"},            // without a separator, the first ":" counts
      {Win, "dir/file", "", "dir/file"},      // "/" is an ordinary character here
      {Posix, "/dir/file.txt", "/dir/", "file.txt"},
      {Posix, "C:file", "", "C:file"},
      {Posix, R"(dir\file)", "", R"(dir\file)"},
      {Posix, "/", "/", ""},
      {Posix, "file", "", "file"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(Label(row.style, row.path));
    EXPECT_EQ(FileNamePart(row.path, row.style), row.folder.size());
    EXPECT_EQ(CopyFolderPart(row.path, row.style), row.folder);
    EXPECT_EQ(CopyFileName(row.path, row.style), row.name);
  }
}

TEST(PathTest, FindsAndSetsExtensions) {
  struct FindRow {
    std::string_view text;
    size_t want;
  };
  // FindExtension returns the index of the last dot, a leading dot included, and npos when there
  // is no dot.
  const FindRow finds[] = {
      {"a.txt", 1},
      {"a.b.c", 3},
      {".hidden", 0},
      {"noext", std::string_view::npos},
      {"", std::string_view::npos},
      {R"(dir.d\name)", 3},  // does not stop at the separator: callers pass bare names
  };
  for (const FindRow& row : finds) EXPECT_EQ(FindExtension(row.text), row.want) << row.text;

  struct SetRow {
    std::string name;
    std::string_view extension;
    std::string_view want;
  };
  // SetExtension replaces everything from the last dot, appends when there is no dot, and with an
  // empty extension just drops the old one.
  const SetRow sets[] = {
      {"arc.kvr", ".k01", "arc.k01"}, {"arc", ".k01", "arc.k01"}, {"arc.kvr", "", "arc"}, {"arc", "", "arc"},
      {"a.b.c", ".d", "a.b.d"},       {"", ".x", ".x"},
  };
  for (SetRow row : sets) {
    SetExtension(row.name, row.extension);
    EXPECT_EQ(row.name, row.want);
  }
}

TEST(PathTest, AddsSeparatorUpToMaxLength) {
  struct Row {
    const PathStyle& style;
    std::string path;
    std::string want;
    bool ok;
  };
  const std::string win270(270, 'a');
  const std::string posix4094(4094, 'a');
  // The Windows rows allow 270 characters: a 270-character path still takes a separator, but 271
  // characters fail even when they already end in one. The POSIX bound is 4094. A path already
  // ending in its style's separator is left alone, and an empty path gets none. On Windows "/" is
  // not a separator, so a backslash is added after it. A failed call leaves the path unchanged.
  const Row rows[] = {
      {Win, "", "", true},
      {Win, "C:", R"(C:\)", true},
      {Win, R"(a\)", R"(a\)", true},
      {Win, "a/", R"(a/\)", true},
      {Win, win270, win270 + "\\", true},
      {Win, win270 + "a", win270 + "a", false},
      {Win, win270 + "\\", win270 + "\\", false},  // the length test comes first
      {Posix, "", "", true},
      {Posix, "a", "a/", true},
      {Posix, "/", "/", true},
      {Posix, R"(a\)", R"(a\/)", true},
      {Posix, posix4094, posix4094 + "/", true},
      {Posix, posix4094 + "a", posix4094 + "a", false},
  };
  // Rows are copied because AddSeparator edits the path in place; the traces show only the first 8
  // characters of the long paths.
  for (Row row : rows) {
    SCOPED_TRACE(Label(row.style, row.path.substr(0, 8)));
    EXPECT_EQ(AddSeparator(row.path, row.style), row.ok);
    EXPECT_EQ(row.path, row.want);
  }
}

TEST(PathTest, RemovesOneSeparatorButKeepsShortestRoot) {
  struct Row {
    const PathStyle& style;
    std::string path;
    std::string_view want;
  };
  // Each call removes at most one separator, so "abc\\" becomes "abc\". Windows keeps the
  // separator on paths of three characters or fewer, which covers "C:\" and "\\". POSIX keeps it
  // only on a lone "/".
  const Row rows[] = {
      {Win, R"(C:\)", R"(C:\)"},
      {Win, R"(C:\a\)", R"(C:\a)"},
      {Win, R"(\\)", R"(\\)"},
      {Win, R"(ab\)", R"(ab\)"},  // three characters or fewer keep their separator
      {Win, R"(abc\)", "abc"},
      {Win, R"(abc\\)", R"(abc\)"},
      {Win, "abc/", "abc/"},
      {Win, "", ""},
      {Posix, "/", "/"},
      {Posix, "a/", "a"},
      {Posix, "/a/", "/a"},
      {Posix, "a//", "a/"},
      {Posix, R"(abc\)", R"(abc\)"},
  };
  for (Row row : rows) {
    SCOPED_TRACE(Label(row.style, row.path));
    RemoveSeparator(row.path, row.style);
    EXPECT_EQ(row.path, row.want);
  }
}

TEST(PathTest, FindsNthSeparator) {
  struct Row {
    const PathStyle& style;
    std::string_view text;
    int n;
    size_t want;
  };
  // NthSeparator returns the index of the n-th separator, counting from 1. With fewer than n
  // separators, or with n 0, it returns the text's length: "a\b\c" with n = 3 gives 5, and ""
  // gives 0.
  const Row rows[] = {
      {Win, R"(a\b\c)", 1, 1}, {Win, R"(a\b\c)", 2, 3}, {Win, R"(a\b\c)", 3, 5},
      {Win, R"(a\b\c)", 0, 5}, {Win, "", 1, 0},         {Win, "a/b", 1, 3},
      {Posix, "/a/b", 1, 0},   {Posix, "/a/b", 2, 2},   {Posix, R"(a\b)", 1, 3},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(NthSeparator(row.text, row.n, row.style), row.want)
        << Label(row.style, row.text) << " n=" << row.n;
  }
}

TEST(PathTest, RecognisesRoots) {
  struct Row {
    const PathStyle& style;
    std::string_view path;
    bool want;
  };
  // Windows roots are "X:\", a lone "\", and "\\" followed by at most a server and a share with no
  // trailing separator; "C:" without its separator is not a root. POSIX has only "/".
  const Row rows[] = {
      {Win, R"(C:\)", true},
      {Win, R"(\)", true},
      {Win, R"(\\srv)", true},
      {Win, R"(\\srv\share)", true},
      {Win, R"(\\)", true},
      {Win, "", false},
      {Win, "C:", false},
      {Win, R"(C:\a)", false},
      {Win, R"(\\srv\share\)", false},
      {Win, R"(\a)", false},
      {Win, "/", false},
      {Win, "C:/", false},
      {Posix, "/", true},
      {Posix, "", false},
      {Posix, "//", false},
      {Posix, "/a", false},
      {Posix, "C:/", false},
      {Posix, R"(\)", false},
  };
  for (const Row& row : rows) EXPECT_EQ(IsRoot(row.path, row.style), row.want) << Label(row.style, row.path);
}

TEST(PathTest, CutsComponentsDownToTheRoot) {
  struct Row {
    const PathStyle& style;
    std::vector<std::string> steps;  // each entry is what one more cut leaves; the last cannot be cut
  };
  // Each cut removes the last component and its separator, but a root is never split: "C:\dir"
  // cuts to "C:\", and a network path loses the share, then the server, down to "\\". A trailing
  // separator counts as one cut, so "C:\dir\" first becomes "C:\dir". Relative paths end at "",
  // and "C:file" ends at "C:".
  const Row rows[] = {
      {Win, {R"(C:\dir\file)", R"(C:\dir)", R"(C:\)"}},
      {Win, {R"(\\server\share\dir)", R"(\\server\share)", R"(\\server)", R"(\\)"}},
      {Win, {R"(C:\dir\)", R"(C:\dir)", R"(C:\)"}},
      {Win, {R"(\a\b)", R"(\a)", R"(\)"}},
      {Win, {R"(a\b)", "a", ""}},
      {Win, {"C:file", "C:"}},
      {Win, {"a/b", ""}},
      {Posix, {"/a/b", "/a", "/"}},
      {Posix, {"a/b/", "a/b", "a", ""}},
      {Posix, {"//a", "/"}},  // only one leading "/" is skipped
      {Posix, {"C:/x", "C:", ""}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(Label(row.style, row.steps.front()));
    std::string path = row.steps.front();
    for (size_t i = 1; i < row.steps.size(); ++i) {
      ASSERT_TRUE(CutLastComponent(path, row.style)) << "step " << i;
      EXPECT_EQ(path, row.steps[i]);
    }
    // Once the last step is reached, one more cut must fail and leave the path as it is.
    EXPECT_FALSE(CutLastComponent(path, row.style));
    EXPECT_EQ(path, row.steps.back());
  }
}

TEST(PathTest, GetsAndStripsRoots) {
  struct Row {
    const PathStyle& style;
    std::string_view path;
    std::string_view root;  // empty: relative, GetRoot fails
    std::string_view stripped;
  };
  // StripRoot drops the separator that belongs to a drive root or a "\" root, but after a network
  // root "\\srv\share" the next "\" stays in the remainder. GetRoot writes "" when there is no
  // root, so the "stale" preset below must be replaced in every row.
  const Row rows[] = {
      {Win, R"(C:\a\b)", R"(C:\)", R"(a\b)"},
      {Win, R"(\\srv\share\a)", R"(\\srv\share)", R"(\a)"},
      {Win, R"(\\srv\share\dir\f)", R"(\\srv\share)", R"(\dir\f)"},
      {Win, R"(\a\b)", R"(\)", R"(a\b)"},
      {Win, R"(C:\)", R"(C:\)", ""},
      {Win, R"(\\srv)", R"(\\srv)", ""},
      {Win, R"(a\b)", "", R"(a\b)"},
      {Win, "C:file", "", "C:file"},
      {Win, "", "", ""},
      {Posix, "/a/b", "/", "a/b"},
      {Posix, "/", "/", ""},
      {Posix, "a/b", "", "a/b"},
      {Posix, R"(C:\a)", "", R"(C:\a)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(Label(row.style, row.path));
    std::string root = "stale";
    EXPECT_EQ(GetRoot(row.path, root, row.style), !row.root.empty());
    EXPECT_EQ(root, row.root);
    EXPECT_EQ(StripRoot(row.path, row.style), row.stripped);
  }
}

TEST(PathTest, ListsFolderTreePrefixes) {
  struct Row {
    const PathStyle& style;
    std::string_view path;
    std::vector<std::string> want;
  };
  // Prefixes end at each separator from the second one on, followed by the whole path; a Windows
  // network root is skipped whole first. In "//a/b" the separators at 0, 1 and 3 give "/", then
  // "//a", then the full path. In "a/b/c" the separators at 1 and 3 give "a/b" and the full path.
  const Row rows[] = {
      {Win, R"(a\b\c)", {R"(a\b)", R"(a\b\c)"}},
      {Win, R"(C:\a\b)", {R"(C:\a)", R"(C:\a\b)"}},
      {Win, R"(\\srv\share\a\b)", {R"(\\srv\share\a)", R"(\\srv\share\a\b)"}},
      {Win, R"(\\srv\share)", {R"(\\srv\share)"}},
      {Win, R"(C:\a)", {R"(C:\a)"}},
      {Win, "", {""}},  // the caller then fails to create the empty folder
      {Posix, "/a/b", {"/a", "/a/b"}},
      {Posix, "a/b/c", {"a/b", "a/b/c"}},
      {Posix, "/", {"/"}},
      {Posix, "//a/b", {"/", "//a", "//a/b"}},  // no network roots: counting starts at 2
  };
  for (const Row& row : rows)
    EXPECT_EQ(FolderTreePrefixes(row.path, row.style), row.want) << Label(row.style, row.path);
}

TEST(PathTest, UpperCasesAsciiAndLatinOneOnly) {
  struct Row {
    std::string text;
    std::string_view want;
  };
  // UpperCase maps ASCII a–z and the two-byte UTF-8 forms of Latin-1 small letters to their
  // capitals. It leaves the division sign, ÿ and ß alone. A lead byte with no valid second byte is
  // passed over without swallowing the ASCII letter that follows.
  const Row rows[] = {
      {"readme.txt", "README.TXT"},
      {"Mixed_09-Case", "MIXED_09-CASE"},
      {"\xC3\xA0\xC3\xA9\xC3\xBE", "\xC3\x80\xC3\x89\xC3\x9E"},  // à é þ -> À É Þ
      {"\xC3\xB7\xC3\xBF\xC3\x9F", "\xC3\xB7\xC3\xBF\xC3\x9F"},  // ÷ ÿ ß have no single capital here
      {"\xD1\x8F", "\xD1\x8F"},                                  // beyond Latin-1: untouched
      {"a\xC3", "A\xC3"},                                        // cut sequence at the end
      {"\xC3"
       "a",
       "\xC3"
       "A"},  // invalid pair: the ASCII letter still counts
  };
  // Copied because UpperCase works in place.
  for (Row row : rows) {
    UpperCase(row.text);
    EXPECT_EQ(row.text, row.want);
  }
}

}  // namespace
}  // namespace kvr
