// The fee item and the cash-book entry, declared once (see core/record_description.hpp): the rows
// of the fee list and of the cash book as every read of them selects them, with the fields of
// the joined rows they show (the member's name, the category's name).
#pragma once

#include <string>
#include <string_view>

#include "core/record_description.hpp"

namespace talmora {

// A fee item as stored, without joined rows (list_member_fees). Made by the fee run and changed
// by the payment, status and reminder commands only.
inline constexpr FieldDescription kMemberFeeRecord[] = {
    // clang-format off
    // name, column, JSON name, type, on create, updatable, nullable
    {"id",                 "id",                 "id",                 FieldType::text,    OnInsert::computed, false, false},
    {"member_id",          "member_id",          "member_id",          FieldType::text,    OnInsert::computed, false, false},
    {"fee_category_id",    "fee_category_id",    "fee_category_id",    FieldType::text,    OnInsert::computed, false, false},
    {"amount",             "amount",             "amount",             FieldType::integer, OnInsert::computed, false, false},
    {"period_start",       "period_start",       "period_start",       FieldType::text,    OnInsert::computed, false, false},
    {"period_end",         "period_end",         "period_end",         FieldType::text,    OnInsert::computed, false, false},
    {"status",             "status",             "status",             FieldType::text,    OnInsert::computed, false, false},
    {"due_date",           "due_date",           "due_date",           FieldType::text,    OnInsert::computed, false, false},
    {"paid_date",          "paid_date",          "paid_date",          FieldType::text,    OnInsert::computed, false},
    {"paid_amount",        "paid_amount",        "paid_amount",        FieldType::integer, OnInsert::computed, false},
    {"payment_method",     "payment_method",     "payment_method",     FieldType::text,    OnInsert::computed, false},
    {"reminder_count",     "reminder_count",     "reminder_count",     FieldType::integer, OnInsert::computed, false, false},
    {"last_reminder_date", "last_reminder_date", "last_reminder_date", FieldType::text,    OnInsert::computed, false},
    {"notes",              "notes",              "notes",              FieldType::text,    OnInsert::computed, false},
    {"created_at",         "created_at",         "created_at",         FieldType::text,    OnInsert::computed, false, false},
    {"updated_at",         "updated_at",         "updated_at",         FieldType::text,    OnInsert::computed, false, false},
    // clang-format on
};

// The fee item's table in the joined reads.
inline constexpr char kFeeItemAlias[] = "mf";

// A field of the stored fee item, by name.
constexpr FieldDescription stored_fee_field(std::string_view name) {
  return field_named(kMemberFeeRecord, name);
}

// A fee item with its member's name and number and its category's name (the fee list). Items are
// made by the fee run and changed by the payment, status and reminder commands, never from a
// caller's record: nothing is insertable or updatable.
inline constexpr FieldDescription kFeeItemRecord[] = {
    // clang-format off
    stored_fee_field("id"),
    stored_fee_field("member_id"),
    // name, column, JSON name, type, on create, updatable, nullable, fallback, joined
    {"member_name",   "cm.first_name || ' ' || cm.last_name",
                                      "member_name",   FieldType::text, OnInsert::computed, false, false, {}, true},
    stored_fee_field("fee_category_id"),
    {"category_name", "fc.name",      "category_name", FieldType::text, OnInsert::computed, false, false, {}, true},
    stored_fee_field("amount"),
    stored_fee_field("period_start"),
    stored_fee_field("period_end"),
    stored_fee_field("status"),
    stored_fee_field("due_date"),
    stored_fee_field("paid_date"),
    stored_fee_field("paid_amount"),
    stored_fee_field("reminder_count"),
    stored_fee_field("last_reminder_date"),
    {"member_number", "cm.member_number",
                                      "member_number", FieldType::text, OnInsert::computed, false, true,  {}, true},
    stored_fee_field("payment_method"),
    stored_fee_field("notes"),
    // The run that made the item; null for items from before runs were recorded.
    {"fee_run_id",    "fee_run_id",   "fee_run_id",    FieldType::text, OnInsert::computed, false},
    // clang-format on
};

inline constexpr auto kFeeDetailFields = json_names_of<kFeeItemRecord>;

// The fee items of a club (?1) with their joined rows.
inline const std::string FEE_DETAIL_SELECT =
    "SELECT " + std::string(qualified_column_list_of<kFeeItemRecord, kFeeItemAlias>) +
    " FROM member_fees mf JOIN club_members cm ON mf.member_id = cm.id "
    "JOIN fee_categories fc ON mf.fee_category_id = fc.id WHERE cm.club_id = ?1";

// A fee category as list_fee_categories reads it and create_fee_category returns it. Deleting
// only retires it (is_active 0), since fee items keep pointing at it.
inline constexpr FieldDescription kFeeCategoryRecord[] = {
    // clang-format off
    // name, column, JSON name, type, on create, updatable, nullable, fallback
    {"id",          "id",          "id",          FieldType::text,      OnInsert::computed, false, false},
    {"club_id",     "club_id",     "club_id",     FieldType::text,      OnInsert::required, false, false},
    {"name",        "name",        "name",        FieldType::text,      OnInsert::required, true,  false},
    // Cents per fee item.
    {"amount",      "amount",      "amount",      FieldType::integer,   OnInsert::required, true,  false},
    {"interval",    "interval",    "interval",    FieldType::text,      OnInsert::optional, true,  false, "yearly"},
    {"age_from",    "age_from",    "age_from",    FieldType::integer32, OnInsert::optional, true},
    {"age_to",      "age_to",      "age_to",      FieldType::integer32, OnInsert::optional, true},
    {"description", "description", "description", FieldType::text,      OnInsert::optional, true},
    {"is_active",   "is_active",   "is_active",   FieldType::integer,   OnInsert::computed, false, false},
    {"created_at",  "created_at",  "created_at",  FieldType::text,      OnInsert::computed, false, false},
    {"updated_at",  "updated_at",  "updated_at",  FieldType::text,      OnInsert::computed, false, false},
    // clang-format on
};

// A cash-book entry with the name of the member it came from. create_cashbook_entry inserts it
// (the number is the next of its club and year), update_cashbook_entry changes what it marks;
// a member_id of "" there removes the link.
inline constexpr char kCashbookEntryAlias[] = "e";
inline constexpr FieldDescription kCashbookEntryRecord[] = {
    // clang-format off
    // name, column, JSON name, type, on create, updatable, nullable, fallback, joined
    {"id",           "id",           "id",           FieldType::text,      OnInsert::computed, false, false},
    {"club_id",      "club_id",      "club_id",      FieldType::text,      OnInsert::required, false, false},
    {"entry_number", "entry_number", "entry_number", FieldType::integer,   OnInsert::computed, false, false},
    {"date",         "date",         "date",         FieldType::text,      OnInsert::required, true,  false},
    {"description",  "description",  "description",  FieldType::text,      OnInsert::required, true,  false},
    {"category",     "category",     "category",     FieldType::text,      OnInsert::required, true,  false},
    {"amount",       "amount",       "amount",       FieldType::integer,   OnInsert::required, true,  false},
    {"entry_type",   "entry_type",   "entry_type",   FieldType::text,      OnInsert::required, true,  false},
    // Only a copy in the receipts folder (checked by the command).
    {"receipt_path", "receipt_path", "receipt_path", FieldType::text,      OnInsert::optional, false},
    {"fiscal_year",  "fiscal_year",  "fiscal_year",  FieldType::integer32, OnInsert::required, false, false},
    {"tax_category", "tax_category", "tax_category", FieldType::text,      OnInsert::optional, true},
    {"created_at",   "created_at",   "created_at",   FieldType::text,      OnInsert::computed, false, false},
    {"updated_at",   "updated_at",   "updated_at",   FieldType::text,      OnInsert::computed, false, false},
    // A member of the same club (checked by the commands).
    {"member_id",    "member_id",    "member_id",    FieldType::text,      OnInsert::optional, true},
    {"member_name",  "m.first_name || ' ' || m.last_name",
                                     "member_name",  FieldType::text,      OnInsert::computed, false, true,  {}, true},
    // clang-format on
};

inline constexpr auto kEntryFields = json_names_of<kCashbookEntryRecord>;

// The entries with their joined member; `e` is cashbook_entries.
inline const std::string CASHBOOK_ENTRY_SELECT =
    "SELECT " + std::string(qualified_column_list_of<kCashbookEntryRecord, kCashbookEntryAlias>) +
    " FROM cashbook_entries e LEFT JOIN club_members m ON m.id = e.member_id";

}  // namespace talmora
