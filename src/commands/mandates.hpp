// SEPA direct-debit mandates of members: the rules a mandate must meet and the bulk assignment of
// references.
//
// A mandate is the member's `sepa_mandate_ref` and `sepa_mandate_date`. The reference holds 1 to 35
// characters of the SEPA set (letters A-Z and a-z, digits, blank and / - ? : ( ) . , ' +), neither
// starts nor ends with "/" or a blank and holds no "//"; it is unique within the club. The date is
// a calendar date (YYYY-MM-DD) not after today. A debit is written only for a member with both.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "command.hpp"

namespace talmora {

bool valid_mandate_ref(std::string_view ref);

// Throws CommandError (German) when a reference or a date breaks a rule above that needs no
// other record: the characters and length of the reference, the date and its not being in the
// future. Absent or empty values are not checked.
void check_mandate_form(const std::optional<std::string>& ref,
                        const std::optional<std::string>& date, const std::string& today);

// Throws CommandError (German) when a reference or date about to be stored for `member_id` (empty
// for a new member) of `club_id` breaks a rule above. Absent or empty values are not checked.
void check_mandate(const Db& db, const std::string& club_id, const std::string& member_id,
                   const std::optional<std::string>& ref, const std::optional<std::string>& date,
                   const std::string& today);

// The bulk command "Mandatsreferenzen vergeben".
std::span<const Command> mandate_commands();

}  // namespace talmora
