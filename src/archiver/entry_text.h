// Turns the UTF-8 texts the writer is given into the bytes an archive stores: entry names with "\"
// separators (UTF-8 bytes as "ANSI" text, or CP437 when asked for and representable) and comment
// texts in the three stored encodings.
#pragma once

#include <string>
#include <string_view>

#include "archiver/blocks.h"

namespace kvr {

struct StoredName {
  std::string bytes;
  bool oem = false;  // set file_flag::kOemName
};

// "/" becomes "\"; nothing else is checked: the writer stores what it is given.
StoredName MakeStoredName(std::string_view utf8, bool preferOem);

// Whether a reader gets a name back as it was given ("/" or "\" between folders).
enum class NameFit {
  kFits,
  kTooLong,           // more stored bytes than readers keep (they cut the rest)
  kNotUtf8,           // readers would decode the bytes from a code page into another name
  kControlCharacter,  // extraction refuses names with control characters
  kDriveRoot,         // "c:/..." loses its first component: readers strip it as a drive root
  kDotDot,            // a ".." component: extraction refuses it
};
NameFit CheckStoredName(std::string_view utf8, bool preferOem);
// A short sentence for a name that does not fit, such as "it is longer than 270 bytes".
std::string NameFitText(NameFit fit);
// The place a reader extracts a name to: "\" between folders, no empty or "." components. Two
// entries with the same place would be merged or overwrite each other.
std::string ExtractedPlace(std::string_view utf8);

// UTF-8 to UTF-16LE bytes; false for invalid UTF-8.
bool EncodeUtf16Le(std::string_view utf8, std::string& out);

// The stored bytes of a comment; false when the text is invalid UTF-8 (UTF-16) or has characters
// the OEM code page lacks (OEM). ANSI comments keep their UTF-8 bytes.
bool MakeCommentBytes(std::string_view utf8, CommentTextKind kind, std::string& out);

}  // namespace kvr
