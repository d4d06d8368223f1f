// The one list of error codes. Each row gives a code's name and value, the process exit status it ends
// with, the string of the self-extractor's string table that describes it, and the kvr tool's sentence.
// Every table of the program (names, exit statuses, messages, sentences) is expanded from this list.
#pragma once

#include <cstdint>

namespace kvr {

// Process exit statuses; a code missing from the list ends with kExitOther. Warnings and usage errors
// are the kvr tool's own: no error code leads to them.
enum ExitStatus : int {
  kExitSuccess = 0,
  kExitWarnings = 1,
  kExitUsage = 2,
  kExitNotArchive = 3,
  kExitBadData = 4,
  kExitAccess = 5,
  kExitDiskFull = 6,
  kExitNoMemory = 7,
  kExitOther = 8,
  kExitCancelled = 9,
};

// The self-extractor's string-table entries for failed runs. The generic one takes the code and the
// program's name; the one of ERR_RUN_FAILED takes the program that could not be started.
enum ErrorTextString : int {
  kTextCrc = 35,
  kTextAccess = 36,
  kTextNotArchive = 37,
  kTextNoMemory = 38,
  kTextBadData = 39,
  kTextBadPassword = 40,
  kTextWrite = 41,
  kTextCancelled = 42,
  kTextRunFailed = 43,
  kTextGeneric = 44,
};

// The kvr tool's sentences that several codes share, and the one for codes missing from the list.
inline constexpr const char* kSentenceNotArchive = "not a KVR archive";
inline constexpr const char* kSentenceSignature = "the archive's signature does not verify";
inline constexpr const char* kSentenceOther = "failed";

}  // namespace kvr

// X(name, value, exit status, front-end string, kvr sentence)
#define KVR_ERROR_LIST(X)                                                                                      \
  X(ERR_NONE, 0, kExitSuccess, kTextGeneric, "no error")                                                       \
  X(ERR_CANCELLED, 28001, kExitCancelled, kTextCancelled, "cancelled")                                         \
  X(ERR_FILE_ACCESS, 28002, kExitAccess, kTextAccess, "cannot open, read or create a file")                    \
  X(ERR_NO_MEMORY, 28003, kExitNoMemory, kTextNoMemory, "out of memory")                                       \
  X(ERR_WRITE, 28004, kExitDiskFull, kTextWrite, "cannot write all data (disk full?)")                         \
  /* never set; handled like ERR_FILE_ACCESS */                                                                \
  X(ERR_RESERVED_28005, 28005, kExitAccess, kTextGeneric, kSentenceOther)                                      \
  /* front end only */                                                                                         \
  X(ERR_RUN_FAILED, 28007, kExitOther, kTextRunFailed, kSentenceOther)                                         \
  X(ERR_BAD_PARAMETER, 28008, kExitOther, kTextGeneric, "invalid parameter")                                   \
  /* never set; handled like ERR_FILE_ACCESS */                                                                \
  X(ERR_RESERVED_28009, 28009, kExitAccess, kTextGeneric, kSentenceOther)                                      \
  X(ERR_UNKNOWN_METHOD, 28048, kExitBadData, kTextGeneric, "unknown compression method")                       \
  X(ERR_TARGET_IS_ARCHIVE, 28058, kExitOther, kTextGeneric,                                                    \
    "an entry would overwrite the archive itself")                                                             \
  X(ERR_BAD_PASSWORD, 28062, kExitOther, kTextBadPassword, "wrong password")                                   \
  X(ERR_CRC, 28063, kExitBadData, kTextCrc, "CRC error: the data is damaged")                                  \
  X(ERR_UNSUPPORTED, 28064, kExitOther, kTextGeneric,                                                          \
    "not supported by this version (encrypted, or from a newer archiver)")                                     \
  X(ERR_NOT_IMPLEMENTED, 28066, kExitOther, kTextGeneric, "not implemented")                                   \
  X(ERR_BAD_DATA, 28080, kExitBadData, kTextBadData, "damaged or invalid data")                                \
  /* never set; handled like ERR_NOT_ARCHIVE */                                                                \
  X(ERR_RESERVED_28082, 28082, kExitNotArchive, kTextNotArchive, kSentenceNotArchive)                          \
  X(ERR_NOT_ARCHIVE, 28089, kExitNotArchive, kTextNotArchive, kSentenceNotArchive)                             \
  X(ERR_NO_ENCRYPTION, 28113, kExitOther, kTextGeneric,                                                        \
    "a directory password needs a file password as well")                                                      \
  X(ERR_SIGNATURE_FORMAT, 28117, kExitOther, kTextGeneric, kSentenceSignature)                                 \
  X(ERR_SIGNATURE_BROKEN, 28118, kExitOther, kTextGeneric, kSentenceSignature)                                 \
  X(ERR_SIGNATURE_BUFFER, 28125, kExitOther, kTextGeneric, kSentenceSignature)                                 \
  X(ERR_SIGNATURE_DECRYPT, 28127, kExitOther, kTextGeneric, kSentenceSignature)                                \
  X(ERR_CONTINUED_ENTRY, 28148, kExitOther, kTextGeneric, "an entry continues from a previous volume")         \
  X(ERR_NO_VOLUME_CALLBACK, 28149, kExitOther, kTextGeneric, "the next volume is missing")
