// Entry keys, entry data and directory blocks. A wrong directory password shows as a block that fails
// its check; the cursor then calls again with `retry` and the user is asked again. A client that keeps
// answering with the password that has just failed would make that loop endless, so such answers are
// counted: a password that has opened blocks before means the block itself is damaged, and an unproven
// one is given up after a few identical answers.
#include "engine/archive_cipher.h"

#include "crypto/entry_decryption.h"
#include "crypto/header_decryption.h"
#include "crypto/secure_zero.h"
#include "util/path.h"

namespace kvr {
namespace {

// Identical answers to a repeated prompt that are accepted before the password counts as wrong.
constexpr uint32_t kMaxSameAnswers = 3;

const uint8_t* Bytes(const std::string& text) { return reinterpret_cast<const uint8_t*>(text.data()); }

// Passwords fill 272-byte buffers with their terminator.
void CutToBuffer(std::string& password) {
  if (password.size() >= kPasswordBufferSize) password.resize(kPasswordBufferSize - 1);
}

// Asks through `ask` with `pair.asked` as the previous password and the prompt buffer emptied; the
// answer becomes the password in use. False when the client refused.
template <typename Ask>
bool AskInto(std::string& asked, std::string& inUse, Ask ask) {
  std::string previous = asked;
  SecureClear(asked);
  const bool answered = ask(previous, asked);
  SecureClear(previous);
  if (!answered) {
    SecureClear(asked);
    return false;
  }
  CutToBuffer(asked);
  SecureClear(inUse);
  inUse = asked;
  return true;
}

}  // namespace

void ArchiveCipher::Reset() {
  for (PasswordPair* pair : {&file_, &directory_}) {
    SecureClear(pair->asked);
    SecureClear(pair->inUse);
  }
  directoryProven_ = usedOnce_ = false;
  sameAnswers_ = sameEntryAnswers_ = 0;
  entryKind_ = 0;
  SecureZero(&schedule_, sizeof schedule_);
}

void ArchiveCipher::Preset(PasswordPair& pair, std::string_view password) {
  SecureClear(pair.asked);
  SecureClear(pair.inUse);
  pair.asked = password;
  CutToBuffer(pair.asked);
  pair.inUse = pair.asked;
}

void ArchiveCipher::PresetFilePassword(std::string_view password) { Preset(file_, password); }

void ArchiveCipher::PresetDirectoryPassword(std::string_view password) {
  directoryProven_ = usedOnce_ = false;
  Preset(directory_, password);
}

bool ArchiveCipher::SetUpEntryKey(const FileEntry& entry, bool forcePrompt) {
  if (entry.encryption != kEntryAes128 && entry.encryption != kEntryAes256) return errors_.Fail(ERR_UNSUPPORTED);
  if (file_.inUse.empty() || forcePrompt) {
    std::string failed = forcePrompt ? file_.inUse : std::string();
    const std::string name = CopyFileName(entry.name, kWindowsPaths);
    const bool answered = AskInto(file_.asked, file_.inUse, [&](const std::string& previous, std::string& buffer) {
      return client_->AskFilePassword(previous, buffer, name);
    });
    const bool same = forcePrompt && answered && file_.inUse == failed;
    SecureClear(failed);
    if (!answered) return errors_.Fail(ERR_CANCELLED);
    sameEntryAnswers_ = same ? sameEntryAnswers_ + 1 : 0;
    if (sameEntryAnswers_ >= kMaxSameAnswers) {
      sameEntryAnswers_ = 0;
      return errors_.Fail(ERR_BAD_PASSWORD);
    }
  }
  const ErrorCode code = SetUpEntryCipher(schedule_, entry.encryption, Bytes(file_.inUse), file_.inUse.size());
  if (code != ERR_NONE) return errors_.Fail(code);
  entryKind_ = entry.encryption;
  return true;
}

void ArchiveCipher::DecryptEntryData(uint8_t* data, size_t length, size_t capacity) {
  if (entryKind_ != kEntryAes128 && entryKind_ != kEntryAes256) {
    errors_.Fail(ERR_UNSUPPORTED);
    return;
  }
  DecryptEntryBlocks(schedule_, data, length, capacity);
}

bool ArchiveCipher::AskDirectoryPassword(bool retry, const std::string& archivePath) {
  std::string failed = retry ? directory_.inUse : std::string();
  const std::string name = CopyFileName(archivePath);
  const bool answered =
      AskInto(directory_.asked, directory_.inUse, [&](const std::string& previous, std::string& buffer) {
        return client_->AskDirectoryPassword(previous, buffer, name);
      });
  const bool same = retry && answered && directory_.inUse == failed;
  SecureClear(failed);
  if (!answered) return errors_.Fail(ERR_CANCELLED);
  if (!same) {
    sameAnswers_ = 0;
    directoryProven_ = usedOnce_ = false;
    return true;
  }
  // The password that has just failed once more: a proven one cannot be wrong, so the block is damaged.
  if (directoryProven_) return errors_.Fail(ERR_BAD_DATA);
  if (++sameAnswers_ >= kMaxSameAnswers) return errors_.Fail(ERR_BAD_PASSWORD);
  return true;
}

bool ArchiveCipher::DecryptHeaderBlock(uint8_t* block, size_t length, size_t capacity, bool retry,
                                       const std::string& archivePath) {
  // A first try at a new block means the block before it passed its check.
  if (!retry && usedOnce_) directoryProven_ = true;
  if (directory_.inUse.empty() || retry) {
    if (!AskDirectoryPassword(retry, archivePath)) return false;
  }
  DecryptWithKnownDirectoryPassword(block, length, capacity);
  usedOnce_ = true;
  return true;
}

void ArchiveCipher::DecryptWithKnownDirectoryPassword(uint8_t* block, size_t length, size_t capacity) const {
  DecryptHeaderBytes(Bytes(directory_.inUse), directory_.inUse.size(), block, length, capacity);
}

}  // namespace kvr
