// The first failure of an archive writer: an error code and a sentence for the user. Later calls
// see it and do nothing, so a half-written archive is never extended after an error.
#pragma once

#include <string>
#include <string_view>

#include "util/error_codes.h"

namespace kvr {

struct WriteStatus {
  ErrorCode code = ERR_NONE;
  std::string text;

  bool Failed() const { return code != ERR_NONE; }
  // Keeps the first failure; returns the stored code.
  ErrorCode Fail(ErrorCode error, std::string_view message) {
    if (code == ERR_NONE) {
      code = error;
      text = message;
    }
    return code;
  }
};

}  // namespace kvr
