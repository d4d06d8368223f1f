// Passwords are held only until the ciphers are keyed; the terminal prompt asks twice so that a typing
// error does not lock the archive.
#include "kvr/archive_protection.h"

#include "crypto/secure_zero.h"
#include "kvr/exit_status.h"
#include "kvr/key_files.h"
#include "kvr/terminal.h"
#include "platform/file_time.h"

namespace kvr::tool {
namespace {

// A PEM key of kSigningKeyBits bits takes under 1 KiB; anything far larger is not one.
constexpr size_t kMaxKeyFileBytes = 16 * 1024;

// Wipes every secret of the request when it goes, however the setup ends.
struct RequestWipe {
  // Holds only a reference, so the request must outlive the wipe; in the constructor it does.
  ProtectionRequest& request;
  // Also runs when an exception leaves the constructor, so plain-text passwords do not stay in the
  // request after a failed setup.
  ~RequestWipe() {
    SecureClear(request.passwordText);
    SecureClear(request.headerPassword);
  }
};

void AskNewPassword(const char* what, std::string& secret) {
  Terminal terminal;
  if (!terminal.Present())
    throw UsageError(std::string("no terminal to ask for the ") + what + "; give it with --password-file");
  std::string again;
  // && short-circuits, so the repeat is asked for only when the first answer came.
  const bool typed = terminal.AskSecret(std::string("Password for the ") + what + ": ", secret) &&
                     terminal.AskSecret("Repeat it: ", again);
  const bool same = typed && again == secret;
  // again is wiped before either throw. A rejected first entry in secret is cleared later by
  // RequestWipe, because the caller passes request.passwordText.
  SecureClear(again);
  if (!typed) throw UsageError(std::string("no ") + what + " given");
  if (!same) throw UsageError("the two passwords differ");
}

void CheckLength(const std::string& password, const char* what) {
  if (password.size() > kMaxPasswordBytes)
    throw UsageError(std::string("the ") + what + " may have at most " + std::to_string(kMaxPasswordBytes) +
                     " bytes");
}

SignatureHash ParseHash(const std::string& name) {
  if (name == "sha512") return SignatureHash::Sha512;
  if (name == "sha256") return SignatureHash::Sha256;
  // Any other name yields MD5; the --hash option's IsMember check admits only these three names.
  return SignatureHash::Md5;  // the option accepts these three only
}

uint32_t NowAsDos() {
  DosDateTime dos;
  // Gives 0 whenever UtcToDos cannot express the current time as a DOS date-time.
  return UtcToDos(UnixToFileTime(CurrentUnixSeconds(), 0), dos) ? dos.Packed() : 0;
}

}  // namespace

std::vector<CLI::Option*> AddProtectionOptions(CLI::App& command, ProtectionRequest& request) {
  // expected(0, 1) lets -p stand without a value; the text then stays empty and ProtectionSetup
  // asks on the terminal.
  CLI::Option* password =
      command.add_option("-p,--password", request.passwordText,
                         "Encrypt every file with this password; -p without one (last, or before another option) "
                         "asks on the terminal")
          ->expected(0, 1)
          ->type_name("PASSWORD");
  CLI::Option* file = command.add_option("--password-file", request.passwordFile,
                                         "Encrypt every file with the first line of FILE as password (which may "
                                         "be empty)")
                          ->type_name("FILE");
  file->excludes(password);
  command.add_option("--aes", request.aesBits, "Key size of the file encryption: 128 or 256; default 256")
      ->check(CLI::IsMember({128, 256}));
  command.add_flag("--encrypt-headers", request.encryptHeaders,
                   "Encrypt the archive directory too (with the file password unless --header-password)");
  CLI::Option* header = command.add_option("--header-password", request.headerPassword,
                                           "Encrypt the archive directory with this password")
                            ->type_name("PASSWORD");
  CLI::Option* key = command.add_option("--sign", request.signingKey, "Sign the archive with this private key")
                         ->type_name("KEY");
  CLI::Option* certificate =
      command.add_option("--certificate", request.certificate, "The signer's certificate (from kvr certify)")
          ->type_name("CERT");
  // The key and the certificate each require the other, and --hash is accepted only together with
  // --sign.
  key->needs(certificate);
  certificate->needs(key);
  command.add_option("--hash", request.hash, "Digest of a signature: sha512, sha256 or md5; default sha512")
      ->check(CLI::IsMember({"sha512", "sha256", "md5"}))
      ->needs(key);
  // Runs after parsing. Whether -p or --password-file appeared at all decides request.password,
  // since empty text alone cannot tell "-p" from no option. headerPasswordGiven likewise tells an
  // empty --header-password from none, and the constructor then rejects the empty one.
  command.callback([&request, password, file, header] {
    request.password = password->count() > 0 || file->count() > 0;
    request.headerPasswordGiven = header->count() > 0;
  });
  return {password, header};
}

ProtectionSetup::ProtectionSetup(ProtectionRequest& request) {
  const RequestWipe wipe{request};
  // A password file wins. Without one, the terminal is asked only when -p gave no text, so an
  // empty first line from a file is used as it is.
  if (!request.passwordFile.empty()) {
    ReadPasswordFile(request.passwordFile, request.passwordText);
  } else if (request.password && request.passwordText.empty()) {
    AskNewPassword("files", request.passwordText);
  }
  if (request.password) {
    CheckLength(request.passwordText, "password");
    entry_ = std::make_unique<AesEntryEncryptor>(
        request.aesBits == 128 ? EntryCipherKind::Aes128 : EntryCipherKind::Aes256, request.passwordText);
  }
  if (request.encryptHeaders || request.headerPasswordGiven) {
    // Uses the header password when one was given, otherwise the file password. --header-password
    // alone encrypts the directory while the files stay unencrypted.
    const std::string& directory = request.headerPasswordGiven ? request.headerPassword : request.passwordText;
    if (!request.password && !request.headerPasswordGiven)
      throw UsageError("--encrypt-headers needs a password: -p, --password-file or --header-password");
    // Readers take an empty directory password for none and ask for one.
    if (directory.empty()) throw UsageError("the directory password must not be empty");
    CheckLength(directory, "directory password");
    header_ = std::make_unique<BlowfishHeaderEncryptor>(directory);
  }
  if (request.signingKey.empty()) return;
  // The read is bounded by kMaxKeyFileBytes, and the PEM text is wiped right after parsing,
  // whether or not parsing succeeded.
  std::vector<uint8_t> pem = ReadSmallFile(request.signingKey, kMaxKeyFileBytes, "the key file");
  const ErrorCode loaded = SigningKey::FromPem(pem, key_);
  SecureZero(pem.data(), pem.size());
  if (loaded != ERR_NONE)
    throw UsageError("the key file does not hold a " + std::to_string(kSigningKeyBits) + "-bit private key");
  // The read stops at kCertificateSize bytes, and the exact-size check then rejects shorter files.
  const std::vector<uint8_t> bytes = ReadSmallFile(request.certificate, kCertificateSize, "the certificate");
  if (bytes.size() != kCertificateSize)
    throw UsageError("a certificate has " + std::to_string(kCertificateSize) + " bytes");
  Certificate certificate;
  std::copy(bytes.begin(), bytes.end(), certificate.begin());
  signer_ = std::make_unique<RsaArchiveSigner>(key_, certificate, ParseHash(request.hash), NowAsDos());
}

// Stores non-owning pointers, so this setup must outlive every use of options, as it does in
// RunAdd, where it is declared before the writer.
void ProtectionSetup::Apply(WriterOptions& options) const {
  options.headerEncryptor = header_.get();
  options.signer = signer_.get();
}

}  // namespace kvr::tool
