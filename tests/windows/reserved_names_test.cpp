// Windows only (left out of the Linux build): names Windows reserves or would change, and
// device paths, are refused for every file the program writes or reads, with a German text, and
// nothing lands in the folder or elsewhere.
#include <gtest/gtest.h>

#include "test_app.hpp"

namespace talmora::testing {
namespace {

namespace fs = std::filesystem;

class ReservedNames : public AppTest {};

TEST_F(ReservedNames, WritingAndReadingAreRefusedInGerman) {
  std::string club = make_club();
  make_member(club, "Jürgen", "Groß");
  fs::path folder = dir.path() / "Ausgaben Müller";
  fs::create_directories(folder);
  struct Case {
    std::string name;
    const char* says;
  };
  // A name without an extension the export knows is refused for its format first.
  std::vector<Case> cases = {
      {"CON", "Exportformat"},
      {"NUL.csv", "reservierter Gerätename"},
      {"aux.xlsx", "reservierter Gerätename"},
      {"com1.csv", "reservierter Gerätename"},
      {"LPT9.ods", "reservierter Gerätename"},
      {"nul .csv", "reservierter Gerätename"},
      {"Liste.", "Exportformat"},
      {"Liste?.csv", "nicht erlaubt"},
      {"Liste.csv:versteckt", "Exportformat"},
  };
  for (const Case& c : cases) {
    std::string path = (folder / fs::path(c.name)).string();
    std::string error = call_error("export_members_file", {{"clubId", club}, {"path", path}});
    EXPECT_NE(error.find(c.says), std::string::npos) << c.name << ": " << error;
    // A list is chosen by its extension first; names with one the import knows reach the file.
    std::string ext = fs::path(c.name).extension().string();
    if (ext == ".csv" || ext == ".xlsx" || ext == ".ods") {
      error = call_error("import_members_file", {{"clubId", club}, {"path", path}});
      EXPECT_NE(error.find(c.says), std::string::npos) << c.name << ": " << error;
    }
  }
  for (std::string device :
       {"\\\\?\\C:\\Windows\\Temp\\liste.csv", "\\\\.\\C:\\liste.csv", "//./C:/liste.csv"}) {
    std::string error = call_error("export_members_file", {{"clubId", club}, {"path", device}});
    EXPECT_NE(error.find("Gerätepfad"), std::string::npos) << device << ": " << error;
  }
  EXPECT_TRUE(fs::is_empty(folder));
  // The ordinary name beside them is written, with its umlauts.
  fs::path fine = folder / fs::path(u8"Mitglieder_Müller.csv");
  call("export_members_file", {{"clubId", club}, {"path", fine.string()}});
  EXPECT_TRUE(fs::exists(fine));
}

}  // namespace
}  // namespace talmora::testing
