// Names and English sentences of the error codes, for logs, test output and the programs' own
// messages. The self-extractor's dialog texts come from the string table, not from here.
#include "util/error_codes.h"

namespace kvr {

const char* ErrorName(ErrorCode code) {
  switch (code) {
#define KVR_ERROR_NAME(name, value, exitStatus, frontEndText, sentence) \
  case name: return #name;
    KVR_ERROR_LIST(KVR_ERROR_NAME)
#undef KVR_ERROR_NAME
    default: return "unknown";
  }
}

const char* ErrorSentence(ErrorCode code) {
  switch (code) {
#define KVR_ERROR_SENTENCE(name, value, exitStatus, frontEndText, sentence) \
  case name: return sentence;
    KVR_ERROR_LIST(KVR_ERROR_SENTENCE)
#undef KVR_ERROR_SENTENCE
    default: return kSentenceOther;
  }
}

}  // namespace kvr
