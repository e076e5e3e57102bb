/*
 * Backs the shared test helpers: TempDir makes the fresh folder each AppTest builds its data
 * folder and database in, call and call_error send commands through dispatch and turn the outcome
 * into test expectations, and parse_utc feeds the fixed clock of set_now. The remaining functions
 * build paths to fixtures and to the built program, quote a command line for the host's shell, and
 * read or write whole files. AppTest's members are built in declaration order, so dir exists
 * before data_dir and app are derived from it.
 */
#include "test_app.hpp"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <random>
#include <string_view>

namespace talmora::testing {

TempDir::TempDir() {
  std::random_device rd;
  auto base = std::filesystem::temp_directory_path();
  // create_directory returns false when the name is already taken, so the loop retries with
  // another random number until it makes a new folder.
  for (;;) {
    path_ = base / ("talmora-test-" + std::to_string(rd()));
    if (std::filesystem::create_directory(path_)) break;
  }
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(path_, ec);
}

AppTest::AppTest() : data_dir(dir.path() / "de.talmora.app"), app(open_app_db(data_dir)) {}

Json AppTest::call(std::string_view name, const Json& args) {
  CallResult r = dispatch(*app, name, args);
  EXPECT_TRUE(r.ok) << name << " failed: " << r.value.dump();
  // After recording the failure, a null Json comes back so callers that index the result keep
  // running.
  return r.ok ? r.value : Json();
}

std::string AppTest::call_error(std::string_view name, const Json& args) {
  CallResult r = dispatch(*app, name, args);
  EXPECT_FALSE(r.ok) << name << " succeeded unexpectedly: " << r.value.dump();
  // On an unexpected success the caller gets an empty string.
  return r.ok ? std::string() : r.value.get<std::string>();
}

std::chrono::system_clock::time_point parse_utc(const std::string& iso) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0, used = 0;
  // %n stores how many characters the six fields used, so any fraction is read from there; %n is
  // not counted in the return value, so 6 means every field matched.
  if (std::sscanf(iso.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%n", &y, &mo, &d, &h, &mi, &sec, &used) !=
      6) {
    throw std::runtime_error("bad time in test: " + iso);
  }
  std::chrono::year_month_day date{std::chrono::year(y), std::chrono::month(unsigned(mo)),
                                   std::chrono::day(unsigned(d))};
  // sscanf accepts any digits, so dates like 2026-02-30 are rejected here.
  if (!date.ok()) throw std::runtime_error("bad time in test: " + iso);
  std::chrono::system_clock::time_point t = std::chrono::sys_days(date) + std::chrono::hours(h) +
                                            std::chrono::minutes(mi) + std::chrono::seconds(sec);
  const char* rest = iso.c_str() + used;
  if (*rest == '.') {
    std::string frac;
    for (++rest; *rest >= '0' && *rest <= '9'; ++rest) frac += *rest;
    // Pads or cuts the fraction to nine digits: ".25" becomes "250000000", i.e. 250 ms in
    // nanoseconds, then cast down to the clock's tick.
    frac.resize(9, '0');
    t += std::chrono::duration_cast<std::chrono::system_clock::duration>(
        std::chrono::nanoseconds(std::stoll(frac)));
  }
  return t;
}

void AppTest::set_now(const std::string& iso_utc) {
  auto t = parse_utc(iso_utc);
  // The lambda holds its own copy of t, so every later clock read returns that same instant.
  app->clock = [t] { return t; };
}

std::string AppTest::make_club(const std::string& name) {
  return call("create_club", {{"club", {{"name", name}, {"club_type", "sportverein"}}}})["id"];
}

std::string AppTest::make_member(const std::string& club_id, const std::string& first,
                                 const std::string& last, Json extra) {
  Json m = {{"club_id", club_id},
            {"first_name", first},
            {"last_name", last},
            {"join_date", "2020-01-01"}};
  // Keys in extra replace the defaults, for example join_date.
  for (auto& [k, v] : extra.items()) m[k] = v;
  return call("create_member", {{"member", m}})["id"];
}

int64_t AppTest::count(const std::string& table) {
  return app->db().query_int("SELECT COUNT(*) FROM " + table);
}

const char* source_dir_text() {
  return TALMORA_SOURCE_DIR_VALUE;
}

const char* talmora_binary_text() {
  return TALMORA_BINARY_VALUE;
}

#ifdef _WIN32
namespace {
// One argument as the C runtime splits a command line (backslashes double before a quote), then
// cmd.exe's own characters escaped wherever its quoting (which knows no backslashes) is open.
std::string quoted(const std::string& arg) {
  std::string out = "\"";
  size_t backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes before a quote are doubled plus one to escape it: a\"b becomes a\\\"b; elsewhere
    // they stay as they are.
    out.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
    backslashes = 0;
    out += c;
  }
  // Trailing backslashes are doubled so they do not escape the closing quote.
  out.append(2 * backslashes, '\\');
  out += '"';
  std::string escaped;
  bool in_quotes = false;
  for (char c : out) {
    // Each quote flips the state; only outside quoted stretches do cmd.exe's special characters
    // get a caret.
    if (c == '"') in_quotes = !in_quotes;
    if (!in_quotes && c != '"' && std::string_view("&|<>^()%!").find(c) != std::string_view::npos)
      escaped += '^';
    escaped += c;
  }
  return escaped;
}
}  // namespace

