// Erasure of a former member's personal data while the club's books stay complete.
//
// A member who left is kept as a row so that fee items, payments, cash book references,
// attendance, responses and votes still point somewhere and every sum and statistic stays
// right (records that bookkeeping rules require to be kept for years). Only what names or
// reaches the person is removed: the name becomes "Ehemaliges Mitglied" / "Gelöscht" (the member
// number stays in its own column), contact, birth, address, bank and free-text fields are
// cleared, group memberships and group leadership end, the person's own comments lose their
// text, receipt copies and payment texts that carry the name are neutralised, and a salted hash
// of name and birth date is kept so that an import cannot bring the person back unasked
// (erased_people.hpp). Afterwards the write-ahead log is checkpointed and truncated (deleted
// content is overwritten: secure_delete is on for the connection) and restore_previous.db, the
// copy from before the last restore, is removed. Erasure is refused unless the member's status is
// "exited".
#pragma once

#include <span>

#include "command.hpp"

namespace talmora {

std::span<const Command> member_erasure_commands();

}  // namespace talmora
