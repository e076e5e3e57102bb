// The SEPA direct-debit document (ISO 20022 pain.008.001.02) and the field rules of its schema.
//
// Layout: one Document with one CstmrDrctDbtInitn holding one group header and exactly one PmtInf
// block (CORE, RCUR), one DrctDbtTxInf per transaction, two blanks of indentation per level,
// every line ending in "\n", UTF-8. Free texts are escaped and repaired here (ill-formed UTF-8
// becomes U+FFFD, characters XML cannot carry are dropped); identifiers, dates and accounts are
// written as given, so the caller checks them with the rules below first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace talmora::sepa {

// Longest texts the schema takes (characters).
inline constexpr size_t kMaxName = 140;
inline constexpr size_t kMaxId = 35;

struct Transaction {
  std::string end_to_end_id;
  int64_t amount;  // cents, positive
  std::string mandate_id;
  std::string mandate_date;  // YYYY-MM-DD
  std::string debtor_name;   // at most kMaxName characters
  std::string debtor_iban;   // normalised and valid
  std::string debtor_bic;    // normalised and valid; empty: not provided
  std::string remittance;    // at most kMaxName characters
};

struct DirectDebit {
  std::string message_id;
  std::string created;                    // YYYY-MM-DDThh:mm:ss, UTC
  std::string creditor_name;              // at most kMaxName characters
  std::string creditor_iban;              // normalised and valid
  std::string creditor_bic;               // normalised and valid; empty: not provided
  std::string creditor_id;                // 1 to kMaxId characters
  std::string collection_date;            // YYYY-MM-DD
  std::vector<Transaction> transactions;  // at least one
  int64_t control_sum = 0;  // sum of the amounts in cents, added without wrapping by the caller
};

// The whole document.
std::string pain008_document(const DirectDebit& debit);

// "&", "<", ">", '"', "'" replaced in that order; characters XML cannot carry are dropped.
std::string xml_escape(std::string_view text);
// 12000 -> "120.00"
std::string amount_text(int64_t cents);
// Blanks removed and letters in upper case, as people type IBANs and BICs: the IBAN reader's
// rule (core/iban), every Unicode blank included.
std::string normalize_account(std::string_view text);
bool valid_iban(std::string_view iban);
bool valid_bic(std::string_view bic);
// A calendar date written YYYY-MM-DD.
bool valid_iso_date(std::string_view text);
// At most `max_chars` characters, never splitting a UTF-8 sequence; ill-formed bytes become
// U+FFFD.
std::string cut_chars(std::string_view text, size_t max_chars);
// The number of characters, an ill-formed sequence counting as one.
size_t char_count(std::string_view text);

}  // namespace talmora::sepa
