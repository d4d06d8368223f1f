// Key generation and certification on the archiver's signing key support.
#include "kvr/signing_commands.h"

#include <iostream>

#include "archiver/archive_signing.h"
#include "crypto/secure_zero.h"
#include "kvr/display_text.h"
#include "kvr/exit_status.h"
#include "kvr/key_files.h"
#include "util/exit_code.h"

namespace kvr::tool {
namespace {

constexpr size_t kMaxKeyFileBytes = 16 * 1024;

SigningKey LoadKey(const std::string& path) {
  std::vector<uint8_t> pem = ReadSmallFile(path, kMaxKeyFileBytes, "the key file");
  SigningKey key;
  const ErrorCode error = SigningKey::FromPem(pem, key);
  // The PEM text is wiped before the error is checked, so it is cleared whether or not it held a
  // usable key.
  SecureZero(pem.data(), pem.size());
  if (error != ERR_NONE)
    throw UsageError("'" + Printable(path) + "' does not hold a " + std::to_string(kSigningKeyBits) +
                     "-bit private key");
  return key;
}

}  // namespace

int RunKeygen(const KeygenRequest& request) {
  // Only the one supported key size is accepted, whatever size was requested.
  if (request.bits != kSigningKeyBits)
    throw UsageError("signing keys have " + std::to_string(kSigningKeyBits) +
                     " bits: certificates and signatures are made of blocks of that size");
  // Both names are checked before a key is generated. Unless force is given, neither file is
  // written when either one already exists.
  RefuseExisting(request.name + ".key", request.force);
  RefuseExisting(request.name + ".pub", request.force);
  SigningKey key;
  PublicKeyRecord record;
  std::vector<uint8_t> pem;
  if (SigningKey::Generate(request.bits, key) != ERR_NONE || key.PublicRecord(record) != ERR_NONE ||
      key.ToPem(pem) != ERR_NONE) {
    std::cerr << "kvr: cannot generate a key\n";
    // A failure of generation, public record extraction or PEM encoding is reported with the
    // out-of-memory exit status.
    return ExitCodeFor(ERR_NO_MEMORY);
  }
  try {
    // The private key is written with the last argument true, unlike the .pub file. The catch
    // wipes the PEM copy before the exception moves on, so the copy is cleared on every path out.
    WriteNewFile(request.name + ".key", pem, request.force, true);
  } catch (...) {
    SecureZero(pem.data(), pem.size());
    throw;
  }
  SecureZero(pem.data(), pem.size());
  // The .key file is written first, so if writing .pub throws, the private key file is left on
  // disk.
  WriteNewFile(request.name + ".pub", record, request.force, false);
  return 0;
}

int RunCertify(const CertifyRequest& request) {
  // The length counts bytes, not characters, and an empty name is refused as well.
  if (request.signerName.empty() || request.signerName.size() > kMaxSignerNameBytes)
    throw UsageError("the signer's name must have 1 to " + std::to_string(kMaxSignerNameBytes) + " bytes");
  const SigningKey root = LoadKey(request.rootKey);
  const std::vector<uint8_t> bytes = ReadSmallFile(request.signerRecord, kPublicKeyRecordBytes, "the public key");
  // The record must be exactly the record size and start with the key size in bits as a 16-bit
  // number, low byte first.
  if (bytes.size() != kPublicKeyRecordBytes || bytes[0] != (kSigningKeyBits & 0xFF) || bytes[1] != (kSigningKeyBits >> 8))
    throw UsageError("'" + Printable(request.signerRecord) + "' is not a " + std::to_string(kSigningKeyBits) +
                     "-bit public key record of " + std::to_string(kPublicKeyRecordBytes) + " bytes");
  PublicKeyRecord record;
  std::copy(bytes.begin(), bytes.end(), record.begin());
  Certificate certificate;
  // The refusal is phrased as a NUL byte in the name, which is the case BuildCertificate is
  // expected to reject.
  if (BuildCertificate(root, record, request.signerName, certificate) != ERR_NONE)
    throw UsageError("the signer's name cannot be certified (it must not hold a NUL byte)");
  WriteNewFile(request.output, certificate, request.force, false);
  return 0;
}

}  // namespace kvr::tool
