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

}  // namespace
}  // namespace talmora
