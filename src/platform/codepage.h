// Text conversion to and from UTF-8, the encoding of everything shown or written to the file system.
// Archive texts come as OEM (default CP437) or ANSI (default CP1252) bytes or as UTF-16LE; the
// environment variables KVR_OEM_CODEPAGE and KVR_ANSI_CODEPAGE name other code pages ("850", "CP850",
// or any name iconv knows).
//
// UTF-8 heuristic: a byte string that is valid UTF-8 and holds at least one multi-byte sequence is
// taken as UTF-8 already, since text in a single-byte code page almost never forms such sequences by
// chance; pure ASCII is the same in every supported code page.
#pragma once

#include <string>
#include <string_view>

namespace kvr {

enum class CodePage { Oem, Ansi };

// Valid UTF-8 (no overlongs, no surrogates, nothing above U+10FFFF).
bool IsValidUtf8(std::string_view bytes);
// Valid UTF-8 with at least one multi-byte sequence.
bool LooksLikeUtf8(std::string_view bytes);

// Converts code-page bytes to UTF-8, or keeps them when LooksLikeUtf8. Bytes the code page cannot map
// become U+FFFD.
std::string ToUtf8(std::string_view bytes, CodePage page);
// UTF-16LE bytes (an odd last byte is dropped) to UTF-8; unpaired surrogates become U+FFFD.
std::string Utf16LeToUtf8(std::string_view bytes);
// UTF-8 to the code page: true with `out` set when every character is representable, false otherwise
// (out then unspecified).
bool FromUtf8(std::string_view text, CodePage page, std::string& out);

// The iconv name in force for a code page ("CP437" unless overridden).
std::string CodePageName(CodePage page);

}  // namespace kvr
