// The in-window match copy: wide moves for far sources, byte order for overlapping ones, and never a
// byte written past the match, since those bytes are still history that later matches may reach,
// unless the window has room there that holds no history yet.
#include "codec/output_window.h"

#include <gtest/gtest.h>

#include <vector>

namespace kvr {
namespace {

TEST(CopyWithinTest, RepeatsTheSourceAndLeavesTheHistoryBeyondIt) {
  const uint32_t distances[] = {1, 2, 3, 7, 8, 9, 15, 16, 17, 40};
  const uint32_t lengths[] = {1, 2, 3, 7, 8, 9, 15, 16, 17, 31, 32, 33, 100};
  constexpr uint32_t kAt = 64;  // write position: the bytes before it are the decoded data
  for (uint32_t distance : distances) {
    for (uint32_t length : lengths) {
      std::vector<uint8_t> window(kAt + 100 + 32);
      for (size_t i = 0; i < window.size(); ++i) window[i] = uint8_t(i * 37 + 11);
      std::vector<uint8_t> want = window;
      for (uint32_t i = 0; i < length; ++i) want[kAt + i] = want[kAt + i - distance];
      std::vector<uint8_t> overrun = window;
      CopyWithin(window.data() + kAt, length, distance);
      ASSERT_EQ(window, want) << "distance " << distance << " length " << length;
      // With room after the match, only the 16 bytes after it may change.
      CopyWithinOverrun(overrun.data() + kAt, length, distance);
      for (size_t i = 0; i < overrun.size(); ++i) {
        if (i < kAt + length || i >= kAt + length + kCopyOverrun) {
          ASSERT_EQ(overrun[i], want[i]) << "distance " << distance << " length " << length << " at " << i;
        }
      }
    }
  }
}

}  // namespace
}  // namespace kvr
