/*
 * Reads and writes the window's remembered size, position and maximised flag as key=value text,
 * fits that state to the screens present, and derives the desktop identifier of a data folder.
 * parse_window_state and format_window_state form a pair: the writer emits only what the reader
 * accepts, and passing a state through both clamps its sizes as reading does. fit_to_screens works
 * on a parsed state and uses overlaps to test the window's top-left grip against each screen.
 */
#include "shell/window_state.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>

#include "platform/data_dir.hpp"

namespace talmora::shell {

namespace {

// Strips spaces and tabs at both ends and a trailing carriage return, so a file saved with CRLF
// line ends parses like one with LF.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

// Succeeds only when from_chars consumes the whole text: "12px", "" and values beyond int's range
// all give nullopt.
std::optional<int> to_int(std::string_view s) {
  int value = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return value;
}

// Half-open rectangles. Example: a grip at x=-50, width 64, on a screen at x=0, width 1920: -50 <
// 1920 and 14 > 0, so it overlaps.
bool overlaps(int x, int y, int w, int h, const ScreenArea& a) {
  // 64-bit: positions near INT_MAX plus a width must not overflow.
  auto x0 = static_cast<int64_t>(x), y0 = static_cast<int64_t>(y);
  return x0 < int64_t{a.x} + a.width && x0 + w > a.x && y0 < int64_t{a.y} + a.height &&
         y0 + h > a.y;
}

}  // namespace

// A later line with the same key overwrites an earlier one. x and y are gathered apart and copied
// only when both were valid, so a lone x leaves the position unset.
WindowState parse_window_state(std::string_view text) {
  WindowState s;
  std::optional<int> x, y;
  while (!text.empty()) {
    size_t nl = text.find('\n');
    std::string_view line = trim(text.substr(0, nl));
    text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
    size_t eq = line.find('=');
    if (line.empty() || line.front() == '#' || line.front() == '[' || eq == std::string_view::npos)
      continue;
    std::string_view key = trim(line.substr(0, eq));
    std::string_view value = trim(line.substr(eq + 1));
    auto number = to_int(value);
    if (key == "width" && number) {
      // Example: width=100 becomes 900, and width=99999 becomes 32767.
      s.width = std::clamp(*number, kMinWidth, kMaxExtent);
    } else if (key == "height" && number) {
      s.height = std::clamp(*number, kMinHeight, kMaxExtent);
    } else if (key == "x" && number && *number > -kMaxExtent && *number < kMaxExtent) {
      x = number;
    } else if (key == "y" && number && *number > -kMaxExtent && *number < kMaxExtent) {
      y = number;
    } else if (key == "maximized" && (value == "true" || value == "false")) {
      s.maximized = value == "true";
    }
  }
  if (x && y) {
    s.x = x;
    s.y = y;
  }
  return s;
}

std::string format_window_state(const WindowState& s) {
  // The section header is skipped by the parser.
  std::string out = "[window]\n";
  out += "width=" + std::to_string(s.width) + "\n";
  out += "height=" + std::to_string(s.height) + "\n";
  if (s.x && s.y) {
    out += "x=" + std::to_string(*s.x) + "\n";
    out += "y=" + std::to_string(*s.y) + "\n";
  }
  out += std::string("maximized=") + (s.maximized ? "true" : "false") + "\n";
  return out;
}

// Width and height are capped separately, but never below the minimum, so the minimum wins on
// small screens: an 800 × 500 screen still gives 900 × 600.
WindowState fit_to_screens(WindowState s, const std::vector<ScreenArea>& screens) {
  if (screens.empty()) return s;
  int max_w = 0, max_h = 0;
  for (const auto& a : screens) {
    max_w = std::max(max_w, a.width);
    max_h = std::max(max_h, a.height);
  }
  s.width = std::max(kMinWidth, std::min(s.width, max_w));
  s.height = std::max(kMinHeight, std::min(s.height, max_h));
  if (s.x && s.y) {
    bool reachable = std::any_of(screens.begin(), screens.end(), [&](const ScreenArea& a) {
      return overlaps(*s.x, *s.y, 64, 32, a);
    });
    if (!reachable) s.x = s.y = std::nullopt;
  }
  return s;
}

// Without a data folder the base identifier is returned. The folder is made absolute and
// canonical, or only lexically normalised when that fails, so two spellings of one folder give one
// identifier.
std::string application_id(const std::optional<std::filesystem::path>& data_dir,
                           const std::optional<std::filesystem::path>& usual_dir) {
  std::string id = kAppIdentifier;
  if (!data_dir) return id;
  std::error_code ec;
  auto canonical = [&](const std::filesystem::path& p) {
    auto c = std::filesystem::weakly_canonical(std::filesystem::absolute(p, ec), ec);
    if (ec) c = p.lexically_normal();
    return c.has_filename() ? c : c.parent_path();  // "dir/" is "dir"
  };
  std::filesystem::path dir = canonical(*data_dir);
  if (usual_dir && dir == canonical(*usual_dir)) return id;
  // FNV-1a, 64 bits: stable across builds and machines, and plenty for telling folders apart.
  uint64_t h = 14695981039346656037ull;
  for (unsigned char c : dir.string()) {
    h ^= c;
    h *= 1099511628211ull;
  }
  static const char* hex = "0123456789abcdef";
  id += ".f";
  // Sixteen hex digits, most significant nibble first.
  for (int shift = 60; shift >= 0; shift -= 4) id += hex[(h >> shift) & 0xf];
  return id;
}

}  // namespace talmora::shell
