# Fails when the stripped self-extractor stub is larger than LIMIT bytes; prints its size either way.
file(SIZE "${STUB}" size)
message(STATUS "kvrsfx stripped: ${size} bytes (limit ${LIMIT})")
if(size GREATER LIMIT)
  message(FATAL_ERROR "kvrsfx stripped is ${size} bytes, over the limit of ${LIMIT}")
endif()
