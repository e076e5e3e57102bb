// What a donation receipt needs besides its issuing (donation_receipts.cpp): dates as the
// receipt prints them, the club's tax exemption, the club and the donor. Only the receipt files
// include this header.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app_db.hpp"
#include "core/sqlite.hpp"
#include "services/pdf_generator/pdf_reports.hpp"

namespace talmora::donation_receipt_parts {

// 999.999.999,99 €: the largest amount the receipt prints in words.
inline constexpr int64_t kMaxAmountCents = 99999999999;

std::optional<std::chrono::year_month_day> parse_iso_date(std::string_view text);
std::string german_date(std::chrono::year_month_day d);
std::string iso_date(std::chrono::year_month_day d);
// "2026-10-10" as "10.10.2026"; a stored date that does not read as one is shown as stored.
std::string german_date(const std::string& iso);
std::chrono::year_month_day plus_years(std::chrono::year_month_day d, int years);
std::chrono::year_month_day today(const AppDb& app);

std::string trimmed(std::string s);

// The club's tax exemption as of `issue`; refuses with the missing or unusable items named.
pdf::TaxExemption read_tax_exemption(const Db& db, const std::string& club_id,
                                     std::chrono::year_month_day issue);

struct Party {
  std::string name;
  pdf::Address address;
};

std::string column_text(const Stmt& st, int col);
Party read_club(const Db& db, const std::string& club_id);
// The donor as printed: first and last name, address. The member must belong to the club that
// issues the receipt.
Party read_donor(const Db& db, const std::string& club_id, const std::string& member_id);

// Refuses an amount of 0 or less, or above kMaxAmountCents.
void check_amount(int64_t cents);

}  // namespace talmora::donation_receipt_parts
