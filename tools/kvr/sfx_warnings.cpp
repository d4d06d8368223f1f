// The checks mirror the self-extractor's start-up: mode 0 resolves the folder's placeholder and presets
// overwriting (always on when silent), mode 2 always replaces files and takes its parameters from the
// command, and the info box appears only in the dialog and only with an info text.
#include "kvr/sfx_warnings.h"

#include <algorithm>

#include "frontend/placeholders.h"

namespace kvr::tool {
namespace {

constexpr uint32_t kStandardMode = 0;
constexpr uint32_t kCommandMode = 2;
constexpr uint32_t kLastInfoStyle = 2;  // 0 OK, 1 Yes and No, 2 OK and Cancel
constexpr char kPlaceholderMark = '%';

bool Assigned(const std::vector<std::string>& assigned, const char* field) {
  return std::find(assigned.begin(), assigned.end(), field) != assigned.end();
}

// Stored switches are read as signed numbers: only 1 ... 2147483647 count as on.
bool SwitchOn(uint32_t value) { return int32_t(value) > 0; }

// The leading "%NAME%" of the folder, or empty.
std::string LeadingPlaceholder(const std::string& folder) {
  if (folder.size() < 3 || folder[0] != kPlaceholderMark) return {};
  const size_t close = folder.find(kPlaceholderMark, 1);
  if (close == std::string::npos || close == 1) return {};
  return folder.substr(0, close + 1);
}

// A known placeholder is replaced (or cannot be resolved on this machine); an unknown one comes back
// as it went in.
bool KnownPlaceholder(const std::string& folder) {
  std::string resolved;
  return !ResolvePlaceholder(folder, resolved) || resolved != folder;
}

void ModeWarnings(const SfxSettings& settings, std::vector<std::string>& out) {
  if (settings.mode != kStandardMode && settings.mode != kCommandMode)
    out.push_back("--mode " + std::to_string(settings.mode) +
                  " is neither 0 nor 2: the self-extractor resolves no placeholder, proposes no default folder "
                  "and splits no parameters");
  if (settings.mode != kCommandMode && !settings.command.empty())
    out.push_back("--command is used only in mode 2; it has no effect in mode " + std::to_string(settings.mode));
}

void FolderWarnings(const SfxSettings& settings, std::vector<std::string>& out) {
  const std::string placeholder = LeadingPlaceholder(settings.defaultFolder);
  if (placeholder.empty()) return;
  if (!KnownPlaceholder(settings.defaultFolder))
    out.push_back("the folder starts with " + placeholder +
                  ", which is no placeholder the self-extractor knows: it is taken as a folder name");
  else if (settings.mode != kStandardMode)
    out.push_back("the folder's placeholder " + placeholder + " is resolved only in mode 0; in mode " +
                  std::to_string(settings.mode) + " it is taken as a folder name");
}

void InfoWarnings(const SfxSettings& settings, std::vector<std::string>& out) {
  if (settings.infoStyle > kLastInfoStyle)
    out.push_back("--info-style " + std::to_string(settings.infoStyle) +
                  " is not 0, 1 or 2: the info box shows just an OK button");
  if (settings.infoText.empty() && settings.infoStyle != 0)
    out.push_back("--info-style has no effect without --info: no info box is shown");
  if (!settings.infoText.empty() && settings.silent != 0)
    out.push_back("--info has no effect on a silent self-extractor: it shows no info box");
}

void OverwriteWarnings(const SfxSettings& settings, const std::vector<std::string>& assigned,
                       std::vector<std::string>& out) {
  if (settings.overwriteOption != 0 && !SwitchOn(settings.overwriteOption))
    out.push_back("overwriteOption " + std::to_string(settings.overwriteOption) +
                  " reads as a negative number, which counts as off");
  if (SwitchOn(settings.overwriteOption) || !Assigned(assigned, "overwriteOption")) return;
  if (settings.mode == kCommandMode)
    out.push_back("--no-overwrite has no effect in mode 2: existing files are always replaced");
  else if (settings.mode == kStandardMode && SwitchOn(settings.silent))
    out.push_back("--no-overwrite has no effect with --silent: a silent self-extractor replaces existing files");
}

}  // namespace

std::vector<std::string> SettingsWarnings(const SfxSettings& settings, const std::vector<std::string>& assigned) {
  std::vector<std::string> out;
  ModeWarnings(settings, out);
  FolderWarnings(settings, out);
  InfoWarnings(settings, out);
  OverwriteWarnings(settings, assigned, out);
  return out;
}

}  // namespace kvr::tool
