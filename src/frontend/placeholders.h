// Target folders that start with a placeholder for a well-known folder ("%Temp%\sub",
// "%Programs%\MyApp"), so one self-extractor targets the right folder on every machine.
#pragma once

#include <string>
#include <string_view>

namespace kvr {

// Resolves a leading placeholder (case-insensitive) of `text` into `out`: the folder, one separator,
// and the rest of the text after the placeholder and the separators behind it. A text without a
// placeholder is copied; an empty text leaves `out` alone. False (out untouched) when the folder is not
// to be had or the result would exceed the native path length.
bool ResolvePlaceholder(std::string_view text, std::string& out);

}  // namespace kvr
