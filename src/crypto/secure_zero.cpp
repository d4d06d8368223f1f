// Writes through a volatile pointer so the stores survive optimisation.
#include "crypto/secure_zero.h"

namespace kvr {

void SecureZero(void* data, size_t size) {
  volatile unsigned char* p = static_cast<volatile unsigned char*>(data);
  while (size--) *p++ = 0;
}

void SecureClear(std::string& text) {
  // Growing to the capacity never reallocates and makes every byte of the buffer part of the text, so
  // the remains of an earlier, longer value are zeroed too.
  text.resize(text.capacity());
  SecureZero(text.data(), text.size());
  text.clear();
}

}  // namespace kvr
