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

// UTF-8 to UTF-16LE bytes; false for invalid UTF-8.
bool EncodeUtf16Le(std::string_view utf8, std::string& out);

// The stored bytes of a comment; false when the text is invalid UTF-8 (UTF-16) or has characters
// the OEM code page lacks (OEM). ANSI comments keep their UTF-8 bytes.
bool MakeCommentBytes(std::string_view utf8, CommentTextKind kind, std::string& out);

}  // namespace kvr
