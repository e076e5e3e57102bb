// The rows of the fee list and of the cash book as every read of them selects them: the
// column lists and the record fields, one per column, same order.
#pragma once

#include <array>
#include <string_view>

namespace talmora {

// A fee item with its member's name and number and its category's name; ?1 is the club.
inline constexpr std::string_view FEE_DETAIL_SELECT =
    "SELECT mf.id, mf.member_id, cm.first_name || ' ' || cm.last_name, mf.fee_category_id, "
    "fc.name, mf.amount, mf.period_start, mf.period_end, mf.status, mf.due_date, "
    "mf.paid_date, mf.paid_amount, mf.reminder_count, mf.last_reminder_date, "
    "cm.member_number, mf.payment_method, mf.notes, mf.fee_run_id "
    "FROM member_fees mf JOIN club_members cm ON mf.member_id = cm.id "
    "JOIN fee_categories fc ON mf.fee_category_id = fc.id WHERE cm.club_id = ?1";

inline constexpr std::array<std::string_view, 18> kFeeDetailFields = {"id",
                                                                      "member_id",
                                                                      "member_name",
                                                                      "fee_category_id",
                                                                      "category_name",
                                                                      "amount",
                                                                      "period_start",
                                                                      "period_end",
                                                                      "status",
                                                                      "due_date",
                                                                      "paid_date",
                                                                      "paid_amount",
                                                                      "reminder_count",
                                                                      "last_reminder_date",
                                                                      "member_number",
                                                                      "payment_method",
                                                                      "notes",
                                                                      "fee_run_id"};

// A cash-book entry with the name of the member it came from; `e` is cashbook_entries.
inline constexpr std::string_view CASHBOOK_ENTRY_SELECT =
    "SELECT e.id, e.club_id, e.entry_number, e.date, e.description, e.category, e.amount, "
    "e.entry_type, e.receipt_path, e.fiscal_year, e.tax_category, e.created_at, e.updated_at, "
    "e.member_id, m.first_name || ' ' || m.last_name FROM cashbook_entries e "
    "LEFT JOIN club_members m ON m.id = e.member_id";

inline constexpr std::array<std::string_view, 15> kEntryFields = {
    "id",           "club_id",    "entry_number", "date",         "description",
    "category",     "amount",     "entry_type",   "receipt_path", "fiscal_year",
    "tax_category", "created_at", "updated_at",   "member_id",    "member_name"};

}  // namespace talmora
