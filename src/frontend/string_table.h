// The 74 numbered texts of the language file. Every user-visible text except the start-up errors comes
// from here; the other front-end parts refer to them by number.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace kvr {

inline constexpr int kStringCount = 74;

// The numbered texts by use; the comments show the English text. Names starting with kTty are the
// console wordings of the terminal interface.
enum class StringId : int {
  kOkButton = 0,  // Ok
  kYesButton = 1,  // Yes
  kNoButton = 2,  // No
  kCancelButton = 3,  // Cancel
  kReplaceAllButton = 4,  // Replace all
  kSetupButton = 5,  // &Setup
  kExtractButton = 6,  // &Extract
  kAboutButton = 7,  // I&nfo about
  kHelpButton = 8,  // &Help
  kBrowseButton = 9,  // ...
  kCancelRunningButton = 10,  // Cancel
  kOverwriteCheckbox = 11,  // &Overwrite Files Without Prompting.
  kRunCheckbox = 12,  // When Done Extracting &Run: '%s'.
  kEntriesDoneMessage = 13,  // %s: %lu file(s)/folder(s) extracted/tested.
  kIntroText = 14,  // Click on 'Extract' to extract all files from this\narchiv...
  kIntroTextNoFolder = 15,  // Click on 'Extract' to extract all files from this archive...
  kReplaceTitle = 16,  // Confirm Replace
  kReplaceQuestion = 17,  // This folder already contains a file named '%1'.
  kReplaceExistingLine = 18,  // Would you like to replace the existing file
  kReplaceWithLine = 19,  // with this one?
  kSizeBytesLine = 20,  // %3!d! Bytes\nlast modified %1, %2
  kSizeKiBLine = 21,  // %3!d! KB\nlast modified %1, %2
  kYesToAllButton = 22,  // Yes to &All
  kPasswordTitle = 23,  // Prompt for Password
  kEntryPasswordText = 24,  // The file "%s" is password protected. Please enter the cor...
  kDirectoryPasswordText = 25,  // The directory of the archive %s is encrypted. Please ente...
  kPasswordLabel = 26,  // Password
  kNextDiskTitle = 27,  // New Disk Required
  kNextDiskText = 28,  // Please insert disk %u in drive %s or enter a new path.
  kLastDiskText = 29,  // Please insert the last disk in drive %s or enter a new path.
  kChooseFolderTitle = 30,  // Choose folder
  kFoldersLabel = 31,  // &Folders
  kDrivesLabel = 32,  // &Drives
  kBrokenSignatureQuestion = 33,  // This archive was altered and contains a broken digital si...
  kValidSignatureText = 34,  // The archive %s contains a valid digital signature. This a...
  kCrcError = 35,  // CRC-Error.
  kAccessDenied = 36,  // Access denied.
  kNotAnArchive = 37,  // This file does not seem to be a valid archive.
  kNoMemory = 38,  // Insufficient memory.
  kInvalidData = 39,  // This archive contains invalid data.
  kPasswordProtected = 40,  // This archive is password protected.
  kDiskFull = 41,  // Floppy or disk is full.
  kCancelled = 42,  // Canceled by user.
  kRunFailed = 43,  // Could not run '%s'.
  kErrorInFile = 44,  // Error (%u) in %s.
  kDefaultCaption = 45,  // Information
  kRunSummary = 46,  // Files extracted: %lu   Errors: %lu   Warnings: %lu.
  kAboutText = 47,  // This self-extractor unpacks the KVR archive it carries.\n...
  kInstallTitle = 48,  // Install
  kFolderLabel = 49,  // &Folder:
  kInfoBoxTitle = 50,  // Information
  kHelpTitle = 51,  // Help
  kWindowTitle = 52,  // Kavrel Self Extractor - %s
  kSignatureTitle = 53,  // Digital Signature
  kUnfinishedQuestion = 54,  // It seems that the Installation has not been finished, yet...
  kTtyExtracting = 55,  // Extracting %s, %lu%%\r
  kTtyTesting = 56,  // Testing %s, %lu%%\r
  kTtyOverwriteQuestion = 57,  // \nThe file %s already exists. Overwrite?\n
  kTtyChoiceLine = 58,  // (%s = %s | %s = %s | %s = %s | %s = %s) :
  kTtyAlwaysYes = 59,  // Always yes\n\n
  kTtyCancelAll = 60,  // Cancel all\n\n
  kTtyEntryPassword = 61,  // \nThe file %s is encrypted. Please enter the correct pass...
  kTtyDirectoryPassword = 62,  // \nThe directory of the archive %s is encrypted. Please en...
  kTtyNextDisk = 63,  // \n\nPlease insert disk %lu in drive %s or enter a new pat...
  kTtyUsageLine = 64,  // -switch -switch -switch  ...\n\n
  kTtySwitchesTitle = 65,  // Switches\n
  kTtySwitchYes = 66,  // -y: Auto-answer always 'yes' (overwrite, view).\n
  kTtySwitchPath = 67,  // -p: pPath. Set target path for decompression (e.g. pC:\\D...
  kTtySwitchTest = 68,  // -t: Test archive only.\n
  kTtyHitAnyKey = 69,  // \n Hit any key...\n
  kTtyShortChoiceLine = 70,  // \n\t\t( %s = %s | %s = %s )
  kTtyAlways = 71,  // Always
  kTtyExtractQuestion = 72,  // Extract %s to %s?\n\n
  kTtyShortNameWarning = 73,  // \nWarning: %s has more than 8 characters. DOS is going to...
};

// The signature message is formatted with four texts; a language whose string holds a different number
// of "%s" is refused as a whole.
inline constexpr int kSignatureStringIndex = static_cast<int>(StringId::kValidSignatureText);
inline constexpr int kSignatureStringInserts = 4;
// Language files come from a payload, whose language text is under 64 KiB; anything far larger is not
// one of ours.
inline constexpr size_t kMaxLanguageFileBytes = 1u << 20;

class StringTable {
 public:
  // Loads all strings from the INI file at `path` (language name in key "0" of section "description",
  // strings in keys "0" to "73" of section "data"). False when the file cannot be read, the language name or any string is empty, or
  // string 34 does not hold exactly four "%s". Strings loaded before a failure stay.
  bool LoadLanguage(const char* path);
  // The same from the file's bytes (UTF-8, else the ANSI code page).
  bool LoadLanguageText(std::string_view bytes);

  // True when string `index` holds exactly `expected` "%s": every "%" followed by "s" counts, so "%%s"
  // counts once. False for an index outside 0..73.
  bool CountStringInserts(int index, int expected) const;

  // String `index` (escapes converted, UTF-8); empty for an index outside 0..73.
  const std::string& Get(int index) const;
  const std::string& operator[](int index) const { return Get(index); }
  const std::string& Get(StringId id) const { return Get(static_cast<int>(id)); }
  const std::string& operator[](StringId id) const { return Get(id); }

 private:
  bool ReadLanguageText(std::string_view bytes);
  std::array<std::string, kStringCount> strings_;
};

// In place: backslash-n becomes CR LF, backslash-t a tab; any other backslash stays, and the character
// after it is examined on its own (so "a\\nb" becomes a, backslash, CR, LF, b). Never lengthens.
void ConvertEscapes(std::string& text);

// Language file bytes as UTF-8: a byte-order mark is dropped; valid UTF-8 stays, anything else is
// converted from the ANSI code page.
std::string LanguageTextToUtf8(std::string_view bytes);

}  // namespace kvr
