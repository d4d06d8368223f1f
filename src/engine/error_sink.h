// The engine's one error code as its parts see it: each part records a failure through a sink that
// points at the code the caller reads with GetErrorCode.
#pragma once

#include "util/error_codes.h"

namespace kvr {

class ErrorSink {
 public:
  explicit ErrorSink(ErrorCode& code) : code_(&code) {}

  // Stores `code` and returns false, so a failing step can `return errors.Fail(...)`.
  bool Fail(ErrorCode code) const {
    *code_ = code;
    return false;
  }
  // Stores `code` unless a failure is recorded already.
  bool FailIfClear(ErrorCode code) const {
    if (*code_ == ERR_NONE) *code_ = code;
    return false;
  }
  void Clear() const { *code_ = ERR_NONE; }
  bool Failed() const { return *code_ != ERR_NONE; }
  ErrorCode Code() const { return *code_; }

 private:
  ErrorCode* code_;
};

}  // namespace kvr
