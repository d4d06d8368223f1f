// The archive options record: passwords with their switches, the dictionary and method settings
// (range-checked and kept for the archive builder), and the folders of the record.
#include <cstring>
#include <new>

#include "crypto/secure_zero.h"
#include "engine/archive_engine.h"
#include "format/methods.h"
#include "util/path.h"
#include "util/allocation.h"

namespace kvr {
namespace {

constexpr size_t kSubRecordSize = 7352;
constexpr size_t kShortSubRecordSize = 7056;

// Dictionary modes: a dictionary code, or a size in KiB.
enum DictionaryMode : uint32_t { kDictionaryByCode = 0, kDictionaryInKiB = 1 };
constexpr uint32_t kMinDictionaryKiB = 32;
constexpr uint32_t kMaxCodedDictionaryKiB = 4096;
constexpr uint32_t kMaxDictionaryKiB = 32768;
constexpr uint32_t kMaxLzDictionaryKiB = 8192;    // methods below 5
constexpr uint32_t kMinRangeLzDictionaryKiB = 512;  // smaller method-7 requests fall back to method 4
// The builder's two parameter groups: their selectors, ranges and defaults.
constexpr uint32_t kFirstGroupSelectorA = 1, kFirstGroupSelectorB = 2;
constexpr uint32_t kFirstGroupSmallMax = 32, kFirstGroupSmallDefault = 8;
constexpr uint32_t kFirstGroupLargeMax = 1024, kFirstGroupLargeDefault = 32;
constexpr uint32_t kSecondGroupSelector = 2;
constexpr uint32_t kSecondGroupMin = 8, kSecondGroupMax = 16, kSecondGroupUnset = 1, kSecondGroupDefault = 8;

// Code 0 and any code past the table give 32; for example, code 3 gives 32 and code 8 gives 1024.
uint32_t DictionaryKiBFromCode(uint32_t code) {
  static constexpr uint32_t kKiB[] = {32, 8, 16, 32, 64, 128, 256, 512, 1024, 2048, 4096, 8192, 16384, 32768};
  return code < std::size(kKiB) ? kKiB[code] : 32;
}

uint32_t Clamp(uint32_t value, uint32_t low, uint32_t high) { return value < low ? low : value > high ? high : value; }

}  // namespace

// Works on a local copy and replaces archiveOptions_ only at the end, so a wrong record size or an
// unknown dictionary mode returns with the previous settings kept; the directory-password error
// does not return, and the options are still stored.
void ArchiveEngine::SetArchiveOptions(const void* record) {
  ArchiveOptions options;
  // sizeof(ArchiveOptions) bytes are read before recordSize is checked, so the caller's record
  // must be at least that large.
  std::memcpy(&options, record, sizeof options);
  // The copy holds passwords: it is wiped on every way out.
  struct Wipe {
    ArchiveOptions& record;
    ~Wipe() { SecureZero(&record, sizeof record); }
  } wipe{options};
  if (options.recordSize != kArchiveOptionsSize) return SetError(ERR_BAD_PARAMETER);
  if (const uint8_t* sub = options.SubRecord()) {
    if (!Allocated([&] { archiveSubRecord_.assign(kSubRecordSize, 0); })) return SetError(ERR_NO_MEMORY);
    uint32_t third;
    std::memcpy(&third, sub + 8, sizeof third);
    // The u32 at byte 8 of the source picks how much is copied: 7352 bytes when it equals 7352,
    // otherwise 7056, with the rest of the zero-filled buffer left zero.
    std::memcpy(archiveSubRecord_.data(), sub, third == kSubRecordSize ? kSubRecordSize : kShortSubRecordSize);
    // From here the options point at the engine's own copy of the sub-record rather than into the
    // caller's memory.
    options.SetSubRecord(archiveSubRecord_.data());
  }
  if (options.dictionaryMode == kDictionaryByCode) {
    // Code 12 gives 16384, which is clamped to 4096. In this mode both first-group fields end up
    // with firstGroupSmall's value, and the second group is cleared.
    dictionaryKiB_ = Clamp(DictionaryKiBFromCode(options.dictionaryCode), kMinDictionaryKiB, kMaxCodedDictionaryKiB);
    options.firstGroupLarge = options.firstGroupSmall;
    options.secondGroupSelector = options.secondGroupValue = 0;
  } else if (options.dictionaryMode == kDictionaryInKiB) {
    uint32_t kib = Clamp(options.dictionaryCode, kMinDictionaryKiB, kMaxDictionaryKiB);
    // The 8192 cap is applied before kMultimedia is turned into kRangeLz, so a kMultimedia request
    // keeps up to 32768; for example, 20000 with a lower method becomes 8192.
    if (options.method < method::kMultimedia && kib > kMaxLzDictionaryKiB) kib = kMaxLzDictionaryKiB;
    dictionaryKiB_ = kib;
    if (options.method == method::kMultimedia) options.method = method::kRangeLz;
    // This runs after the kMultimedia conversion, so a kMultimedia request with 256 KiB also ends
    // as kLastHuffmanLz.
    if (options.method == method::kRangeLz && kib < kMinRangeLzDictionaryKiB) options.method = method::kLastHuffmanLz;
    // Only selectors 1 and 2 get their values checked; any other selector leaves both first-group
    // fields as given.
    if (options.firstGroupSelector == kFirstGroupSelectorA || options.firstGroupSelector == kFirstGroupSelectorB) {
      if (options.firstGroupSmall < 1 || options.firstGroupSmall > kFirstGroupSmallMax)
        options.firstGroupSmall = kFirstGroupSmallDefault;
      if (options.firstGroupLarge < 1 || options.firstGroupLarge > kFirstGroupLargeMax)
        options.firstGroupLarge = kFirstGroupLargeDefault;
    }
    if (options.secondGroupSelector == kSecondGroupSelector) {
      // A value of 0 becomes the unset marker 1, 20 becomes 8, and 12 is kept.
      if (options.secondGroupValue == 0) options.secondGroupValue = kSecondGroupUnset;
      else if (options.secondGroupValue < kSecondGroupMin || options.secondGroupValue > kSecondGroupMax)
        options.secondGroupValue = kSecondGroupDefault;
    }
  } else {
    return SetError(ERR_BAD_PARAMETER);
  }
  for (char(*folder)[kRecordPathSize] : {&options.folder1, &options.folder2, &options.folder3}) {
    std::string text = RecordText(*folder);
    // A folder is rewritten, with its NUL, only when AddSeparator reports that it changed the
    // text.
    if (AddSeparator(text)) std::memcpy(*folder, text.c_str(), text.size() + 1);
  }
  std::string filePassword = RecordText(options.filePassword);
  if (!filePassword.empty() && options.encryptionSelector != 0) {
    filePasswordAsked_ = filePasswordInUse_ = filePassword;
    const uint32_t s = options.encryptionSelector;
    // Selector 2 gives kind 1, 3 or 4 give kind 2, and any other nonzero value gives 0. With no
    // password or selector 0, encryptionKind_ keeps whatever an earlier call set.
    encryptionKind_ = s == 2 ? 1 : (s == 3 || s == 4) ? 2 : 0;
  }
  std::string directoryPassword = RecordText(options.directoryPassword);
  if (!directoryPassword.empty() && options.encryptDirectory) {
    // The check uses encryptionKind_ as it now stands, which may come from an earlier call.
    if (encryptionKind_ != 0) {
      directoryPasswordAsked_ = directoryPasswordInUse_ = directoryPassword;
    } else {
      options.encryptDirectory = 0;
      SetError(ERR_NO_ENCRYPTION);
    }
  }
  SecureClear(filePassword);
  SecureClear(directoryPassword);
  // The previous options also held passwords, so they are zeroed before being overwritten; Wipe
  // then clears the local copy on return.
  SecureZero(&archiveOptions_, sizeof archiveOptions_);
  archiveOptions_ = options;
  cursor_.KeepAbsolutePaths(options.keepAbsolutePaths != 0);
}

}  // namespace kvr