std::string program_command(const std::filesystem::path& data_home,
                            const std::vector<std::string>& args,
                            const std::filesystem::path& input,
                            const std::filesystem::path& errors) {
  std::string line = "set \"APPDATA=" + data_home.string() + "\" && " +
                     quoted(std::filesystem::path(TALMORA_BINARY).make_preferred().string());
  for (const std::string& a : args) line += " " + quoted(a);
  return line + " <" + quoted(input.string()) + " 2>" + quoted(errors.string());
}
#else
namespace {
std::string quoted(const std::string& arg) {
  std::string out = "'";
  // A single quote becomes '\'' (close, escaped quote, reopen): it's becomes 'it'\''s'.
  for (char c : arg) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}
}  // namespace

std::string program_command(const std::filesystem::path& data_home,
                            const std::vector<std::string>& args,
                            const std::filesystem::path& input,
                            const std::filesystem::path& errors) {
  // A leading assignment sets XDG_DATA_HOME for this one command only.
  std::string line = "XDG_DATA_HOME=" + quoted(data_home.string()) + " " + quoted(TALMORA_BINARY);
  for (const std::string& a : args) line += " " + quoted(a);
  return line + " <" + quoted(input.string()) + " 2>" + quoted(errors.string());
}
#endif

std::filesystem::path fixture(const std::string& relative) {
  // The shared fixtures lie beside the checkout; TALMORA_SHARED_DIR points elsewhere.
  const char* shared = std::getenv("TALMORA_SHARED_DIR");
  // An empty TALMORA_SHARED_DIR counts as unset.
  std::filesystem::path base = shared && *shared
                                   ? std::filesystem::path(shared)
                                   : std::filesystem::path(TALMORA_SOURCE_DIR) / ".." / "shared";
  return base / "fixtures" / relative;
}

}  // namespace talmora::testing

namespace talmora::testing {

PlainConnection::PlainConnection(const std::filesystem::path& file) {
  // Without SQLITE_OPEN_CREATE a missing file fails instead of being made; sqlite3 still fills
  // raw_ on failure, so the error message can be read from it.
  if (sqlite3_open_v2(file.string().c_str(), &raw_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << "cannot open " << file << ": " << sqlite3_errmsg(raw_);
  }
  // A locked database is retried for up to 2000 ms before a statement gives up.
  sqlite3_busy_timeout(raw_, 2000);
}

PlainConnection::~PlainConnection() {
  sqlite3_close_v2(raw_);
}

std::filesystem::path own_fixture(const std::string& relative) {
  return std::filesystem::path(TALMORA_SOURCE_DIR) / "tests" / "fixtures" / relative;
}

std::string read_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened leaves the stream failed, giving an empty string.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_bytes(const std::filesystem::path& path, std::string_view bytes) {
  std::error_code ec;
  // Folder errors are ignored; the write then fails without a report.
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace talmora::testing
