// The whole member row, shared by the member areas (records, lists, files, erasure).
//
// MEMBER_COLUMNS is the column list of every read of whole member rows; the Member record has one
// field per column, same names, same order.
#pragma once

#include <array>
#include <string_view>

namespace talmora {

inline constexpr std::string_view MEMBER_COLUMNS =
    "id, club_id, member_number, first_name, last_name, email, phone, date_of_birth, gender, "
    "address_street, address_zip, address_city, join_date, exit_date, status, role, iban, bic, "
    "sepa_mandate_ref, sepa_mandate_date, notes, custom_fields, created_at, updated_at";

inline constexpr std::array<std::string_view, 24> kMemberFields = {
    "id",          "club_id",       "member_number", "first_name",       "last_name",
    "email",       "phone",         "date_of_birth", "gender",           "address_street",
    "address_zip", "address_city",  "join_date",     "exit_date",        "status",
    "role",        "iban",          "bic",           "sepa_mandate_ref", "sepa_mandate_date",
    "notes",       "custom_fields", "created_at",    "updated_at"};

// The first name an erased member carries; the last name is "Gelöscht" (erased_people.hpp), and
// the member number stays in its own column.
inline constexpr std::string_view kErasedFirstName = "Ehemaliges Mitglied";

}  // namespace talmora
