// Account statements as German banks hand them out: camt.053 XML (versions .001.02 and .001.08,
// one or several statements per file), MT940 text files, and ZIP archives of either.
//
// Every reader turns a file into the same records: one Statement per account statement, one
// Entry per booking. A batch booking (one camt entry with several transaction details, as a
// collection credit is often written) becomes one Entry per transaction. Amounts are integer
// cents with their sign (credit positive, debit negative), never floating point. Dates are
// "YYYY-MM-DD".
//
// Only EUR accounts and EUR amounts are read; any other currency is refused. Hostile input is
// refused with a German text before it costs memory or time: files over kMaxStatementBytes,
// XML with a document type (the only door to entity expansion and external files), XML nested
// deeper than kMaxXmlDepth, archives with more than kMaxArchiveEntries entries or unpacking to
// more than kMaxStatementBytes, malformed amounts or dates, and more than kMaxEntries entries.
// libxml2 runs with XML_PARSE_NONET and without entity substitution or DTD loading.
// All failures throw BankStatementError; nothing is read half.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"

namespace talmora::bank {

inline constexpr uint64_t kMaxStatementBytes = 64ull * 1024 * 1024;
inline constexpr int kMaxXmlDepth = 40;
inline constexpr size_t kMaxArchiveEntries = 1000;
inline constexpr size_t kMaxEntries = 200000;

class BankStatementError : public CommandError {
 public:
  explicit BankStatementError(const std::string& text) : CommandError(text) {}
};

struct Entry {
  std::string booking_date;
  std::string value_date;
  int64_t amount = 0;             // cents; positive is money in, negative money out
  std::string counterparty_name;  // the payer of a credit, the payee of a debit; may be empty
  std::string counterparty_iban;  // normalised (no blanks, upper case); may be empty
  std::string purpose;            // remittance text (SVWZ+ in MT940, Ustrd in camt)
  std::string end_to_end_id;      // "" when the bank gives none or "NOTPROVIDED"
  std::string mandate_id;
  std::string bank_reference;  // the bank's own reference of the booking; may be empty
  std::string return_code;     // ISO reason of a returned debit (AC04, MD06 ...), else ""
  int64_t charges = 0;         // cents the bank charged for a return; 0 when none is named
  bool reversal = false;       // the bank marks the booking as a return / reversal
};

struct Statement {
  std::string account_iban;  // normalised
  std::string reference;     // the statement's id (camt Id, MT940 :20:/:28C:)
  std::string period_from;   // first and last booking day the statement covers
  std::string period_to;
  std::string source;  // the file name, or "archive.zip/entry.xml"
  std::vector<Entry> entries;
};

// The statements of `bytes`, read by their content (camt.053 XML, MT940 text, or a ZIP of
// these); `name` only names the file in error texts and in Statement::source.
std::vector<Statement> parse_bank_statement(std::string_view bytes, const std::string& name);

// The same for the file at `path`, opened as a user-named file (no devices, no FIFOs, at most
// kMaxStatementBytes).
std::vector<Statement> read_bank_statement(const std::filesystem::path& path);

// Each format on its own (for tests and the benchmark).
std::vector<Statement> read_camt053(std::string_view xml, const std::string& name);
std::vector<Statement> read_mt940(std::string_view text, const std::string& name);

// A German explanation of an ISO return reason code ("AC04" → "Konto erloschen"); a general text
// naming the code when it is not one of the usual ones.
std::string return_reason_text(std::string_view code);

}  // namespace talmora::bank
