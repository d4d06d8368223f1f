// Numeric error codes shared by the engine and the front end. Every failure is one of these values,
// stored in the engine and read back by the caller; 0 means none. The front end maps them to messages
// and exit statuses.
#pragma once

#include <cstdint>

namespace kvr {

using ErrorCode = int32_t;

inline constexpr ErrorCode ERR_NONE = 0;
inline constexpr ErrorCode ERR_CANCELLED = 28001;
inline constexpr ErrorCode ERR_FILE_ACCESS = 28002;
inline constexpr ErrorCode ERR_NO_MEMORY = 28003;
inline constexpr ErrorCode ERR_WRITE = 28004;
inline constexpr ErrorCode ERR_RESERVED_28005 = 28005;  // never set; mapped like ERR_FILE_ACCESS
inline constexpr ErrorCode ERR_RUN_FAILED = 28007;      // front end only
inline constexpr ErrorCode ERR_BAD_PARAMETER = 28008;
inline constexpr ErrorCode ERR_RESERVED_28009 = 28009;  // never set; mapped like ERR_FILE_ACCESS
inline constexpr ErrorCode ERR_UNKNOWN_METHOD = 28048;
inline constexpr ErrorCode ERR_TARGET_IS_ARCHIVE = 28058;
inline constexpr ErrorCode ERR_BAD_PASSWORD = 28062;
inline constexpr ErrorCode ERR_CRC = 28063;
inline constexpr ErrorCode ERR_UNSUPPORTED = 28064;
inline constexpr ErrorCode ERR_NOT_IMPLEMENTED = 28066;
inline constexpr ErrorCode ERR_BAD_DATA = 28080;
inline constexpr ErrorCode ERR_RESERVED_28082 = 28082;  // never set; treated like ERR_NOT_ARCHIVE
inline constexpr ErrorCode ERR_NOT_ARCHIVE = 28089;
inline constexpr ErrorCode ERR_NO_ENCRYPTION = 28113;
inline constexpr ErrorCode ERR_SIGNATURE_FORMAT = 28117;
inline constexpr ErrorCode ERR_SIGNATURE_BROKEN = 28118;
inline constexpr ErrorCode ERR_SIGNATURE_BUFFER = 28125;
inline constexpr ErrorCode ERR_SIGNATURE_DECRYPT = 28127;
inline constexpr ErrorCode ERR_CONTINUED_ENTRY = 28148;
inline constexpr ErrorCode ERR_NO_VOLUME_CALLBACK = 28149;

// A short name for diagnostics ("ERR_CRC"); "unknown" for values not listed above.
const char* ErrorName(ErrorCode code);

}  // namespace kvr
