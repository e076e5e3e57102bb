// Erasure of a former member's personal data while the club's books stay complete.
//
// A member who left is kept as a row so that fee items, payments, cash book references,
// attendance, responses and votes still point somewhere and every sum and statistic stays
// right (records that bookkeeping rules require to be kept for years). Only what names or
// reaches the person is removed: names become "Ehemaliges Mitglied" plus the member number,
// contact, birth, address, bank and free-text fields are cleared, and group memberships and
// group leadership end. Erasure is refused unless the member's status is "exited".
#pragma once

#include <span>

#include "command_table.hpp"

namespace talmora {

// The first name an erased member carries; the last name is the member number (or a short id).
inline constexpr std::string_view kErasedFirstName = "Ehemaliges Mitglied";

std::span<const Command> member_erasure_commands();

}  // namespace talmora
