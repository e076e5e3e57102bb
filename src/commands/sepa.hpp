// The SEPA direct-debit file (ISO 20022 pain.008.001.02) for selected fee items.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "command_table.hpp"

namespace talmora {

std::span<const Command> sepa_commands();

Json generate_sepa_xml(AppDb& app, const Args& args);

// Helpers of the document, exposed for tests.
namespace sepa {
// "&", "<", ">", '"', "'" replaced in that order; characters XML cannot carry are dropped.
std::string xml_escape(std::string_view text);
// 12000 -> "120.00"
std::string amount_text(int64_t cents);
// Blanks removed and letters in upper case, as people type IBANs and BICs.
std::string normalize_account(std::string_view text);
bool valid_iban(std::string_view iban);
bool valid_bic(std::string_view bic);
// A calendar date written YYYY-MM-DD.
bool valid_iso_date(std::string_view text);
// At most `max_chars` characters, never splitting a UTF-8 sequence.
std::string cut_chars(std::string_view text, size_t max_chars);
}  // namespace sepa

}  // namespace talmora
