/*
 * Unit tests for the PDF generator's text helpers: amount formatting, cell truncation, German
 * number words, line wrapping and Windows-1252 conversion. Each helper is driven by a table of
 * cases, and every failure streams its input so the failing row can be identified. The
 * PageWriterTest cases then write real documents with Document, save them into a fresh TempDir and
 * read them back through PdfDoc. They check positions, fonts, layers, library errors and how
 * saving replaces files or reports failures.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "core/error.hpp"
#include "pdf_reader.hpp"
#include "services/pdf_generator/layout.hpp"
#include "services/pdf_generator/page_writer.hpp"
#include "services/pdf_generator/pdf_reports.hpp"
#include "services/pdf_generator/pdf_text.hpp"
#include "test_app.hpp"

namespace talmora::pdf {
namespace {

using talmora::testing::PdfDoc;
using talmora::testing::TempDir;

// The rows cover zero, single-digit cents that need a leading "0,0", negative amounts below one
// euro where the sign must still show, and both int64 extremes; INT64_MIN has no positive
// counterpart, so its row checks that the magnitude is still printed whole, e.g. -5 gives "-0,05
// EUR".
TEST(FormatAmountEur, FormatsCentsWithSignAndTwoDigits) {
  struct Case {
    int64_t cents;
    const char* text;
  } cases[] = {
      {0, "0,00 EUR"},
      {5, "0,05 EUR"},
      {12345, "123,45 EUR"},
      {100000, "1000,00 EUR"},
      {-150, "-1,50 EUR"},
      {-50, "-0,50 EUR"},
      {-5, "-0,05 EUR"},
      {100000000, "1000000,00 EUR"},
      {INT64_MAX, "92233720368547758,07 EUR"},
      {INT64_MIN, "-92233720368547758,08 EUR"},
  };
  for (const Case& c : cases) EXPECT_EQ(format_amount_eur(c.cents), c.text) << c.cents;
}

// A text of at least limit bytes is cut to at most keep bytes plus "...", and shorter texts stay
// whole; the cut backs off to a character start, e.g. 31 'a' + "ä" + 7 'b' is 40 bytes, and byte
// 32 is the first byte of "ä", so only the 31 'a' are kept.
TEST(TruncateCell, CutsLongTextsAtACharacterBoundary) {
  const std::string a31(31, 'a');
  const std::string a32(32, 'a');
  struct Case {
    std::string text;
    std::size_t limit, keep;
    std::string want;
  } cases[] = {
      {std::string(35, 'x'), 36, 32, std::string(35, 'x')},          // one below the limit
      {std::string(36, 'x'), 36, 32, std::string(32, 'x') + "..."},  // at the limit
      {a32 + "ä" + "bbbbbb", 36, 32, a32 + "..."},                   // umlaut after the cut
      {a31 + "ä" + "bbbbbbb", 36, 32, a31 + "..."},                  // umlaut across the cut
      {a31 + "中" + "bbbbbb", 36, 32, a31 + "..."},                  // three-byte character
      {std::string(30, 'a') + "€" + "bbbb", 36, 32, std::string(30, 'a') + "..."},
      {std::string(28, 'n'), 29, 25, std::string(28, 'n')},
      {std::string(29, 'n'), 29, 25, std::string(25, 'n') + "..."},
      {std::string(25, 'e'), 26, 22, std::string(25, 'e')},
      {std::string(26, 'e'), 26, 22, std::string(22, 'e') + "..."},
      {"", 36, 32, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(truncate_cell(c.text, c.limit, c.keep), c.want) << c.text;
  }
}

// Words stop at 999999: from one million on the function returns plain digits, as the 1000000 and
// UINT64_MAX rows show; 1 is "ein", which lets it compose into "einhundertein" and
// "eintausendein".
TEST(NumberToGermanWords, WorkedValuesAndBoundaries) {
  struct Case {
    uint64_t n;
    const char* words;
  } cases[] = {
      {0, "null"},
      {1, "ein"},
      {7, "sieben"},
      {16, "sechzehn"},
      {17, "siebzehn"},
      {19, "neunzehn"},
      {20, "zwanzig"},
      {21, "einundzwanzig"},
      {30, "dreißig"},
      {45, "fünfundvierzig"},
      {99, "neunundneunzig"},
      {100, "einhundert"},
      {101, "einhundertein"},
      {110, "einhundertzehn"},
      {123, "einhundertdreiundzwanzig"},
      {999, "neunhundertneunundneunzig"},
      {1000, "eintausend"},
      {1001, "eintausendein"},
      {1234, "eintausendzweihundertvierunddreißig"},
      {20000, "zwanzigtausend"},
      {100000, "einhunderttausend"},
      {999999, "neunhundertneunundneunzigtausendneunhundertneunundneunzig"},
      {1000000, "1000000"},
      {UINT64_MAX, "18446744073709551615"},
  };
  for (const Case& c : cases) EXPECT_EQ(number_to_german_words(c.n), c.words) << c.n;
}

// A zero cent part is left out ("null Euro") and a zero euro part is not ("null Euro und fünfzig
// Cent"); negatives get "minus", and from one billion euros (100000000000 cents) the euro part
// falls back to digits, as it does for INT64_MIN.
TEST(AmountInWords, EuroAndCentParts) {
  struct Case {
    int64_t cents;
    const char* words;
  } cases[] = {
      {5000, "fünfzig Euro"},
      {12345, "einhundertdreiundzwanzig Euro und fünfundvierzig Cent"},
      {101, "ein Euro und ein Cent"},
      {50, "null Euro und fünfzig Cent"},
      {0, "null Euro"},
      // Millions in words, as the tax office expects them, up to the largest amount printed.
      {100000000, "eine Million Euro"},
      {200000001, "zwei Millionen Euro und ein Cent"},
      {98765432,
       "neunhundertsiebenundachtzigtausendsechshundertvierundfünfzig Euro und "
       "zweiunddreißig Cent"},
      {99999999999,
       "neunhundertneunundneunzig Millionen "
       "neunhundertneunundneunzigtausendneunhundertneunundneunzig Euro und "
       "neunundneunzig Cent"},
      {100000000000, "1000000000 Euro"},
      {-150, "minus ein Euro und fünfzig Cent"},
      {INT64_MIN, "minus 92233720368547758 Euro und acht Cent"},
  };
  // Strips every soft hyphen (U+00AD, two bytes in UTF-8) so the table compares only printed
  // letters; the expectations below check the raw output with them.
  auto visible = [](std::string s) {
    for (std::size_t at; (at = s.find("\xC2\xAD")) != std::string::npos;) s.erase(at, 2);
    return s;
  };
  for (const Case& c : cases) EXPECT_EQ(visible(amount_in_words(c.cents)), c.words) << c.cents;
  // Soft hyphens mark the breaks after "hundert" and "tausend" inside a word, never at its end.
  EXPECT_EQ(amount_in_words(98765432),
            "neunhundert\xC2\xADsiebenundachtzigtausend\xC2\xADsechshundert\xC2\xAD"
            "vierundfünfzig Euro und zweiunddreißig Cent");
  // 20000000 cents are 200000 euros: a break mark follows "hundert" because "tausend" comes after
  // it, but none follows "tausend", since it ends the word.
  EXPECT_EQ(amount_in_words(20000000), "zweihundert\xC2\xADtausend Euro");
}

TEST(WrapText, BreaksAtBlanksThenSoftHyphensThenCharacters) {
  // Every character is one unit wide.
  Measure measure = [](std::string_view s) {
    double n = 0;
    // Counts only bytes that are not UTF-8 continuation bytes (10xxxxxx), so "ß" is one unit, not
    // two.
    for (unsigned char c : s) n += (c & 0xC0) != 0x80 ? 1 : 0;
    return n;
  };
  // Runs of blanks collapse and "\n" forces a break. Soft hyphens vanish when unused and print as
  // "-" when broken at: at width 12 "zweitausend-" fits, at 11 it does not, so the break moves to
  // "zwei-". Words with no break point are cut by characters, and a width below one character
  // still places one character per line.
  struct Case {
    std::string text;
    double width;
    std::vector<std::string> lines;
  } cases[] = {
      {"", 10, {""}},
      {"kurz", 10, {"kurz"}},
      {"genau zehn", 10, {"genau zehn"}},       // exactly the width
      {"genau elf x", 10, {"genau elf", "x"}},  // one more
      {"a  b   c", 10, {"a b c"}},
      {"eins\nzwei drei", 10, {"eins", "zwei drei"}},
      {"zwei\xC2\xAD"
       "tausend\xC2\xAD"
       "drei",
       20,
       {"zweitausenddrei"}},
      {"zwei\xC2\xAD"
       "tausend\xC2\xAD"
       "drei",
       12,
       {"zweitausend-", "drei"}},
      {"zwei\xC2\xAD"
       "tausend\xC2\xAD"
       "drei",
       11,
       {"zwei-", "tausenddrei"}},
      {"Straßenbahnhaltestelle x", 8, {"Straßenb", "ahnhalte", "stelle x"}},
      {"ab", 0.5, {"a", "b"}},
  };
  for (const Case& c : cases) EXPECT_EQ(wrap_text(c.text, c.width, measure), c.lines) << c.text;
}

// Characters that Windows-1252 holds become their single byte, including €, typographic quotes,
// dashes and "™". Others are dropped without a replacement: CJK, emoji, NUL bytes, lone or
// malformed bytes, overlong forms and C1 controls. The blanks around a dropped byte stay, hence
// "kaputt  und  hier".
TEST(Utf8ToCp1252, KeepsWhatTheEncodingHoldsAndDropsTheRest) {
  struct Case {
    std::string utf8;
    std::string cp1252;
  } cases[] = {
      {"Straße",
       "Stra\xDF"
       "e"},
      {"äöüÄÖÜß§", "\xE4\xF6\xFC\xC4\xD6\xDC\xDF\xA7"},
      {"5 €", "5 \x80"},
      {"„Zitat“ – …", "\x84Zitat\x93 \x96 \x85"},
      {"Œuvre™", "\x8Cuvre\x99"},
      {"Tee中Kuchen", "TeeKuchen"},
      {"Emoji 😀 weg", "Emoji  weg"},
      {std::string("a\0b", 3), "ab"},
      {"kaputt \xC3 und \x80 hier", "kaputt  und  hier"},
      {"\xC0\xAF", ""},  // overlong "/"
      {"\xC2\x81", ""},  // a C1 control, not a printable character in Windows-1252
  };
  for (const Case& c : cases) EXPECT_EQ(utf8_to_cp1252(c.utf8), c.cp1252) << c.utf8;
}

// Each test gets its own TempDir, so the files it saves, and any leftovers, can be listed
// afterwards.
class PageWriterTest : public ::testing::Test {
 protected:
  TempDir dir;
  std::filesystem::path file(const std::string& name) { return dir.path() / name; }
};

// write_text takes the size in points and x, y in millimetres from the bottom-left corner; cell_at
// reads them back in the same units, so they compare directly.
TEST_F(PageWriterTest, PlacesTextAndLinesOnLayeredA4Pages) {
  Document doc("Prüfbericht € 2025");
  Font regular = doc.add_font(BaseFont::Helvetica);
  Font bold = doc.add_font(BaseFont::HelveticaBold);
  doc.write_text("Umlaute: ä ö ü Ä Ö Ü ß § €", 12, 20, 250, regular);
  doc.write_text("Kaffee中Kuchen bleibt", 9, 30.5, 200.25, bold);
  doc.draw_line(10, 20, 300, 20);
  // After a line, text again: the font last set on the page, then a change of size and of face.
  doc.write_text("Nach der Linie", 9, 30.5, 150, bold);
  doc.write_text("kleiner", 7, 30.5, 140, bold);
  doc.write_text("wieder normal", 12, 30.5, 130, regular);
  // Parentheses and backslash are delimiters in PDF string literals; the unbalanced "((" shows
  // they are escaped rather than paired.
  doc.write_text("(Klammer) \\ ((offen", 12, 30.5, 120, regular);
  doc.add_page("Seite 2");
  doc.write_text("Zweite Seite", 10, 100, 100, regular);
  doc.add_page("Seite 3");
  doc.draw_line(0, 0, 595, 841);
  // The constructor already makes page 1, and each add_page adds one more.
  EXPECT_EQ(doc.page_count(), 3);
  doc.save(file("a.pdf"));

  PdfDoc pdf(file("a.pdf"));
  ASSERT_EQ(pdf.pages(), 3);
  for (int p = 1; p <= 3; ++p) {
    // A4 in points: 210 mm and 297 mm at 72/25.4 points per millimetre.
    EXPECT_NEAR(pdf.page_size(p).first, 595.2756, 0.01);
    EXPECT_NEAR(pdf.page_size(p).second, 841.8898, 0.01);
  }
  EXPECT_EQ(pdf.title(), "Prüfbericht € 2025");
  // The first layer takes its name "Seite 1" without an add_page call, and each later page gets
  // the name passed to add_page.
  EXPECT_EQ(pdf.layers(), (std::vector<std::string>{"Seite 1", "Seite 2", "Seite 3"}));
  EXPECT_EQ(pdf.layered_streams(), 3);

  auto umlauts = pdf.cell_at(1, 20, 250);
  ASSERT_TRUE(umlauts);
  EXPECT_EQ(umlauts->text, "Umlaute: ä ö ü Ä Ö Ü ß § €");
  EXPECT_NEAR(umlauts->size_pt, 12, 0.05);
  auto dropped = pdf.cell_at(1, 30.5, 200.25);
  ASSERT_TRUE(dropped);
  // "中" has no Windows-1252 byte, so it disappears and its neighbours join.
  EXPECT_EQ(dropped->text, "KaffeeKuchen bleibt");
  EXPECT_EQ(pdf.is_bold(1, 30.5, 200.25, "KaffeeKuchen bleibt"), true);
  EXPECT_EQ(pdf.is_bold(1, 20, 250, "Umlaute: ä ö ü Ä Ö Ü ß § €"), false);
  struct Placed {
    double y_mm;
    const char* text;
    double size_pt;
    bool bold;
  };
  for (const Placed& p :
       {Placed{150, "Nach der Linie", 9, true}, Placed{140, "kleiner", 7, true},
        Placed{130, "wieder normal", 12, false}, Placed{120, "(Klammer) \\ ((offen", 12, false}}) {
    SCOPED_TRACE(p.text);
    auto cell = pdf.cell_at(1, 30.5, p.y_mm);
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->text, p.text);
    EXPECT_NEAR(cell->size_pt, p.size_pt, 0.05);
    EXPECT_EQ(pdf.is_bold(1, 30.5, p.y_mm, p.text), p.bold);
  }
  EXPECT_TRUE(pdf.cell_at(2, 100, 100));
  // Text lands on the page that is current when it is written, so page 1 has nothing at (100,
  // 100).
  EXPECT_FALSE(pdf.cell_at(1, 100, 100));

  // Segment values are the raw content-stream coordinates, which equal draw_line's arguments here;
  // page 2 draws no line.
  ASSERT_EQ(pdf.segments().size(), 2u);
  EXPECT_EQ(pdf.segments()[0].page, 1);
  EXPECT_NEAR(pdf.segments()[0].x1_pt, 10, 1e-3);
  EXPECT_NEAR(pdf.segments()[0].y1_pt, 20, 1e-3);
  EXPECT_NEAR(pdf.segments()[0].x2_pt, 300, 1e-3);
  EXPECT_EQ(pdf.segments()[1].page, 3);
  EXPECT_NEAR(pdf.segments()[1].y2_pt, 841, 1e-3);
}

TEST_F(PageWriterTest, LibraryFailuresBecomeErrorTexts) {
  Document doc("x");
  Font regular = doc.add_font(BaseFont::Helvetica);
  // The library refuses font sizes above 600 pt.
  try {
    doc.write_text("zu groß", 1000, 20, 20, regular);
    FAIL() << "no error";
  } catch (const CommandError& e) {
    EXPECT_NE(std::string(e.what()).find("PDF konnte nicht erstellt werden (libharu-Fehler 0x"),
              std::string::npos)
        << e.what();
  }
}

TEST_F(PageWriterTest, SavingReplacesOrFailsWithTheSystemMessage) {
  // An existing file is replaced whole, and no temporary file is left beside it.
  std::ofstream(file("old.pdf")) << std::string(100000, 'x');
  Document doc("x");
  doc.save(file("old.pdf"));
  std::ifstream in(file("old.pdf"), std::ios::binary);
  std::string head(8, '\0');
  in.read(head.data(), 8);
  EXPECT_EQ(head, "%PDF-1.5");
  EXPECT_LT(std::filesystem::file_size(file("old.pdf")), 100000u);

  // A directory with a PDF name makes the save hit the "is a folder" case.
  std::filesystem::create_directory(file("folder.pdf"));
  struct Case {
    std::filesystem::path path;
    std::string message;
  } cases[] = {
      {file("fehlt") / "a.pdf", "Datei oder Ordner nicht gefunden"},
      {file("folder.pdf"), "\"" + file("folder.pdf").string() +
                               "\" ist ein Ordner und kann nicht überschrieben werden"},
      {file(std::string("a.pdf\0.txt", 11)), "Ungültiger Dateipfad (enthält ein NUL-Zeichen)"},
  };
  for (const Case& c : cases) {
    // A fresh Document for each case keeps one failed save from affecting the next.
    Document failing("x");
    try {
      failing.save(c.path);
      ADD_FAILURE() << "no error for " << c.path;
    } catch (const CommandError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
  // After one replacement and three failed saves, only the folder and the replaced file may
  // remain, so no temporary file was left by any of them.
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    names.push_back(entry.path().filename().string());
  }
  // directory_iterator gives no order, so the names are sorted before comparing.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"folder.pdf", "old.pdf"}));
}

}  // namespace
}  // namespace talmora::pdf
