// Growing containers without letting an allocation failure escape: Allocated() runs the growth and
// says whether the memory was there. The self-extractor is built without exceptions; there a failed
// allocation never returns (the process ends through the handler set by ExitWhenMemoryRunsOut).
#pragma once

#include <new>

namespace kvr {

template <class Grow>
bool Allocated(Grow&& grow) noexcept {
#if defined(__cpp_exceptions)
  try {
    grow();
  } catch (const std::bad_alloc&) {
    return false;
  }
#else
  grow();
#endif
  return true;
}

}  // namespace kvr
