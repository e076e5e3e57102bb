// Pieces the statement readers share: the German refusals and small text checks.
#pragma once

#include <string>
#include <string_view>

#include "services/bank_statement/bank_statement.hpp"

namespace talmora::bank {

// `text` without leading and trailing blanks, tabs and line breaks.
std::string trim_blanks(std::string_view text);
// "YYYY-MM-DD" with a month 1–12 and a day that month has.
bool plausible_iso_date(std::string_view text);
// Fills a missing period from the first and last booking day of the entries.
void fill_period(Statement& st);

std::string not_euro_text(const std::string& name, const std::string& currency);
std::string bad_amount_text(const std::string& name, const std::string& value);
std::string bad_date_text(const std::string& name, const std::string& value);
std::string too_many_entries_text(const std::string& name);
std::string too_large_text(const std::string& name);

}  // namespace talmora::bank
