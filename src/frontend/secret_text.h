// Holds a password typed by the user. Its bytes are overwritten with zeros whenever it is replaced or
// destroyed, and it has no implicit conversion to text, so it does not slip into messages or logs.
#pragma once

#include <string>
#include <string_view>

#include "crypto/secure_zero.h"

namespace kvr {

class SecretText {
 public:
  SecretText() = default;
  ~SecretText() { Clear(); }
  SecretText(const SecretText&) = delete;
  SecretText& operator=(const SecretText&) = delete;

  void Set(std::string_view value);
  void Clear() { SecureClear(value_); }
  bool Empty() const { return value_.empty(); }
  // The bytes, for key derivation and for filling a password field; never for a message.
  std::string_view View() const { return value_; }

 private:
  std::string value_;
};

}  // namespace kvr
