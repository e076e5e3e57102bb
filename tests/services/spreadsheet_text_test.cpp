// Cell texts, German dates, number formats, text decoding and CSV parsing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/error.hpp"
#include "services/spreadsheet/cell_text.hpp"
#include "services/spreadsheet/csv.hpp"
#include "services/spreadsheet/sheet.hpp"
#include "services/spreadsheet/text_decode.hpp"
#include "test_app.hpp"

namespace talmora::spreadsheet {
namespace {

// number_text writes a double the way a user would have typed it. Whole values get no decimal
// point and fractions only the digits they need. Even 1e15 is written out in full rather than in
// exponent form. Negative zero prints as "0", without a sign.
TEST(CellText, NumbersAsTheUserTypedThem) {
  struct Case {
    double value;
    const char* text;
  } cases[] = {
      {101, "101"},
      {34117, "34117"},
      {0, "0"},
      {-0.0, "0"},
      {-42, "-42"},
      {0.1, "0.1"},
      {2.75, "2.75"},
      {-1234.5, "-1234.5"},
      {1e15, "1000000000000000"},
      {123456789012.25, "123456789012.25"},
  };
  for (const auto& c : cases) EXPECT_EQ(number_text(c.value), c.text) << c.value;
}

TEST(CellText, GermanDatesBecomeIso) {
  struct Case {
    const char* in;
    std::optional<std::string> out;
  } cases[] = {
      {"12.04.1961", "1961-04-12"}, {"1.5.2004", "2004-05-01"},
      {"29.02.2024", "2024-02-29"}, {"31.12.1999", "1999-12-31"},
      {"29.02.2023", std::nullopt}, {"31.04.2020", std::nullopt},
      {"12.04.61", std::nullopt},   {"12.4.19611", std::nullopt},
      {"1961-04-12", std::nullopt}, {"12.04.1961 10:00", std::nullopt},
      {"00.01.2000", std::nullopt}, {"1.13.2000", std::nullopt},
      {"123.1.2000", std::nullopt}, {"..2000", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(german_date_to_iso(c.in), c.out) << c.in;
}

// format_code_kind reads a number-format code. A date part makes it a date even beside a time, a
// time part alone makes it a time, and anything else is a number. The d in [Red] and the
// backslash-escaped d in "0\d" leave those codes numbers, while [h] still marks a time.
TEST(CellText, NumberFormatsThatShowDates) {
  struct Case {
    const char* code;
    FormatKind kind;
  } cases[] = {
      {"yyyy\\-mm\\-dd", FormatKind::date},
      {"DD.MM.YYYY", FormatKind::date},
      {"d/m/yy", FormatKind::date},
      {"mmm yy", FormatKind::date},
      {"[$-407]dd. mmmm yyyy", FormatKind::date},
      {"dd.mm.yyyy hh:mm", FormatKind::date},
      {"hh:mm:ss", FormatKind::time},
      {"[h]:mm", FormatKind::time},
      {"h:mm AM/PM", FormatKind::time},
      {"General", FormatKind::number},
      {"0.00E+00", FormatKind::number},
      {"#,##0.00 \"Tage\"", FormatKind::number},
      {"#,##0 [$€-407];[Red]-#,##0", FormatKind::number},
      {"@", FormatKind::number},
      {"0\\d", FormatKind::number},
  };
  for (const auto& c : cases) EXPECT_EQ(format_code_kind(c.code), c.kind) << c.code;
  // Built-in formats are known by their index alone, with no code to read; these five indices fix
  // the kind expected for each.
  EXPECT_EQ(builtin_format_kind(14), FormatKind::date);
  EXPECT_EQ(builtin_format_kind(22), FormatKind::date);
  EXPECT_EQ(builtin_format_kind(20), FormatKind::time);
  EXPECT_EQ(builtin_format_kind(0), FormatKind::number);
  EXPECT_EQ(builtin_format_kind(49), FormatKind::number);
}

// serial_date_text counts days from the epoch given as year, month and day, and the fraction is
// the time of day. With 1899-12-30, plain addition gives 61 → 1900-03-01. But 1 gives 1900-01-01
// and 59 gives 1900-02-28, each one day later than addition, so serials below 61 are shifted by a
// day. With the 1904 epoch, serial 0 is the epoch itself. 45352.5 adds 12:00:00, and 1e9 days lies
// outside the dates it writes, giving nullopt.
TEST(CellText, SerialNumbersAsDates) {
  EXPECT_EQ(serial_date_text(22383, 1899, 12, 30), "1961-04-12");
  EXPECT_EQ(serial_date_text(1, 1899, 12, 30), "1900-01-01");
  EXPECT_EQ(serial_date_text(59, 1899, 12, 30), "1900-02-28");
  EXPECT_EQ(serial_date_text(61, 1899, 12, 30), "1900-03-01");
  EXPECT_EQ(serial_date_text(0, 1904, 1, 1), "1904-01-01");
  EXPECT_EQ(serial_date_text(45352.5, 1899, 12, 30), "2024-03-01 12:00:00");
  EXPECT_EQ(serial_date_text(1e9, 1899, 12, 30), std::nullopt);
  // serial_time_text takes a fraction of a day: 0.75 × 24 hours = 18:00:00.
  EXPECT_EQ(serial_time_text(0.75), "18:00:00");
}

// trim removes whitespace only at both ends, the non-ASCII spaces of the second case included. The
// double blank inside "a  b" stays, and text made only of whitespace becomes empty.
TEST(CellText, TrimRemovesUnicodeSpaces) {
  EXPECT_EQ(trim("  Anna \t"), "Anna");
  EXPECT_EQ(trim("\xC2\xA0M\xC3\xBCller\xE2\x80\x83"), "M\xC3\xBCller");
  EXPECT_EQ(trim(" \r\n "), "");
  EXPECT_EQ(trim("a  b"), "a  b");
}

// decode_text turns file bytes into UTF-8. Valid UTF-8 passes unchanged with its byte-order mark,
// because the CSV reader skips the mark itself. A UTF-8 mark followed by an invalid byte is
// dropped and the bad byte replaced, rather than the text being reread in another encoding. UTF-16
// in either byte order is recognised by its mark and converted, a pair of surrogates to one
// character and a lone surrogate to a replacement. Other text is read as Windows-1252, whose
// undefined bytes are replaced too.
TEST(TextDecode, EveryEncodingSpreadsheetProgramsWrite) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string text;
  } cases[] = {
      {"utf-8",
       "Stra\xC3\x9F"
       "e",
       "Stra\xC3\x9F"
       "e"},
      {"utf-8 with mark is kept for the csv reader", "\xEF\xBB\xBFOrt", "\xEF\xBB\xBFOrt"},
      {"utf-8 mark, broken byte", "\xEF\xBB\xBFM\xFCller", "M\xEF\xBF\xBDller"},
      {"utf-16 le", std::string("\xFF\xFE\xDF\x00\x31\x00", 6),
       "\xC3\x9F"
       "1"},
      {"utf-16 be", std::string("\xFE\xFF\x00\xDF\xD8\x3D\xDE\x00", 8), "\xC3\x9F\xF0\x9F\x98\x80"},
      {"utf-16 lone surrogate", std::string("\xFF\xFE\x00\xD8", 4), "\xEF\xBF\xBD"},
      {"windows-1252", "M\xFCller \x80 \x84x\x93",
       "M\xC3\xBCller \xE2\x82\xAC \xE2\x80\x9Ex\xE2\x80\x9C"},
      {"windows-1252 undefined byte", "a\x81", "a\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) EXPECT_EQ(decode_text(c.bytes), c.text) << c.name;
}

// read_csv chooses the delimiter, takes the first record as header and the rest as rows. A comma
// is used when a semicolon splits the header into a single field, and empty input reports a comma.
// Lines may end in LF or CRLF, and blank lines make no row. A row keeps all its fields whether or
// not their count matches the header. Quoted fields may hold delimiters, line breaks and doubled
// quotes, and text after a closing quote is appended to the field.
TEST(Csv, ReadsWhatSpreadsheetProgramsWrite) {
  struct Case {
    const char* name;
    std::string text;
    char delimiter;
    std::vector<std::string> header;
    std::vector<std::vector<std::string>> rows;
  } cases[] = {
      {"semicolon", "a;b\n1;2\n", ';', {"a", "b"}, {{"1", "2"}}},
      {"comma when semicolon gives one field",
       "a,b\r\n1,\"x,y\"\r\n",
       ',',
       {"a", "b"},
       {{"1", "x,y"}}},
      {"quoted line break and doubled quotes",
       "a;b\n\"l1\nl2\";\"sagt \"\"hi\"\"\"\n",
       ';',
       {"a", "b"},
       {{"l1\nl2", "sagt \"hi\""}}},
      {"blank lines are no rows", "a;b\n\n1;2\r\n\r\n3\n", ';', {"a", "b"}, {{"1", "2"}, {"3"}}},
      {"empty fields and more fields than the header",
       "a;b\n;;;x\n",
       ';',
       {"a", "b"},
       {{"", "", "", "x"}}},
      {"byte-order mark skipped",
       "\xEF\xBB\xBF"
       "a;b\n",
       ';',
       {"a", "b"},
       {}},
      {"no trailing line feed", "a;b\n1;2", ';', {"a", "b"}, {{"1", "2"}}},
      {"text after a closing quote is kept", "a;b\n\"x\"y;2\n", ';', {"a", "b"}, {{"xy", "2"}}},
      {"empty text", "", ',', {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CsvTable t = read_csv(c.text);
    EXPECT_EQ(t.delimiter, c.delimiter);
    EXPECT_EQ(t.header, c.header);
    EXPECT_FALSE(t.header_error);
    // ASSERT ends this case before rows that do not exist are indexed below.
    ASSERT_EQ(t.rows.size(), c.rows.size());
    for (size_t i = 0; i < c.rows.size(); ++i) {
      EXPECT_EQ(t.rows[i].fields, c.rows[i]);
      EXPECT_FALSE(t.rows[i].error);
    }
  }
}

// A quote that never closes runs to the end of the text, so "4;5" belongs to the broken row and no
// third row appears. The row before it is kept intact, and the broken one carries an error
// message. In the header the same fault sets header_error instead.
TEST(Csv, UnclosedQuoteSpoilsOnlyItsRow) {
  CsvTable t = read_csv("a;b\n1;2\n3;\"offen\n4;5\n");
  ASSERT_EQ(t.rows.size(), 2u);
  EXPECT_EQ(t.rows[0].fields, (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(t.rows[1].error, "Anführungszeichen bis zum Dateiende nicht geschlossen");

  EXPECT_TRUE(read_csv("\"a;b\n1;2\n").header_error);
}

// append_csv_record quotes a field only when it holds the delimiter, a quote, LF or CR, and
// doubles the quotes inside. Empty fields stay bare, and each record ends with LF.
TEST(Csv, WritesQuotesOnlyWhereNeeded) {
  std::string out;
  append_csv_record(out, {"a", "b;c", "sagt \"x\"", "l1\nl2", "", "cr\r"}, ';');
  EXPECT_EQ(out, "a;\"b;c\";\"sagt \"\"x\"\"\";\"l1\nl2\";;\"cr\r\"\n");
  // What we write reads back unchanged.
  CsvTable back = read_csv("h1;h2\n" + out);
  ASSERT_EQ(back.rows.size(), 1u);
  EXPECT_EQ(back.rows[0].fields,
            (std::vector<std::string>{"a", "b;c", "sagt \"x\"", "l1\nl2", "", "cr\r"}));
}

// The size limits of a member list, at their edge and one past it: the file's size (a sparse file,
// so the test writes nothing of that size) and the expanded cell text.
TEST(ListLimits, FileSizeAndCellTextAtTheirEdge) {
  testing::TempDir dir;
  const std::filesystem::path p = dir.path() / "liste.csv";
  { std::ofstream(p) << ""; }
  // The limit is inclusive: a file of exactly kMaxListBytes opens, and one byte more throws
  // CommandError.
  std::filesystem::resize_file(p, kMaxListBytes);
  EXPECT_NO_THROW(InputFile::open(p, kMaxListBytes));
  std::filesystem::resize_file(p, kMaxListBytes + 1);
  EXPECT_THROW(InputFile::open(p, kMaxListBytes), talmora::CommandError);

  size_t total = 0;
  // total starts one byte below the limit and count_cell_text adds to it. The next byte reaches
  // the limit exactly and is accepted, and one more throws SheetReadError.
  count_cell_text(total, kMaxCellTextBytes - 1);
  EXPECT_NO_THROW(count_cell_text(total, 1));
  EXPECT_EQ(total, kMaxCellTextBytes);
  EXPECT_THROW(count_cell_text(total, 1), SheetReadError);
}

}  // namespace
}  // namespace talmora::spreadsheet
