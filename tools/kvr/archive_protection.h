// The password and signing options of `a` and `sfx`, turned into the writer's ciphers and signer:
// entry passwords from -p, --password-file or a terminal prompt (typed twice), the directory password,
// and the signer's key, certificate and hash.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <CLI/CLI.hpp>

#include "archiver/archive_signing.h"
#include "archiver/archive_writer.h"
#include "archiver/password_ciphers.h"
#include "kvr/requests.h"

namespace kvr::tool {

// Adds the options to `command`; returns those whose parsed text holds a secret.
std::vector<CLI::Option*> AddProtectionOptions(CLI::App& command, ProtectionRequest& request);

class ProtectionSetup {
 public:
  // Reads or asks for the passwords, loads key and certificate, and wipes the request's secrets.
  // Throws UsageError for anything missing or unusable.
  explicit ProtectionSetup(ProtectionRequest& request);

  bool Signs() const { return signer_ != nullptr; }
  // Directory encryption and signing.
  void Apply(WriterOptions& options) const;
  // The entry cipher, or nullptr.
  EntryEncryptor* Encryptor() const { return entry_.get(); }

 private:
  std::unique_ptr<AesEntryEncryptor> entry_;
  std::unique_ptr<BlowfishHeaderEncryptor> header_;
  SigningKey key_;
  std::unique_ptr<RsaArchiveSigner> signer_;
};

}  // namespace kvr::tool
