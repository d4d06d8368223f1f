// The placeholder table, tried in order; the first match wins.
#include "frontend/placeholders.h"

#include "platform/special_folders.h"
#include "util/path.h"

namespace kvr {
namespace {

struct Placeholder {
  std::string_view text;  // upper case
  SpecialFolderId folder;
};

constexpr Placeholder kPlaceholders[] = {
    {"%PROGRAMS%", SpecialFolderId::Programs},   {"%COMMONFILES%", SpecialFolderId::CommonFiles},
    {"%APPDATA%", SpecialFolderId::AppData},     {"%LOCALAPPDATA%", SpecialFolderId::LocalAppData},
    {"%DOCUMENTS%", SpecialFolderId::Documents}, {"%SYSTEM%", SpecialFolderId::System},
    {"%WINDOWS%", SpecialFolderId::Windows},     {"%TEMP%", SpecialFolderId::Temp},
};

// Both forms count, because the text may still use "\" even where the native separator differs.
bool IsSeparator(char c) { return c == '\\' || c == kNativePaths.separator; }

}  // namespace

bool ResolvePlaceholder(std::string_view text, std::string& out) {
  // An empty text reports success but leaves `out` unchanged, so callers must check for emptiness
  // themselves.
  if (text.empty()) return true;
  std::string upper(text);
  UpperCase(upper);
  const Placeholder* match = nullptr;
  for (const Placeholder& p : kPlaceholders) {
    // Prefix test on the upper-cased copy, so "%temp%\sub" matches "%TEMP%".
    if (std::string_view(upper).substr(0, p.text.size()) == p.text) {
      match = &p;
      break;
    }
  }
  if (match == nullptr) {
    out.assign(text);
    return true;
  }
  std::string folder;
  if (!SpecialFolder(match->folder, folder)) return false;
  // Example: "%Temp%\\sub" skips both backslashes, and the result is the temp folder, one
  // separator, then "sub".
  size_t rest = match->text.size();
  while (rest < text.size() && IsSeparator(text[rest])) ++rest;
  if (!AddSeparator(folder)) return false;
  folder.append(text.substr(rest));
  // The length is checked only after joining. On failure `out` keeps its earlier value.
  if (folder.size() > kNativePaths.maxLength) return false;
  out = std::move(folder);
  return true;
}

}  // namespace kvr
