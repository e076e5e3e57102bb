// The field rules and text helpers of the direct-debit document; the whole document is checked
// through generate_sepa_xml in tests/commands/sepa_test.cpp (golden file and xmllint).
#include <gtest/gtest.h>

#include "services/sepa/pain008.hpp"

namespace talmora {
namespace {

TEST(SepaText, Helpers) {
  EXPECT_EQ(sepa::amount_text(0), "0.00");
  EXPECT_EQ(sepa::amount_text(5), "0.05");
  EXPECT_EQ(sepa::amount_text(12000), "120.00");
  EXPECT_EQ(sepa::amount_text(100000000), "1000000.00");
  EXPECT_EQ(sepa::xml_escape("a&<>\"'b\x01\xff"
                             "ä"),
            "a&amp;&lt;&gt;&quot;&apos;b\xEF\xBF\xBDä");
  EXPECT_EQ(sepa::cut_chars("äöü", 2), "äö");
  EXPECT_TRUE(sepa::valid_iso_date("2024-02-29"));
  EXPECT_FALSE(sepa::valid_iso_date("2023-02-29"));
  EXPECT_FALSE(sepa::valid_iso_date("2024-2-9"));
  EXPECT_TRUE(sepa::valid_bic("COBADEFF"));
  EXPECT_FALSE(sepa::valid_bic("COBADE1F"));  // the location code never starts with 0 or 1
  EXPECT_FALSE(sepa::valid_bic("cobadeff"));
  EXPECT_EQ(sepa::normalize_account(" de89 3704\t0044 "), "DE8937040044");
}

// The length limits of the schema's fields, at the limit and one past it on each side.
TEST(SepaText, FieldLengthsAtTheirLimits) {
  struct Bic {
    std::string bic;
    bool ok;
  } bics[] = {
      {"COBADEF", false},    {"COBADEFF", true},    {"COBADEFFX", false},
      {"COBADEFFXX", false}, {"COBADEFFXXX", true}, {"COBADEFFXXXX", false},
  };
  for (const auto& c : bics) EXPECT_EQ(sepa::valid_bic(c.bic), c.ok) << c.bic;

  // [A-Z]{2}[0-9]{2}[a-zA-Z0-9]{1,30}: 5 to 34 characters.
  struct Iban {
    size_t length;
    bool ok;
  } ibans[] = {{4, false}, {5, true}, {34, true}, {35, false}};
  for (const auto& c : ibans) {
    EXPECT_EQ(sepa::valid_iban("DE00" + std::string(c.length - 4, '1')), c.ok) << c.length;
  }

  // Texts are cut by characters, never inside one: 140 umlauts are 280 bytes.
  struct Cut {
    std::string text;
    size_t max;
    std::string out;
  } cuts[] = {
      {std::string(139, 'a'), 140, std::string(139, 'a')},
      {std::string(140, 'a'), 140, std::string(140, 'a')},
      {std::string(141, 'a'), 140, std::string(140, 'a')},
      {std::string(35, 'r'), 35, std::string(35, 'r')},
      {std::string(36, 'r'), 35, std::string(35, 'r')},
  };
  for (const auto& c : cuts) {
    EXPECT_EQ(sepa::cut_chars(c.text, c.max), c.out) << c.text.size();
  }
  std::string umlauts;
  for (int i = 0; i < 141; ++i) umlauts += "ä";
  std::string cut = sepa::cut_chars(umlauts, 140);
  EXPECT_EQ(cut.size(), 280u);
  EXPECT_EQ(sepa::char_count(cut), 140u);
  EXPECT_EQ(sepa::char_count(umlauts), 141u);
}

}  // namespace
}  // namespace talmora
