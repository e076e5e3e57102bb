// The map of the source tree, checked: a header's name says which one it is, wherever it is
// included from.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "test_app.hpp"

namespace talmora::testing {
namespace {

namespace fs = std::filesystem;

TEST(Layout, EveryHeaderNameIsUnique) {
  std::map<std::string, std::vector<std::string>> by_name;
  const fs::path src = fs::path(TALMORA_SOURCE_DIR) / "src";
  for (const auto& entry : fs::recursive_directory_iterator(src)) {
    const fs::path& p = entry.path();
    if (!entry.is_regular_file() || p.extension() != ".hpp") continue;
    // A platform header is one interface with its two sides below it; the interface is unique.
    std::string rel = fs::relative(p, src).generic_string();
    if (rel.starts_with("platform/posix/") || rel.starts_with("platform/windows/")) continue;
    by_name[p.filename().string()].push_back(rel);
  }
  ASSERT_GT(by_name.size(), 20u);
  for (const auto& [name, paths] : by_name) {
    EXPECT_EQ(paths.size(), 1u) << name << " " << ::testing::PrintToString(paths);
  }
}

}  // namespace
}  // namespace talmora::testing
