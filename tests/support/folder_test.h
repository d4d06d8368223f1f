// A test fixture with a fresh temporary folder (support/temp_dir.h), for the tests that name files
// in it with At(). Derived fixtures that override SetUp call FolderTest::SetUp first.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "support/temp_dir.h"

namespace kvr::test {

class FolderTest : public ::testing::Test {
 protected:
  FolderTest() : root_(dir_.Path()) {}
  void SetUp() override { ASSERT_FALSE(root_.empty()) << "cannot make a temporary folder"; }

  // Path of `name` inside the folder.
  std::string At(const std::string& name) const { return root_ + "/" + name; }

  TempDir dir_;  // made before root_ is read, removed after the test's own members are gone
  const std::string root_;
};

}  // namespace kvr::test
