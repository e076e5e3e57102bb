// Member records: create, read, change and delete one member.
//
// MEMBER_COLUMNS is the column list of every read of whole member rows; the Member record has one
// field per column, same names, same order.
#pragma once

#include <array>
#include <span>
#include <string_view>

#include "command_table.hpp"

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

std::span<const Command> member_commands();

// Reads one member by id; "Query returned no rows" when unknown.
Json read_member(const Db& db, const std::string& id);

Json create_member(AppDb& app, const Args& args);
Json get_member(AppDb& app, const Args& args);
Json update_member(AppDb& app, const Args& args);
Json delete_member(AppDb& app, const Args& args);

}  // namespace talmora
