// Names of German banks by the bank code (Bankleitzahl) inside a German IBAN.
//
// The directory is Debian's libktoblzcheck with its bundled data file. It knows, per bank code,
// the bank's name and place; it carries no BIC, and its data are as old as the installed package,
// so a name is a hint for the person typing, never a check. Anything it cannot answer (a foreign
// or mistyped IBAN, an unknown bank code, missing data) is simply no answer.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace talmora {

struct BankInfo {
  std::string bank_code;  // the eight digits after "DE" and the check digits
  std::string name;       // UTF-8
  std::string place;      // UTF-8, trailing blanks removed
};

std::optional<BankInfo> german_bank_for_iban(std::string_view iban);

}  // namespace talmora
