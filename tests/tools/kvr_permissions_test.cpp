// Unix permission bits through the kvr tool: `kvr a` stores them with every method, `kvr l` shows
// them, and `kvr x` restores them under the umask without set-id bits.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <string>
#include <vector>

#include "kvr_process.h"
#include "permission_tree.h"

namespace kvr::test {
namespace {

using Args = std::vector<std::string>;

// The table line of `name` up to the name, or an empty text.
std::string ListingLine(const std::string& listing, const std::string& name) {
  // Searching for " name\n" anchors the match at the end of a line, so "src/" does not match
  // inside the line of "src/tool".
  size_t at = listing.find(" " + name + "\n");
  if (at == std::string::npos) return {};
  // On the first line rfind gives npos, and npos + 1 wraps to 0, the start of the listing.
  const size_t start = listing.rfind('\n', at) + 1;
  return listing.substr(start, at - start);
}

TEST(KvrPermissionsTest, EveryMethodRestoresPermissionsUnderTheUmask) {
  // Methods 2 and 7 also run solid, so permissions are checked for entries packed together as well
  // as one by one.
  const Args methods[] = {{"-m", "0"}, {"-m", "1"}, {"-m", "2", "--solid"}, {"-m", "3"},
                          {"-m", "4"}, {"-m", "5"}, {"-m", "6"},            {"-m", "7", "--solid"}};
  TempDir dir;
  MakePermissionTree(dir);
  int runs = 0;
  for (const Args& method : methods) {
    // 022 and 077 give different group and other bits, so restoring under the umask is checked and
    // not just a copy of the stored mode.
    for (const mode_t umask : {mode_t(022), mode_t(077)}) {
      char label[64];
      std::snprintf(label, sizeof label, "-m %s%s, umask %03o", method[1].c_str(), method.size() > 2 ? " solid" : "",
                    unsigned(umask));
      SCOPED_TRACE(label);
      // The umask belongs to this process and is inherited by the forked kvr, so extraction runs
      // under the row's umask.
      ScopedUmask mask(umask);
      std::filesystem::remove(dir / "out.kvr");
      const std::string dest = "dest" + std::to_string(++runs);  // a read-only folder stays behind
      Args add = {"a", "out.kvr", "src"};
      add.insert(add.end(), method.begin(), method.end());
      const KvrRun made = RunKvr(add, dir.Path());
      ASSERT_EQ(made.exitCode, 0) << made.err;
      const KvrRun extracted = RunKvr({"x", "out.kvr", "-o", dest}, dir.Path());
      ASSERT_EQ(extracted.exitCode, 0) << extracted.err;
      ExpectPermissions(dir / dest, umask);
    }
  }
}

TEST(KvrPermissionsTest, ListingShowsTheStoredBits) {
  TempDir dir;
  MakePermissionTree(dir);
  ASSERT_EQ(RunKvr({"a", "out.kvr", "src"}, dir.Path()).exitCode, 0);
  const KvrRun table = RunKvr({"l", "out.kvr"}, dir.Path());
  ASSERT_EQ(table.exitCode, 0) << table.err;
  const struct {
    const char* name;
    const char* letters;
    const char* json;
  } rows[] = {
      {"src/", "drwxr-xr-x", "0755"},         {"src/tool", "-rwxr-xr-x", "0755"},
      {"src/secret", "-rw-------", "0600"},   {"src/setuid", "-rwsr-xr-x", "4755"},
      {"src/ro/", "dr-xr-xr-x", "0555"},      {"src/ro/inside.txt", "-rw-r--r--", "0644"},
  };
  const nlohmann::json listed = nlohmann::json::parse(RunKvr({"l", "--json", "out.kvr"}, dir.Path()).out);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // The table line must end in the letters; the JSON gives the mode as octal text whose first
    // digit holds the set-id bits, as 4755 for setuid.
    EXPECT_TRUE(ListingLine(table.out, row.name).ends_with(std::string(" ") + row.letters)) << table.out;
    bool found = false;
    for (const nlohmann::json& entry : listed["entries"]) {
      if (entry["name"] != row.name) continue;
      found = true;
      EXPECT_EQ(entry["permissions"], row.json);
    }
    EXPECT_TRUE(found);
  }
}

}  // namespace
}  // namespace kvr::test
