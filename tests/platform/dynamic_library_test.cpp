/*
 * Checks the platform's library loader: a system library opens, a symbol it exports resolves to a
 * non-null address and an unknown name to null, while a missing path, a text file and a folder are
 * each refused with a non-empty reason in the out-parameter.
 */
#include "platform/dynamic_library.hpp"

#include <gtest/gtest.h>

#include "test_app.hpp"

namespace talmora {
namespace {

using platform::DynamicLibrary;

TEST(DynamicLibrary, LoadsALibraryAndFindsItsSymbols) {
#ifdef _WIN32
  const char* system_library = "kernel32.dll";
  const char* present = "GetTickCount";
#else
  const char* system_library = "libm.so.6";
  const char* present = "cos";
#endif
  std::string why;
  auto library = DynamicLibrary::open(system_library, why);
  ASSERT_TRUE(library.has_value()) << why;
  EXPECT_NE(library->symbol(present), nullptr);
  EXPECT_EQ(library->symbol("talmora_kein_solches_symbol"), nullptr);
}

TEST(DynamicLibrary, RefusesWhatIsNoLibraryWithAReason) {
  testing::TempDir dir;
  const auto text_file = dir.path() / "talmora-gtk.so";
  // The file carries a library's extension but holds text, so only its content can get it refused.
  testing::write_bytes(text_file, "kein Programmcode");
  struct Case {
    const char* what;
    std::filesystem::path file;
  };
  const Case cases[] = {
      {"missing", dir.path() / "fehlt.so"},
      {"not a library", text_file},
      {"a folder", dir.path()},
  };
  for (const auto& c : cases) {
    std::string why;
    EXPECT_FALSE(DynamicLibrary::open(c.file, why).has_value()) << c.what;
    EXPECT_FALSE(why.empty()) << c.what;
  }
}

}  // namespace
}  // namespace talmora
