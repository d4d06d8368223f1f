// Numeric error codes shared by the engine and the front end. Every failure is one of these values,
// stored in the engine and read back by the caller; 0 means none. The codes, their exit statuses and
// their texts all come from the one list in util/error_list.h.
#pragma once

#include <cstdint>

#include "util/error_list.h"

namespace kvr {

using ErrorCode = int32_t;

#define KVR_ERROR_CONSTANT(name, value, exitStatus, frontEndText, sentence) \
  inline constexpr ErrorCode name = value;
KVR_ERROR_LIST(KVR_ERROR_CONSTANT)
#undef KVR_ERROR_CONSTANT

// A short name for diagnostics ("ERR_CRC"); "unknown" for values not listed.
const char* ErrorName(ErrorCode code);
// A short English sentence for a result ("data CRC error"), for the programs' own messages.
const char* ErrorSentence(ErrorCode code);

}  // namespace kvr
