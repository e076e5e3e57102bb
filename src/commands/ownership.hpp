// One club per command: a record that a command links to another record must belong to the same
// club.
//
// Every record hangs off one club through `club_id`, directly (members, groups, events, messages,
// documents) or through the record it is attached to (a poll option through its poll and
// message). A foreign key only proves that the other record exists, not that it is of the same
// club, so the commands that link two records check it here before they write. An identifier
// that names no record passes: the foreign key reports it as before. Duplicated identifiers are
// looked at once.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "core/sqlite.hpp"

namespace talmora {

enum class Owned { club, member, group, event, message, poll_option };

// The club of the record, or nullopt when there is no such record.
std::optional<std::string> club_of(const Db& db, Owned kind, const std::string& id);

// Throws CommandError with a German text naming the record when `id` names a record of a club
// other than `club_id`.
void require_same_club(const Db& db, const std::string& club_id, Owned kind, const std::string& id);
void require_same_club(const Db& db, const std::string& club_id, Owned kind,
                       const std::optional<std::string>& id);
void require_same_club(const Db& db, const std::string& club_id, Owned kind,
                       std::span<const std::string> ids);

// For a link onto an existing record (a member joining a group, a vote on an option): each of
// `ids` must belong to the club of `owner`. Nothing is checked when `owner` names no record.
void require_club_of(const Db& db, Owned owner_kind, const std::string& owner_id, Owned kind,
                     std::span<const std::string> ids);
void require_club_of(const Db& db, Owned owner_kind, const std::string& owner_id, Owned kind,
                     const std::string& id);

}  // namespace talmora
