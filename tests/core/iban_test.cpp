#include "core/iban.hpp"

#include <gtest/gtest.h>

#include <string>

namespace talmora {
namespace {

TEST(IbanCheckDigits, MatchesTheMod97Rule) {
  struct Case {
    std::string iban;
    bool ok;
  };
  const Case cases[] = {
      // Valid IBANs of several countries and lengths, as typed.
      {"DE89370400440532013000", true},
      {"DE89 3704 0044 0532 0130 00", true},
      {"de89 3704 0044 0532 0130 00", true},
      {" DE02120300000000202051 ", true},
      {"AT611904300234573201", true},
      {"GB29NWBK60161331926819", true},
      {"NL91ABNA0417164300", true},
      {"NO9386011117947", true},                  // shortest country format, 15 characters
      {"MT84MALT011000012345MTLCAST001S", true},  // letters inside the account part
      // One typed digit wrong, two neighbouring digits swapped, check digits off by one.
      {"DE89370400440532013001", false},
      {"DE89370400440532010300", false},
      {"DE88370400440532013000", false},
      {"DE90370400440532013000", false},
      // Check digits that satisfy the rule but are never issued (00/01/99 stand for 97/98/02).
      {"DE971036", true},
      {"DE001036", false},
      {"DE981018", true},
      {"DE011018", false},
      {"DE02120300000000202051", true},
      {"DE99120300000000202051", false},
      // Not an IBAN at all.
      {"", false},
      {"    ", false},
      {"DE89-3704-0044-0532-0130-00", false},
      {"8937040044053201300DE", false},
      {"DEXX370400440532013000", false},
      {"DE89370400440532013000Ä", false},
      // Length limits: 5 characters are the least the rule can read, 34 the most an IBAN has.
      {"AA48", false},
      {"AA481", true},
      {"AA75" + std::string(30, '0'), true},
      {"AA75" + std::string(31, '0'), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(iban_check_digits_ok(c.iban), c.ok) << '"' << c.iban << '"';
  }
}

}  // namespace
}  // namespace talmora
