// The map of the source tree, checked: a header's name says which one it is, wherever it is
// included from.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <utility>
#include <vector>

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

// Every source file of src/, with its path relative to src/.
std::vector<std::pair<std::string, fs::path>> source_files() {
  std::vector<std::pair<std::string, fs::path>> out;
  const fs::path src = fs::path(TALMORA_SOURCE_DIR) / "src";
  for (const auto& entry : fs::recursive_directory_iterator(src)) {
    const fs::path& p = entry.path();
    if (!entry.is_regular_file() || (p.extension() != ".cpp" && p.extension() != ".hpp")) continue;
    out.emplace_back(fs::relative(p, src).generic_string(), p);
  }
  return out;
}

// A file a reader can hold in mind: split along its seams before it grows past this.
TEST(Layout, NoSourceFileOver500Lines) {
  constexpr size_t kMaxLines = 500;
  auto files = source_files();
  ASSERT_GT(files.size(), 50u);
  for (const auto& [rel, path] : files) {
    std::ifstream in(path);
    size_t lines = 0;
    for (std::string line; std::getline(in, line);) ++lines;
    EXPECT_LE(lines, kMaxLines) << rel;
  }
}

// Operating-system headers only in platform/ (a second platform replaces that folder alone).
TEST(Layout, OperatingSystemHeadersOnlyInPlatform) {
  const std::regex os_header(
      R"(^\s*#\s*include\s*<(unistd|fcntl|dlfcn|spawn|windows|winsock2|ws2tcpip|shlobj|shellapi|)"
      R"(bcrypt|poll|pthread|termios|pwd|grp|dirent|netdb|io|direct)\.h>|)"
      R"(^\s*#\s*include\s*<(sys|netinet|arpa)/)");
  // The checker itself: a line it must find, and a standard header it must leave alone.
  ASSERT_TRUE(std::regex_search("#include <dlfcn.h>", os_header));
  ASSERT_TRUE(std::regex_search("#include <sys/stat.h>", os_header));
  ASSERT_FALSE(std::regex_search("#include <csignal>", os_header));
  for (const auto& [rel, path] : source_files()) {
    if (rel.starts_with("platform/")) continue;
    std::ifstream in(path);
    int number = 0;
    for (std::string line; std::getline(in, line);) {
      ++number;
      EXPECT_FALSE(std::regex_search(line, os_header)) << rel << ":" << number << ": " << line;
    }
  }
}

}  // namespace
}  // namespace talmora::testing
