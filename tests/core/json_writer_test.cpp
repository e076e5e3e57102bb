#include "core/json_writer.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <array>
#include <limits>

#include "core/sqlite.hpp"
#include "core/utf8.hpp"

namespace talmora {
namespace {

// What the records looked like before they were written directly: objects built field by field,
// repaired, dumped.
std::string reference_text(const Db& db, std::string_view sql,
                           std::span<const std::string_view> fields) {
  Json list = db.query_records(sql, fields);
  repair_json_text(list);
  return list.dump(-1, ' ', false, Json::error_handler_t::replace);
}

class MemoryDb {
 public:
  MemoryDb() { sqlite3_open(":memory:", &conn_); }
  ~MemoryDb() { sqlite3_close(conn_); }
  Db db() const { return Db(conn_); }

 private:
  sqlite3* conn_ = nullptr;
};

std::string all_bytes_below(int limit) {
  std::string s;
  for (int c = 0; c < limit; ++c) s += static_cast<char>(c);
  return s;
}

TEST(JsonWriter, RecordsMatchTheObjectPathByteForByte) {
  MemoryDb mem;
  Db db = mem.db();
  db.exec("CREATE TABLE t (n INTEGER, v)");
  struct Case {
    const char* name;
    SqlValue value;
  };
  const Case cases[] = {
      {"null", SqlValue()},
      {"empty text", std::string()},
      {"quote and backslash", std::string("O\"Brien \\ C:\\Pfad\\")},
      {"slash stays", std::string("a/b</script>")},
      {"every control character and DEL", all_bytes_below(0x20) + "\x7F"},
      {"NUL inside", std::string("a\0b", 3)},
      {"umlauts and emoji", std::string("Müller 😀 Straße")},
      {"U+FFFD written as such", std::string("\xEF\xBF\xBD")},
      {"stray continuation byte", std::string("M\x80ller")},
      {"Latin-1 umlaut", std::string("M\xFCller")},
      {"cut-short sequence at the end", std::string("ab\xE2\x82")},
      {"overlong slash", std::string("\xC0\xAF")},
      {"encoded surrogate", std::string("\xED\xA0\x80x")},
      {"beyond U+10FFFF", std::string("\xF4\x90\x80\x80")},
      {"invalid next to an escape", std::string("\xFF\"\n\xFE")},
      {"zero", int64_t{0}},
      {"minus one", int64_t{-1}},
      {"largest integer", std::numeric_limits<int64_t>::max()},
      {"smallest integer", std::numeric_limits<int64_t>::min()},
      {"2^53 + 1", int64_t{9007199254740993}},
      {"cents", int64_t{123456789}},
      {"one tenth", 0.1},
      {"integral double", 1.0},
      {"negative zero", -0.0},
      {"huge double", 1e300},
      {"smallest subnormal", 5e-324},
      {"infinity", std::numeric_limits<double>::infinity()},
      {"minus infinity", -std::numeric_limits<double>::infinity()},
  };
  int64_t n = 0;
  for (const auto& c : cases) db.execute("INSERT INTO t VALUES (?1, ?2)", {n++, c.value});
  db.execute("INSERT INTO t VALUES (?1, CAST(?2 AS BLOB))", {n++, std::string("blob\x01\xFF")});
  db.execute("INSERT INTO t VALUES (?1, x'')", {n++});

  const std::array<std::string_view, 2> fields = {"n", "value"};
  // Each row on its own, so a failure names the case, then all rows in one list.
  for (int64_t i = 0; i < n; ++i) {
    std::string sql = "SELECT n, v FROM t WHERE n = " + std::to_string(i);
    EXPECT_EQ(db.records_json(sql, fields).text, reference_text(db, sql, fields))
        << (i < static_cast<int64_t>(std::size(cases)) ? cases[i].name : "blob");
  }
  std::string all = "SELECT n, v FROM t ORDER BY n";
  EXPECT_EQ(db.records_json(all, fields).text, reference_text(db, all, fields));
  // The written text is valid UTF-8 that parses back to the same values.
  std::string text = db.records_json(all, fields).text;
  EXPECT_TRUE(is_valid_utf8(text));
  Json parsed = Json::parse(text);
  ASSERT_EQ(parsed.size(), static_cast<size_t>(n));
  EXPECT_EQ(parsed[8]["value"], "M" + std::string(kReplacementUtf8) + "ller");
  EXPECT_EQ(parsed[17]["value"], std::numeric_limits<int64_t>::max());
  EXPECT_TRUE(parsed[0]["value"].is_null());
}

// A list many times larger than the room the writer starts with, with records just below, at and
// above the room it keeps free ahead of each record and one longer than its whole first room:
// the text grows while records are written, and asked again (with last time's size to start
// from) it is the same.
TEST(JsonWriter, ListsLargerThanTheirFirstRoomAreWrittenWhole) {
  MemoryDb mem;
  Db db = mem.db();
  db.exec("CREATE TABLE t (n INTEGER, v)");
  int64_t n = 0;
  for (; n < 5000; ++n) {
    db.execute("INSERT INTO t VALUES (?1, ?2)", {n, "Mitglied \"" + std::to_string(n) + "\" ü"});
  }
  for (size_t size : {16383u, 16384u, 16385u, 70000u, 300000u}) {
    db.execute("INSERT INTO t VALUES (?1, ?2)", {n++, std::string(size, 'x') + "\n"});
  }
  const std::array<std::string_view, 2> fields = {"n", "value"};
  const std::string sql = "SELECT n, v FROM t ORDER BY n";
  const std::string expected = reference_text(db, sql, fields);
  ASSERT_GT(expected.size(), size_t{500000});
  EXPECT_EQ(db.records_json(sql, fields).text, expected);
  EXPECT_EQ(db.records_json(sql, fields).text, expected);
  EXPECT_EQ(Json::parse(db.records_json(sql, fields).text).size(), static_cast<size_t>(n));
}

TEST(JsonWriter, EmptyListsAndOddFieldNames) {
  MemoryDb mem;
  Db db = mem.db();
  db.exec("CREATE TABLE t (a, b, c)");
  const std::array<std::string_view, 3> fields = {"a", "with \"quote\"", "ü"};
  const char* sql = "SELECT a, b, c FROM t";
  EXPECT_EQ(db.records_json(sql, fields).text, "[]");
  db.execute("INSERT INTO t VALUES (1, NULL, 'x')");
  db.execute("INSERT INTO t VALUES (2, 2.5, '')");
  EXPECT_EQ(db.records_json(sql, fields).text, reference_text(db, sql, fields));
  // A list with one record and one with two: the separators between records and fields.
  EXPECT_EQ(db.records_json("SELECT a, b, c FROM t WHERE a = 1", fields).text,
            R"([{"a":1,"with \"quote\"":null,"ü":"x"}])");
}

}  // namespace
}  // namespace talmora
