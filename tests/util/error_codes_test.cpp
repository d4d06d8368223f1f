// Diagnostic error names, including codes that no name is defined for.
#include "util/error_codes.h"

#include <gtest/gtest.h>

#include <string_view>

namespace kvr {
namespace {

TEST(ErrorCodesTest, NamesKnownCodesOnly) {
  struct Row {
    ErrorCode code;
    std::string_view want;
  };
  const Row rows[] = {
      {ERR_NONE, "ERR_NONE"},
      {ERR_CRC, "ERR_CRC"},
      {ERR_NO_VOLUME_CALLBACK, "ERR_NO_VOLUME_CALLBACK"},
      {ERR_CANCELLED, "ERR_CANCELLED"},
      {28006, "unknown"},
      {-1, "unknown"},
  };
  for (const Row& row : rows) EXPECT_EQ(ErrorName(row.code), row.want) << row.code;
}

}  // namespace
}  // namespace kvr
