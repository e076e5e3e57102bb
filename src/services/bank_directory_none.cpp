// Builds without libktoblzcheck (Windows, while its source package is not to be had): no bank
// directory, so no IBAN has a bank name; the interface then shows none, as for an unknown bank.
#include "services/bank_directory.hpp"

namespace talmora {

std::optional<BankInfo> german_bank_for_iban(std::string_view) {
  return std::nullopt;
}

}  // namespace talmora
