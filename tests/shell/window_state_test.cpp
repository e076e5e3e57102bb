// The window's remembered state: reading window.ini (damaged values fall back, limits hold),
// writing it back, fitting it to the screens of today, and the window identifier per data folder.
#include "shell/window_state.hpp"

#include <gtest/gtest.h>

#include <climits>

namespace talmora::shell {
namespace {

TEST(WindowState, ParsesValuesAndKeepsDefaultsForDamagedOnes) {
  struct Case {
    const char* text;
    int width, height;
    std::optional<int> x, y;
    bool maximized;
  };
  const Case cases[] = {
      {"", 1280, 800, std::nullopt, std::nullopt, false},
      {"[window]\nwidth=1000\nheight=700\nx=40\ny=-20\nmaximized=true\n", 1000, 700, 40, -20, true},
      // Windows line ends and blanks around the sign.
      {"[window]\r\nwidth = 1100\r\nheight=650\r\n", 1100, 650, std::nullopt, std::nullopt, false},
      // At the minimum, and one below it.
      {"width=900\nheight=600\n", 900, 600, std::nullopt, std::nullopt, false},
      {"width=899\nheight=599\n", 900, 600, std::nullopt, std::nullopt, false},
      // At the largest extent, and one past it.
      {"width=32767\nheight=32768\n", 32767, 32767, std::nullopt, std::nullopt, false},
      // Not numbers, overflowing numbers, trailing junk: defaults.
      {"width=abc\nheight=99999999999\nx=12px\ny=5\n", 1280, 800, std::nullopt, std::nullopt,
       false},
      // A position counts only as a pair.
      {"x=100\n", 1280, 800, std::nullopt, std::nullopt, false},
      {"x=32767\ny=0\n", 1280, 800, std::nullopt, std::nullopt, false},
      {"x=32766\ny=-32766\n", 1280, 800, 32766, -32766, false},
      // Only the exact words count for the flag; comments and unknown keys are skipped.
      {"maximized=1\n# width=1000\nunknown=5\n", 1280, 800, std::nullopt, std::nullopt, false},
      {"maximized=false\nmaximized=true", 1280, 800, std::nullopt, std::nullopt, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    WindowState s = parse_window_state(c.text);
    EXPECT_EQ(s.width, c.width);
    EXPECT_EQ(s.height, c.height);
    EXPECT_EQ(s.x, c.x);
    EXPECT_EQ(s.y, c.y);
    EXPECT_EQ(s.maximized, c.maximized);
  }
}

TEST(WindowState, WrittenStateReadsBackTheSame) {
  WindowState with_position{1024, 700, 15, 30, true};
  WindowState without_position{1300, 900, std::nullopt, std::nullopt, false};
  for (const WindowState& s : {with_position, without_position}) {
    WindowState back = parse_window_state(format_window_state(s));
    EXPECT_EQ(back.width, s.width);
    EXPECT_EQ(back.height, s.height);
    EXPECT_EQ(back.x, s.x);
    EXPECT_EQ(back.y, s.y);
    EXPECT_EQ(back.maximized, s.maximized);
  }
  EXPECT_EQ(format_window_state(without_position).find("x="), std::string::npos);
}

TEST(WindowState, PositionStaysOnlyWhenTheWindowCanBeGrabbed) {
  const std::vector<ScreenArea> two_screens{{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
  struct Case {
    int x, y;
    bool kept;
  };
  const Case cases[] = {
      {100, 100, true},
      {2500, 500, true},  // on the second screen
      {3200, 0, false},   // just past the right edge of the second screen
      {3199, 0, true},    // the grip's first pixel on it
      {-63, 10, true},    // the grip's last pixel on the first screen
      {-64, 10, false},
      {100, 1079, true},  // the first screen's last row; the second does not reach so far left
      {100, 1080, false},
      {100, -31, true},
      {100, -32, false},
      {INT_MAX - 10, INT_MAX - 10, false},  // no overflow into a false match
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    WindowState s = fit_to_screens(WindowState{1280, 800, c.x, c.y, false}, two_screens);
    EXPECT_EQ(s.x.has_value(), c.kept);
    EXPECT_EQ(s.y.has_value(), c.kept);
    if (c.kept) {
      EXPECT_EQ(*s.x, c.x);
    }
  }
}

TEST(WindowState, SizeShrinksToTheLargestScreenButNotBelowTheMinimum) {
  const std::vector<ScreenArea> small{{0, 0, 1024, 700}};
  WindowState s = fit_to_screens(WindowState{3000, 2000, std::nullopt, std::nullopt, false}, small);
  EXPECT_EQ(s.width, 1024);
  EXPECT_EQ(s.height, 700);
  const std::vector<ScreenArea> tiny{{0, 0, 800, 500}};
  s = fit_to_screens(WindowState{1280, 800, std::nullopt, std::nullopt, false}, tiny);
  EXPECT_EQ(s.width, kMinWidth);
  EXPECT_EQ(s.height, kMinHeight);
  // No screen known: nothing to fit to, the state stays.
  s = fit_to_screens(WindowState{1280, 800, 5000, 5000, true}, {});
  EXPECT_EQ(s.x, 5000);
  EXPECT_TRUE(s.maximized);
}

TEST(WindowState, ApplicationIdPerDataFolder) {
  namespace fs = std::filesystem;
  const fs::path usual = "/home/kasse/.local/share/de.talmora.app";
  EXPECT_EQ(application_id(usual, usual), "de.talmora.app");
  EXPECT_EQ(application_id(fs::path("/home/kasse/.local/share/./de.talmora.app"), usual),
            "de.talmora.app");
  EXPECT_EQ(application_id(std::nullopt, usual), "de.talmora.app");

  std::string a = application_id(fs::path("/srv/verein-a/de.talmora.app"), usual);
  std::string b = application_id(fs::path("/srv/verein-b/de.talmora.app"), usual);
  EXPECT_NE(a, b);
  EXPECT_EQ(a, application_id(fs::path("/srv/verein-a/de.talmora.app/"), usual));
  EXPECT_EQ(a, application_id(fs::path("/srv/verein-a/de.talmora.app"), std::nullopt));
  // A valid bus name: elements of letters, digits and "_" not starting with a digit.
  ASSERT_EQ(a.rfind("de.talmora.app.f", 0), 0u);
  std::string tail = a.substr(std::string("de.talmora.app.f").size());
  EXPECT_EQ(tail.size(), 16u);
  EXPECT_EQ(tail.find_first_not_of("0123456789abcdef"), std::string::npos);
}

}  // namespace
}  // namespace talmora::shell
