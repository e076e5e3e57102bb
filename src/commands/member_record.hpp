// The whole member row, shared by the member areas (records, lists, files, erasure).
//
// kMemberRecord is the member record, declared once: every read of whole member rows selects
// MEMBER_COLUMNS and names the fields kMemberFields, create_member inserts and update_member
// changes what it marks, and the interface's Member types are checked against it
// (ui/src/api/records.json). The columns fee_category_id, fee_exempt and erased_at are not part
// of the record: they are read and written by the commands that own them.
#pragma once

#include <string_view>

#include "core/record_description.hpp"

namespace talmora {

namespace member_record_detail {
constexpr FieldDescription text_field(std::string_view name, OnInsert on_insert, bool updatable,
                                      bool nullable = true, std::string_view fallback = {}) {
  return {name, name, name, FieldType::text, on_insert, updatable, nullable, fallback};
}
}  // namespace member_record_detail

inline constexpr FieldDescription kMemberRecord[] = {
    // clang-format off
    // name                                   on create  updatable nullable fallback
    member_record_detail::text_field("id",                OnInsert::computed, false, false),
    member_record_detail::text_field("club_id",           OnInsert::required, false, false),
    member_record_detail::text_field("member_number",     OnInsert::optional, true),
    member_record_detail::text_field("first_name",        OnInsert::required, true,  false),
    member_record_detail::text_field("last_name",         OnInsert::required, true,  false),
    member_record_detail::text_field("email",             OnInsert::optional, true),
    member_record_detail::text_field("phone",             OnInsert::optional, true),
    member_record_detail::text_field("date_of_birth",     OnInsert::optional, true),
    member_record_detail::text_field("gender",            OnInsert::optional, true),
    member_record_detail::text_field("address_street",    OnInsert::optional, true),
    member_record_detail::text_field("address_zip",       OnInsert::optional, true),
    member_record_detail::text_field("address_city",      OnInsert::optional, true),
    member_record_detail::text_field("join_date",         OnInsert::required, true,  false),
    // A new member has not left: the exit date is set by a change, never on create.
    member_record_detail::text_field("exit_date",         OnInsert::computed, true),
    member_record_detail::text_field("status",            OnInsert::optional, true,  false, "active"),
    member_record_detail::text_field("role",              OnInsert::optional, true,  false, "member"),
    member_record_detail::text_field("iban",              OnInsert::optional, true),
    member_record_detail::text_field("bic",               OnInsert::optional, true),
    member_record_detail::text_field("sepa_mandate_ref",  OnInsert::optional, true),
    member_record_detail::text_field("sepa_mandate_date", OnInsert::optional, true),
    member_record_detail::text_field("notes",             OnInsert::optional, true),
    member_record_detail::text_field("custom_fields",     OnInsert::optional, true),
    member_record_detail::text_field("created_at",        OnInsert::computed, false, false),
    member_record_detail::text_field("updated_at",        OnInsert::computed, false, false),
    // clang-format on
};

// "id, club_id, member_number, …": the column list of every read of whole member rows.
inline constexpr std::string_view MEMBER_COLUMNS = column_list_of<kMemberRecord>;

// The record's field names, in MEMBER_COLUMNS order.
inline constexpr auto kMemberFields = json_names_of<kMemberRecord>;

// The first name an erased member carries; the last name is "Gelöscht" (erased_people.hpp), and
// the member number stays in its own column.
inline constexpr std::string_view kErasedFirstName = "Ehemaliges Mitglied";

}  // namespace talmora
