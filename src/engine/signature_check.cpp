// Signature verification. The block is read (and, with an encrypted directory, decrypted with the
// password already in use), the file before it is hashed in 64 KiB pieces with progress reports, and
// the two RSA steps are checked: root key -> certificate (signer key and name) -> signed record.
#include "engine/signature_check.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "crypto/rsa_blocks.h"
#include "crypto/secure_zero.h"
#include "engine/percent.h"
#include "engine/root_public_key.h"
#include "format/little_endian.h"
#include "platform/codepage.h"
#include "platform/file_time.h"

namespace kvr {
namespace {

constexpr size_t kHashPieceSize = 65536;
// Upper bound for the u16 length stored before an encrypted block; it also sizes the stack buffer
// in ReadBlock.
constexpr size_t kMaxEncryptedSignatureLength = 4096;
constexpr size_t kEncryptedLengthSize = 2;
constexpr size_t kHashKindOffset = 3;  // the flags field of the block header
// Block layout: header at bytes 0 to 6, version byte at 7, certificate at 8 to 391 and signature
// at 392 to 519. The parts end exactly at kSignatureBlockSize, 520.
constexpr size_t kVersionOffset = kBlockHeaderSize;
constexpr size_t kCertificateOffset = kVersionOffset + 1;
constexpr size_t kSignatureOffset = kCertificateOffset + kCertificateSize;
constexpr size_t kSignedDigestField = 64;
// The signer's key opens this record: a 64-byte digest field, then at offset 64 a u32 packed DOS
// date and time, 68 bytes in all.
constexpr size_t kSignedRecordSize = kSignedDigestField + 4;
constexpr uint32_t kMaxPercent = 100;

bool IsDigestKind(uint16_t value) { return value <= uint16_t(DigestKind::kMd5); }

// The signer's name from the certificate text behind the key record, as UTF-8 in the record's field.
bool TakeSignerName(const uint8_t* text, size_t length, SignatureInfo& info) {
  // The caller must ensure length is at least kRsaKeyRecordSize, as CheckChain does, or room would
  // wrap around.
  const uint8_t* name = text + kRsaKeyRecordSize;
  const size_t room = length - kRsaKeyRecordSize;
  const auto* end = static_cast<const uint8_t*>(std::memchr(name, 0, room));
  // The name must end with a zero byte inside the decrypted text, or the certificate counts as
  // badly formed.
  if (end == nullptr) return false;
  const size_t kept = std::min<size_t>(size_t(end - name), kRecordPathSize - 1);
  std::string utf8 = ToUtf8(std::string_view(reinterpret_cast<const char*>(name), kept), CodePage::Ansi);
  // Conversion can lengthen the text, so the UTF-8 is cut again to leave room for the terminator.
  // If the cut lands on a continuation byte (10xxxxxx), it steps back to the lead byte, so the
  // split character is dropped whole.
  size_t cut = std::min(utf8.size(), kRecordPathSize - 1);
  while (cut > 0 && cut < utf8.size() && (uint8_t(utf8[cut]) & 0xC0) == 0x80) --cut;  // whole characters only
  std::memset(info.signer, 0, sizeof info.signer);
  std::memcpy(info.signer, utf8.data(), cut);
  return true;
}

}  // namespace

// A plain block is read as exactly 520 bytes. An encrypted block carries a u16 length from 520 to
// 4096, and only its first 520 decrypted bytes are kept. Short reads give ERR_SIGNATURE_BROKEN and
// an out-of-range length gives ERR_SIGNATURE_FORMAT.
bool SignatureVerifier::ReadBlock(FileHandle file, bool headersEncrypted, Block& block) {
  if (!headersEncrypted) {
    if (ReadBytes(block, kSignatureBlockSize, file) != int64_t(kSignatureBlockSize))
      return errors_.Fail(ERR_SIGNATURE_BROKEN);
  } else {
    uint8_t lengthBytes[kEncryptedLengthSize];
    if (ReadBytes(lengthBytes, kEncryptedLengthSize, file) != int64_t(kEncryptedLengthSize))
      return errors_.Fail(ERR_SIGNATURE_BROKEN);
    const size_t length = LoadLe16(lengthBytes);
    if (length < kSignatureBlockSize || length > kMaxEncryptedSignatureLength)
      return errors_.Fail(ERR_SIGNATURE_FORMAT);
    uint8_t cipherText[kMaxEncryptedSignatureLength + kBlockHeaderSize];  // room for a last partial block
    if (ReadBytes(cipherText, length, file) != int64_t(length)) return errors_.Fail(ERR_SIGNATURE_BROKEN);
    cipher_.DecryptWithKnownDirectoryPassword(cipherText, length, sizeof cipherText);
    std::memcpy(block, cipherText, kSignatureBlockSize);
  }
  // The check value covers the whole block, because its header size must equal 520. Type 'A' and
  // version 11 are also required.
  if (!HeaderCrcMatches(block, kSignatureBlockSize)) return errors_.Fail(ERR_SIGNATURE_BROKEN);
  if (block[2] != block::kSignature || LoadLe16(block + 5) != kSignatureBlockSize ||
      block[kVersionOffset] != kSignatureVersion)
    return errors_.Fail(ERR_SIGNATURE_FORMAT);
  return true;
}

// Hashes bytes 0 to length-1 and reports a run of length bytes. The seek to 0 is needed because
// ReadBlock left the file just past the block.
bool SignatureVerifier::HashPrefix(FileHandle file, int64_t length, ArchiveDigest& digest) {
  std::unique_ptr<uint8_t[]> piece(new (std::nothrow) uint8_t[kHashPieceSize]);
  if (!piece) return errors_.Fail(ERR_NO_MEMORY);
  if (SeekFile(file, 0, SeekOrigin::Start) < 0) return errors_.Fail(ERR_FILE_ACCESS);
  client_->OnRunStart(uint64_t(length), kRunKindSignature);
  uint64_t done = 0;
  while (done < uint64_t(length)) {
    const size_t want = size_t(std::min<uint64_t>(kHashPieceSize, uint64_t(length) - done));
    const int64_t n = ReadBytes(piece.get(), want, file);
    if (n < 0) return errors_.Fail(ERR_FILE_ACCESS);
    // An early end of file ends the loop without error, and the digest then covers only the bytes
    // read.
    if (n == 0) break;
    digest.Update(piece.get(), size_t(n));
    done += uint64_t(n);
    // The percent is clamped to 100. OnProgress also gets this piece's byte count, and a false
    // answer cancels.
    const auto percent = uint32_t(std::min<uint64_t>(PercentOf(done, uint64_t(length)), kMaxPercent));
    if (!client_->OnProgress(percent, uint32_t(n))) return errors_.Fail(ERR_CANCELLED);
  }
  return true;
}

// Each step runs only while code is ERR_NONE, so the first failure is the one stored. Both
// decrypted buffers are wiped on every path.
bool SignatureVerifier::CheckChain(const Block& block, const uint8_t* digest, size_t digestSize,
                                   SignatureInfo& info) {
  // The root record is read with the signer key record's layout, so the two sizes must agree.
  if (kRootPublicKeyRecordSize != kRsaKeyRecordSize) return errors_.Fail(ERR_SIGNATURE_DECRYPT);
  uint8_t certificate[kCertificateSize];
  uint8_t record[kSignatureSize];
  size_t certificateLength = 0;
  size_t recordLength = 0;
  const RsaPublicKey root = RsaKeyFromRecord(kRootPublicKeyRecord);
  ErrorCode code = RsaDecryptBlocks(block + kCertificateOffset, kCertificateSize, certificate, certificateLength,
                                    sizeof certificate, root);
  // The signer's key is read from the certificate's start and the name follows it, so a shorter
  // text is rejected.
  if (code == ERR_NONE && certificateLength < kRsaKeyRecordSize) code = ERR_SIGNATURE_FORMAT;
  if (code == ERR_NONE) {
    const RsaPublicKey signer = RsaKeyFromRecord(certificate);
    code = RsaDecryptBlocks(block + kSignatureOffset, kSignatureSize, record, recordLength, sizeof record, signer);
  }
  if (code == ERR_NONE && recordLength != kSignedRecordSize) code = ERR_SIGNATURE_FORMAT;
  // Only the first digestSize bytes of the 64-byte field are compared.
  if (code == ERR_NONE && std::memcmp(record, digest, digestSize) != 0) code = ERR_SIGNATURE_BROKEN;
  if (code == ERR_NONE && !TakeSignerName(certificate, certificateLength, info)) code = ERR_SIGNATURE_FORMAT;
  if (code == ERR_NONE) {
    FileTime utc = 0;
    // A time that cannot be converted is stored as 0.
    if (!DosToUtc(DosDateTime::FromPacked(LoadLe32(record + kSignedDigestField)), utc)) utc = 0;
    info.signingTime.Set(utc);
    info.valid = 1;
  }
  SecureZero(certificate, sizeof certificate);
  SecureZero(record, sizeof record);
  return code == ERR_NONE || errors_.Fail(code);
}

bool SignatureVerifier::Verify(const std::string& path, int64_t position, bool headersEncrypted, SignatureInfo& info) {
  ScopedFile file(OpenFile(path.c_str(), "rb"));
  if (!file.IsOpen() || SeekFile(file.Get(), position, SeekOrigin::Start) < 0) return errors_.Fail(ERR_FILE_ACCESS);
  Block block;
  if (!ReadBlock(file.Get(), headersEncrypted, block)) return false;
  // The hash kind sits in the flags field. A value above kMd5 keeps the previous check's kind,
  // which is kMd5 after construction or Reset.
  const uint16_t kind = LoadLe16(block + kHashKindOffset);
  if (IsDigestKind(kind)) lastKind_ = DigestKind(kind);
  ArchiveDigest digest(lastKind_);
  // position is the block's offset, so everything before the block is hashed.
  if (!HashPrefix(file.Get(), position, digest)) return false;
  file.Reset();
  uint8_t computed[kMaxDigestSize] = {};
  digest.Final(computed);
  return CheckChain(block, computed, digest.Size(), info);
}

}  // namespace kvr
