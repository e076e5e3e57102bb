#include "commands/banks.hpp"

#include "services/bank_directory.hpp"

namespace talmora {

namespace {

// `iban` as typed. The result is null when the bank is not known (foreign or mistyped IBAN,
// unknown bank code), else {bank_code, bank_name, place}.
Json lookup_bank(AppDb&, const Args& args) {
  auto bank = german_bank_for_iban(args.str("iban"));
  if (!bank) return nullptr;
  Json rec = Json::object();
  rec["bank_code"] = bank->bank_code;
  rec["bank_name"] = bank->name;
  rec["place"] = bank->place;
  return rec;
}

}  // namespace

std::span<const Command> bank_commands() {
  static const Command table[] = {
      {"lookup_bank", "Nennt die Bank zu einer deutschen IBAN", lookup_bank},
  };
  return table;
}

}  // namespace talmora
