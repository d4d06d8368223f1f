// Password storage that never leaves a copy behind.
#include "frontend/secret_text.h"

namespace kvr {

void SecretText::Set(std::string_view value) {
  // Clearing first means a reallocation below only ever releases a zeroed buffer.
  Clear();
  value_.assign(value);
}

}  // namespace kvr
