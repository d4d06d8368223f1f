// Reading and writing the signing and password files through the platform's file layer. Buffers that
// may hold secrets are wiped before they are released.
#include "kvr/key_files.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "crypto/secure_zero.h"
#include "kvr/display_text.h"
#include "kvr/exit_status.h"
#include "platform/file.h"

namespace kvr::tool {
namespace {

// Far more than any password a reader's buffers hold, so a too-long one is reported, not cut.
constexpr size_t kMaxPasswordFileBytes = 4096;

std::string Named(const std::string& path) { return "'" + Printable(path) + "'"; }

// Reads up to `maxBytes` + 1 bytes, so that a longer file can be told apart.
void ReadInto(const std::string& path, size_t maxBytes, const std::string& what, std::vector<uint8_t>& out) {
  ScopedFile file(OpenFile(path.c_str(), "r"));
  if (!file.IsOpen()) throw UsageError("cannot open " + what + " " + Named(path) + ": " + std::strerror(errno));
  out.resize(maxBytes + 1);
  const int64_t n = ReadBytes(out.data(), out.size(), file.Get());
  if (n < 0) throw UsageError("cannot read " + what + " " + Named(path));
  out.resize(size_t(n));
}

bool Exists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

}  // namespace

void ReadPasswordFile(const std::string& path, std::string& secret) {
  SecureClear(secret);
  std::vector<uint8_t> bytes;
  ReadInto(path, kMaxPasswordFileBytes, "the password file", bytes);
  const bool tooLong = bytes.size() > kMaxPasswordFileBytes;
  size_t end = 0;
  while (!tooLong && end < bytes.size() && bytes[end] != '\n') ++end;
  if (end > 0 && bytes[end - 1] == '\r') --end;
  if (!tooLong) secret.assign(bytes.begin(), bytes.begin() + ptrdiff_t(end));
  SecureZero(bytes.data(), bytes.size());
  if (tooLong) throw UsageError("the password file " + Named(path) + " is too long");
}

std::vector<uint8_t> ReadSmallFile(const std::string& path, size_t maxBytes, const std::string& what) {
  std::vector<uint8_t> bytes;
  ReadInto(path, maxBytes, what, bytes);
  if (bytes.size() > maxBytes) {
    SecureZero(bytes.data(), bytes.size());
    throw UsageError(what + " " + Named(path) + " is longer than " + std::to_string(maxBytes) + " bytes");
  }
  return bytes;
}

void RefuseExisting(const std::string& path, bool replace) {
  if (!replace && Exists(path)) throw UsageError(Named(path) + " exists already; use -f to replace it");
}

void WriteNewFile(const std::string& path, std::span<const uint8_t> bytes, bool replace, bool ownerOnly) {
  RefuseExisting(path, replace);
  const bool exists = Exists(path);
  // Private files are created anew, so an old file's wider permissions are never kept.
  if (exists && ownerOnly) DeleteFileAt(path.c_str());
  ScopedFile file(OpenFile(path.c_str(), ownerOnly ? "n" : "w"));
  if (!file.IsOpen()) throw UsageError("cannot create " + Named(path) + ": " + std::strerror(errno));
  const bool written = WriteBytes(bytes.data(), bytes.size(), file.Get()) == int64_t(bytes.size());
  if (!CloseFile(file.Release()) || !written) {
    DeleteFileAt(path.c_str());
    throw UsageError("cannot write " + Named(path));
  }
}

}  // namespace kvr::tool
