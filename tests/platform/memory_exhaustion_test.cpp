// The new-handler for builds without exceptions: an allocation that cannot be met removes the pending
// temporary file and ends the process with the given status and one line on standard error; the
// Allocated() guard reports it in builds with exceptions.
#include "platform/memory_exhaustion.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/pending_removal.h"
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
  // A file being written under its temporary name is removed on the way out.
  char folder[] = "/tmp/kvr-memory-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string pending = std::string(folder) + "/out.tmp";
  const int created = open(pending.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  ASSERT_GE(created, 0);
  close(created);
  EXPECT_EXIT(
      {
        const int handle = open(folder, O_RDONLY | O_DIRECTORY);
        ArmRemoval(handle, "out.tmp");
        ExitWhenMemoryRunsOut("probe", 7);
        bytes.resize(kImpossibleBytes);
      },
      testing::ExitedWithCode(7), "probe: out of memory");
  EXPECT_NE(access(pending.c_str(), F_OK), 0);
  rmdir(folder);
}

}  // namespace
}  // namespace kvr
