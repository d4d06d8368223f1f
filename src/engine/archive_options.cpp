// The archive options record: passwords with their switches, the dictionary and method settings
// (range-checked and kept for the archive builder), and the folders of the record.
#include <cstring>
#include <new>

#include "crypto/secure_zero.h"
#include "engine/archive_engine.h"
#include "util/path.h"

namespace kvr {
namespace {

constexpr size_t kSubRecordSize = 7352;
constexpr size_t kShortSubRecordSize = 7056;

uint32_t DictionaryKiBFromCode(uint32_t code) {
  static constexpr uint32_t kKiB[] = {32, 8, 16, 32, 64, 128, 256, 512, 1024, 2048, 4096, 8192, 16384, 32768};
  return code < std::size(kKiB) ? kKiB[code] : 32;
}

uint32_t Clamp(uint32_t value, uint32_t low, uint32_t high) { return value < low ? low : value > high ? high : value; }

}  // namespace

void ArchiveEngine::SetArchiveOptions(const void* record) {
  ArchiveOptions options;
  std::memcpy(&options, record, sizeof options);
  // The copy holds passwords: it is wiped on every way out.
  struct Wipe {
    ArchiveOptions& record;
    ~Wipe() { SecureZero(&record, sizeof record); }
  } wipe{options};
  if (options.recordSize != kArchiveOptionsSize) return SetError(ERR_BAD_PARAMETER);
  if (const uint8_t* sub = options.SubRecord()) {
    try {
      archiveSubRecord_.assign(kSubRecordSize, 0);
    } catch (const std::bad_alloc&) {
      return SetError(ERR_NO_MEMORY);
    }
    uint32_t third;
    std::memcpy(&third, sub + 8, sizeof third);
    std::memcpy(archiveSubRecord_.data(), sub, third == kSubRecordSize ? kSubRecordSize : kShortSubRecordSize);
    options.SetSubRecord(archiveSubRecord_.data());
  }
  if (options.modeWord == 0) {
    dictionaryKiB_ = Clamp(DictionaryKiBFromCode(options.dictionaryCode), 32, 4096);
    options.parameter1b = options.parameter1a;
    options.parameterSelector2 = options.parameter2 = 0;
  } else if (options.modeWord == 1) {
    uint32_t kib = Clamp(options.dictionaryCode, 32, 32768);
    if (options.method < 5 && kib > 8192) kib = 8192;
    dictionaryKiB_ = kib;
    if (options.method == 5) options.method = 7;
    if (options.method == 7 && kib < 512) options.method = 4;
    if (options.parameterSelector1 == 1 || options.parameterSelector1 == 2) {
      if (options.parameter1a < 1 || options.parameter1a > 32) options.parameter1a = 8;
      if (options.parameter1b < 1 || options.parameter1b > 1024) options.parameter1b = 32;
    }
    if (options.parameterSelector2 == 2) {
      if (options.parameter2 == 0) options.parameter2 = 1;
      else if (options.parameter2 < 8 || options.parameter2 > 16) options.parameter2 = 8;
    }
  } else {
    return SetError(ERR_BAD_PARAMETER);
  }
  for (char(*folder)[kRecordPathSize] : {&options.folder1, &options.folder2, &options.folder3}) {
    std::string text = RecordText(*folder);
    if (AddSeparator(text)) std::memcpy(*folder, text.c_str(), text.size() + 1);
  }
  std::string filePassword = RecordText(options.filePassword);
  if (!filePassword.empty() && options.encryptionSelector != 0) {
    filePasswordAsked_ = filePasswordInUse_ = filePassword;
    const uint32_t s = options.encryptionSelector;
    encryptionKind_ = s == 2 ? 1 : (s == 3 || s == 4) ? 2 : 0;
  }
  std::string directoryPassword = RecordText(options.directoryPassword);
  if (!directoryPassword.empty() && options.encryptDirectory) {
    if (encryptionKind_ != 0) {
      directoryPasswordAsked_ = directoryPasswordInUse_ = directoryPassword;
    } else {
      options.encryptDirectory = 0;
      SetError(ERR_NO_ENCRYPTION);
    }
  }
  SecureClear(filePassword);
  SecureClear(directoryPassword);
  SecureZero(&archiveOptions_, sizeof archiveOptions_);
  archiveOptions_ = options;
  cursor_.KeepAbsolutePaths(options.keepAbsolutePaths != 0);
}

}  // namespace kvr
