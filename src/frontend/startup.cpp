// Start-up loading of the payload. Every failure leaves through ShowStartupError with one of four
// built-in texts; the temporary language file is removed by a guard so no path can leave it behind.
#include "frontend/startup.h"

#include <algorithm>
#include <array>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include "format/payload_header.h"
#include "format/settings_record.h"
#include "platform/file.h"
#include "platform/file_mode.h"
#include "platform/fs_paths.h"

namespace kvr {
namespace {

constexpr std::string_view kStartupErrorCaption = "Error";

struct StartupMessage {
  int result;
  std::string_view text;
};

constexpr StartupMessage kStartupMessages[] = {
    {kStartupNoMemory, "Zuwenig Speicher.\n\nInsufficient memory."},
    {kStartupNoMetaData, "Kann Metadaten nicht finden.\n\nCould not locate meta data."},
    {kStartupTempFolder,
     "Der Zugriff auf den Temp-Ordner wurde verweigert.\n\nCould not access temp directory."},
    {kStartupNoLanguage,
     "Kann Metadaten f\xC3\xBC"
     "r Spracheinstellungen nicht finden.\n\nCould not locate meta data for language settings."},
};

// Deletes the file it was armed with when it goes out of scope.
class TempFileRemover {
 public:
  TempFileRemover() = default;
  ~TempFileRemover() {
    if (!path_.empty()) DeleteFileAt(path_.c_str());
  }
  TempFileRemover(const TempFileRemover&) = delete;
  TempFileRemover& operator=(const TempFileRemover&) = delete;
  void Arm(std::string path) { path_ = std::move(path); }

 private:
  std::string path_;
};

// Copies `size` bytes from the source's position to the target through `buffer`. False when a read
// delivers nothing before the end (a truncated payload) or a write falls short (a full disk): either
// way the language text on disk would be incomplete.
bool CopyBytes(FileHandle source, FileHandle target, int64_t size, uint8_t* buffer, size_t bufferSize) {
  while (size > 0) {
    size_t chunk = size_t(std::min<int64_t>(size, int64_t(bufferSize)));
    int64_t got = ReadBytes(buffer, chunk, source);
    if (got <= 0) return false;
    if (WriteBytes(buffer, size_t(got), target) != got) return false;
    size -= got;
  }
  return true;
}

// Copies the language text at `offset` of the executable into an owner-only temporary file, loads the
// strings from it and removes it again. Leaves the executable positioned after the language text.
int ExtractLanguage(FileHandle exe, int64_t offset, int32_t size, uint8_t* buffer, size_t bufferSize,
                    StringTable& strings) {
  TempFileRemover remover;
  std::string tempPath;
  ScopedFile temp(CreateUniqueFile(TempFolder(), kTempLanguageExtension, tempPath));
  if (!temp.IsOpen()) return kStartupTempFolder;
  remover.Arm(tempPath);
  // A file we cannot restrict is not ours alone (someone else may own it), so it is not trusted.
  if (!RestrictToOwner(temp.Get())) return kStartupTempFolder;

  if (SeekFile(exe, offset, SeekOrigin::Start) != offset) return kStartupNoLanguage;
  if (!CopyBytes(exe, temp.Get(), size, buffer, bufferSize)) return kStartupNoLanguage;
  temp.Reset();
  return strings.LoadLanguage(tempPath.c_str()) ? kStartupOk : kStartupNoLanguage;
}

// Reads the settings record from the executable's position; whatever the file still holds of it.
// False when the record is unreadable.
bool ReadSettings(FileHandle exe, SfxSettings& settings) {
  std::array<uint8_t, kMaxSettingsRecordSize> record{};
  int64_t got = ReadBytes(record.data(), record.size(), exe);
  return ParseSettings(record.data(), got > 0 ? size_t(got) : 0, settings);
}

}  // namespace

int LoadPayload(FrontEndState& state, MessageOutput& messages) {
  state.settings = SfxSettings{};
  ScopedFile exe(OpenFile(state.ownPath.c_str(), "rb"));
  // Without the executable there are no strings to continue with, so this ends like a missing payload.
  if (!exe.IsOpen()) return ShowStartupError(kStartupNoMetaData, messages);

  int64_t fileSize = FileSize(exe.Get());
  size_t window = fileSize > 0 ? size_t(std::min<int64_t>(fileSize, int64_t(kPayloadSearchWindow))) : 0;
  std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[window]);
  if (!buffer) return ShowStartupError(kStartupNoMemory, messages);

  size_t searched = 0;
  if (SeekFile(exe.Get(), kPayloadSearchStart, SeekOrigin::Start) == kPayloadSearchStart) {
    int64_t got = ReadBytes(buffer.get(), window, exe.Get());
    searched = got > 0 ? size_t(got) : 0;
  }
  PayloadHeader header;
  int64_t at = FindPayloadHeader(buffer.get(), searched, header);
  if (at < 0) return ShowStartupError(kStartupNoMetaData, messages);

  int64_t languageOffset = kPayloadSearchStart + at + int64_t(kPayloadHeaderSize);
  int result =
      ExtractLanguage(exe.Get(), languageOffset, header.languageSize, buffer.get(), window, state.strings);
  buffer.reset();
  if (result != kStartupOk) return ShowStartupError(result, messages);

  if (!ReadSettings(exe.Get(), state.settings)) return ShowStartupError(kStartupNoMetaData, messages);
  return kStartupOk;
}

std::string_view StartupErrorText(int result) {
  for (const StartupMessage& message : kStartupMessages) {
    if (message.result == result) return message.text;
  }
  return {};
}

int ShowStartupError(int result, MessageOutput& messages) {
  std::string_view text = StartupErrorText(result);
  if (!text.empty()) messages.ShowMessage(kStartupErrorCaption, text);
  return result;
}

int StartupExitStatus(int result) { return result & 0xFF; }

}  // namespace kvr
