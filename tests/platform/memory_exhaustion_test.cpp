// The new-handler for builds without exceptions: an allocation that cannot be met ends the process
// with the given status and one line on standard error, and the Allocated() guard reports it in
// builds with exceptions.
#include "platform/memory_exhaustion.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "util/allocation.h"

namespace kvr {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// More than any machine can give, yet below the containers' own size limit.
constexpr size_t kImpossibleBytes = SIZE_MAX / 4;

TEST(MemoryExhaustionTest, FailedAllocationIsReportedOrEndsTheProcessWithItsStatus) {
  if (kSanitized) GTEST_SKIP() << "the sanitizer's allocator reports impossible sizes itself";
  std::vector<char> bytes;
  EXPECT_FALSE(Allocated([&] { bytes.resize(kImpossibleBytes); }));
  EXPECT_TRUE(Allocated([&] { bytes.resize(16); }));
  EXPECT_EXIT(
      {
        ExitWhenMemoryRunsOut("probe", 7);
        bytes.resize(kImpossibleBytes);
      },
      testing::ExitedWithCode(7), "probe: out of memory");
}

}  // namespace
}  // namespace kvr
