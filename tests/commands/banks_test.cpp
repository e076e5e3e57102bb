#include <gtest/gtest.h>

#include "test_app.hpp"

namespace talmora {
namespace {

class BankTest : public testing::AppTest {};

// Answers come from the bank directory installed with libktoblzcheck; only banks whose name and
// place have not changed for decades are used here.
TEST_F(BankTest, NamesTheBankOfAGermanIbanAndNothingElse) {
  struct Case {
    std::string iban;
    Json expected;
  };
  const Case cases[] = {
      // Typed in groups; the place carries an umlaut the library stores in ISO 8859-15.
      {"DE89 3704 0044 0532 0130 00",
       {{"bank_code", "37040044"}, {"bank_name", "Commerzbank"}, {"place", "Köln"}}},
      {"de02120300000000202051",
       {{"bank_code", "12030000"},
        {"bank_name", "Deutsche Kreditbank Berlin"},
        {"place", "Berlin"}}},
      // No answer: wrong check digits, a foreign IBAN, an unknown bank code, a German IBAN one
      // digit short or long, nothing typed.
      {"DE89370400440532013001", nullptr},
      {"AT611904300234573201", nullptr},
      {"DE23999999990000000000", nullptr},
      {"DE8937040044053201300", nullptr},
      {"DE893704004405320130000", nullptr},
      {"", nullptr},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(call("lookup_bank", {{"iban", c.iban}}), c.expected) << c.iban;
  }
}

}  // namespace
}  // namespace talmora
