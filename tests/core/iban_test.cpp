#include "core/iban.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "core/json.hpp"
#include "test_app.hpp"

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

// A full IBAN check wants 15 to 34 characters (the shortest and longest country formats);
// the check digits of every case hold, so only the length decides.
TEST(IbanRule, FullCheckAtTheLengthLimits) {
  struct Case {
    size_t length;
    IbanCheck want;
  } cases[] = {
      {14, IbanCheck::kBadFormat},
      {15, IbanCheck::kOk},
      {34, IbanCheck::kOk},
      {35, IbanCheck::kBadFormat},
  };
  for (const auto& c : cases) {
    std::string iban = iban_with_check_digits("NO", std::string(c.length - 4, '1'));
    ASSERT_EQ(iban.size(), c.length);
    ASSERT_TRUE(iban_check_digits_ok(iban) || c.length > 34) << iban;
    EXPECT_EQ(check_iban(iban), c.want) << iban;
  }
}

// The cases the interface runs too (ui/src/lib/iban.test.ts): both sides read, check and write
// an IBAN the same way, pasted no-break spaces included.
TEST(IbanRule, SharedCasesWithTheInterface) {
  std::ifstream in(testing::own_fixture("iban_cases.json"));
  ASSERT_TRUE(in) << testing::own_fixture("iban_cases.json");
  Json cases = Json::parse(in)["cases"];
  ASSERT_GE(cases.size(), 20u);
  for (const auto& c : cases) {
    std::string input = c["input"].get<std::string>();
    std::string expected = c["check"].get<std::string>();
    IbanCheck got = check_iban(input);
    std::string name = got == IbanCheck::kOk               ? "ok"
                       : got == IbanCheck::kEmpty          ? "empty"
                       : got == IbanCheck::kBadCheckDigits ? "check_digits"
                                                           : "format";
    EXPECT_EQ(name, expected) << '"' << input << '"';
    EXPECT_EQ(normalize_iban(input), c["compact"].get<std::string>()) << '"' << input << '"';
    EXPECT_EQ(format_iban(input), c["grouped"].get<std::string>()) << '"' << input << '"';
  }
}

TEST(IbanRule, CheckDigitsAreComputedForAnAccount) {
  EXPECT_EQ(iban_with_check_digits("DE", "370400440532013000"), "DE89370400440532013000");
  EXPECT_EQ(iban_with_check_digits("DE", "120300000000202051"), "DE02120300000000202051");
  EXPECT_EQ(iban_with_check_digits("NO", "86011117947"), "NO9386011117947");
  // Every computed IBAN passes the check, the small check digits written with two places.
  for (int account = 0; account < 300; ++account) {
    std::string bban = "37040044" + std::string(10 - std::to_string(account).size(), '0') +
                       std::to_string(account);
    std::string iban = iban_with_check_digits("DE", bban);
    EXPECT_EQ(iban.size(), 22u);
    EXPECT_EQ(check_iban(iban), IbanCheck::kOk) << iban;
  }
}

}  // namespace
}  // namespace talmora
