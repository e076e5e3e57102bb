/*
 * Tests the UTF-8 helpers against tables of byte strings. repair_utf8 must turn each ill-formed
 * subsequence into one U+FFFD and leave valid text as it is, and is_valid_utf8 must agree with
 * whether repair changed anything. append_utf8 and next_utf8_char must read back what they wrote,
 * fold_case must lower letters only, and repair_json_text must fix both strings and keys inside a
 * Json value.
 */
#include "core/utf8.hpp"

#include <gtest/gtest.h>

namespace talmora {
namespace {

// The three-byte encoding of the replacement character, from which every expected repaired output
// is built.
const std::string R = "\xEF\xBF\xBD";  // U+FFFD

TEST(Utf8, EveryIllFormedSubsequenceBecomesOneReplacementCharacter) {
  struct Case {
    const char* name;
    std::string in;
    std::string out;  // equal to `in` when the text is valid
  };
  // Overlongs, surrogates and values above U+10FFFF get one R per byte, because no prefix of them
  // can begin a valid sequence, so C0 AF becomes R + R. A valid start that is cut short, like F0
  // 9F 98, becomes a single R.
  const Case cases[] = {
      {"empty", "", ""},
      {"ascii", "abc", "abc"},
      {"umlaut", "M\xC3\xBCller", "M\xC3\xBCller"},
      {"U+FFFD itself is valid", R, R},
      {"noncharacter U+FFFE is valid", "\xEF\xBF\xBE", "\xEF\xBF\xBE"},
      // Limits of each length, on both sides.
      {"U+0080, lowest two-byte", "\xC2\x80", "\xC2\x80"},
      {"overlong two-byte (C1)", "\xC1\xBF", R + R},
      {"overlong slash (C0 AF)", "\xC0\xAF", R + R},
      {"U+0800, lowest three-byte", "\xE0\xA0\x80", "\xE0\xA0\x80"},
      {"overlong three-byte", "\xE0\x9F\xBF", R + R + R},
      {"U+D7FF, below the surrogates", "\xED\x9F\xBF", "\xED\x9F\xBF"},
      {"encoded surrogate U+D800", "\xED\xA0\x80", R + R + R},
      {"encoded surrogate U+DFFF", "\xED\xBF\xBF", R + R + R},
      {"U+E000, above the surrogates", "\xEE\x80\x80", "\xEE\x80\x80"},
      {"U+10000, lowest four-byte", "\xF0\x90\x80\x80", "\xF0\x90\x80\x80"},
      {"overlong four-byte", "\xF0\x8F\xBF\xBF", R + R + R + R},
      {"U+10FFFF, the highest", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", R + R + R + R},
      {"lead byte F5", "\xF5\x80", R + R},
      {"byte FF",
       "a\xFF"
       "b",
       "a" + R + "b"},
      {"stray continuation", "\x80x", R + "x"},
      {"Latin-1 umlaut", "M\xFCller", "M" + R + "ller"},
      // A well-formed start cut short is one subsequence, whatever follows it.
      {"two-byte cut at the end", "a\xC3", "a" + R},
      {"three-byte cut short", "\xE2\x82(", R + "("},
      {"four-byte cut at the end", "a\xF0\x9F\x98", "a" + R},
      {"four-byte cut, then valid", "\xF0\x9F\x98\xC3\xA4", R + "\xC3\xA4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(repair_utf8(c.in), c.out);
    // Validity is read from the table itself: a case is valid exactly when its expected output
    // equals its input.
    EXPECT_EQ(is_valid_utf8(c.in), c.in == c.out);
    EXPECT_TRUE(is_valid_utf8(repair_utf8(c.in)));
  }
}

TEST(Utf8, CodePointsAreDecodedAndEncodedAlike) {
  for (char32_t cp : {U'A', U'\u00DF', U'\u20AC', U'\U0001F600', U'\U0010FFFF'}) {
    std::string text;
    append_utf8(text, cp);
    // pos starts at 0 and must end at text.size(), so the decoder consumes exactly the bytes the
    // encoder wrote, for example 4 bytes for U+1F600.
    size_t pos = 0;
    EXPECT_EQ(next_utf8_char(text, pos), cp);
    EXPECT_EQ(pos, text.size());
  }
}

TEST(Utf8, FoldCaseLowersTheLettersOfNamesAndKeepsEverythingElse) {
  struct Case {
    const char* name;
    std::string in;
    std::string out;
  };
  // The Turkish capital İ stays as it is, and ill-formed bytes are repaired while the letters
  // around them are lowered.
  const Case cases[] = {
      {"ascii, both ends of the range", "AZaz@[`{", "azaz@[`{"},
      {"German", "MÜLLER ÄÖÜ ẞ", "müller äöü ß"},
      {"Latin-1, × is no letter", "ÀÞ×", "àþ×"},
      {"Latin Extended-A on both sides of ĸ and ŉ", "ĀĶĸĹŇŉŊŶŸŹŽ", "āķĸĺňŉŋŷÿźž"},
      {"Turkish dotless and dotted i stay apart", "Yılmaz İ", "yılmaz İ"},
      {"Greek and Cyrillic", "ΑΩ ЖЁ", "αω жё"},
      {"digits, blanks and small letters unchanged", " 12 ab ", " 12 ab "},
      {"ill-formed bytes", "A\xFF", "a" + R},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(fold_case(c.in), c.out);
  }
}

TEST(Utf8, JsonStringsAndKeysAreRepairedInPlace) {
  // Bad bytes sit in a plain value, inside a nested array and, on the next line, in an object key.
  // The integer checks that values which are not strings are left alone.
  Json value = {{"name", "Verein \xE4"}, {"list", {"ok", "\xC3"}}, {"n", 5}};
  value["k\xFF"] = "v";
  repair_json_text(value);
  EXPECT_EQ(value["name"], "Verein " + R);
  EXPECT_EQ(value["list"][1], R);
  EXPECT_EQ(value["n"], 5);
  EXPECT_EQ(value["k" + R], "v");
  // dump with its default strict handling would throw on invalid UTF-8, so this passes only if
  // every string and key was repaired.
  EXPECT_NO_THROW(value.dump());
}

}  // namespace
}  // namespace talmora
