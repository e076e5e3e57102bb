/*
 * Checks that records linked by a command belong to the same club, refusing with a German message
 * when they do not. kind_of maps each Owned kind to a statement that selects the record's club id
 * from its first parameter, plus the noun the refusal uses. club_of runs that statement for one
 * id. The span overload of require_same_club prepares the statement once and reuses it for each
 * distinct id. The single, optional and require_club_of overloads all end in that span overload,
 * and require_club_of first looks up the club of the owner record.
 */
#include "commands/ownership.hpp"

#include <set>

#include "core/error.hpp"

namespace talmora {

namespace {

// The statement that finds a record's club, and how the refusal names the record.
struct Kind {
  // SQL with one parameter ?1 (the record id), selecting that record's club id as its only column.
  const char* sql;
  // German noun phrase that starts the refusal text.
  const char* what;
};

Kind kind_of(Owned kind) {
  switch (kind) {
    case Owned::club:
      return {"SELECT id FROM clubs WHERE id = ?1", "Der Verein"};
    case Owned::member:
      return {"SELECT club_id FROM club_members WHERE id = ?1", "Das Mitglied"};
    case Owned::group:
      return {"SELECT club_id FROM groups WHERE id = ?1", "Die Gruppe"};
    case Owned::event:
      return {"SELECT club_id FROM events WHERE id = ?1", "Der Termin"};
    case Owned::message:
      return {"SELECT club_id FROM messages WHERE id = ?1", "Die Nachricht"};
    case Owned::poll_option:
      return {
          "SELECT m.club_id FROM poll_options po JOIN polls p ON po.poll_id = p.id "
          "JOIN messages m ON p.message_id = m.id WHERE po.id = ?1",
          "Die Antwort der Umfrage"};
  }
  // Reached only when `kind` holds a value outside the listed enumerators; the statement yields no
  // row, so the record counts as unknown and passes.
  return {"SELECT NULL WHERE 0", "Der Datensatz"};
}

}  // namespace

std::optional<std::string> club_of(const Db& db, Owned kind, const std::string& id) {
  // No row means no such record; this gives nullopt.
  return db.query_opt_text(kind_of(kind).sql, {id});
}

void require_same_club(const Db& db, const std::string& club_id, Owned kind,
                       std::span<const std::string> ids) {
  // A club that does not exist is reported by the foreign key of the row to be written.
  if (!club_of(db, Owned::club, club_id)) return;
  // Looked up once, so the message noun and the statement match the same kind for every id.
  Kind k = kind_of(kind);
  Stmt st = db.prepare(k.sql);
  // Views into the elements of `ids`, which outlive the loop.
  std::set<std::string_view> seen;
  for (const std::string& id : ids) {
    // A repeated id was already checked; insert reports false and the id is skipped.
    if (!seen.insert(id).second) continue;
    // The statement is reused, so it must be reset before the next id is bound.
    st.reset();
    st.bind(1, id);
    if (!st.step() || st.is_null(0)) continue;  // unknown: the foreign key says so
    // Example: club_id "A" and a group whose club_id is "B" throws, naming "Die Gruppe" and the
    // group id.
    if (st.text(0) != club_id) {
      throw CommandError(std::string(k.what) +
                         " gehört zu einem anderen Verein und kann hier nicht verwendet werden (" +
                         id + ").");
    }
  }
}

void require_same_club(const Db& db, const std::string& club_id, Owned kind,
                       const std::string& id) {
  // A one-element span over `id` itself, so the single-id path runs through the same loop.
  require_same_club(db, club_id, kind, std::span<const std::string>(&id, 1));
}

void require_same_club(const Db& db, const std::string& club_id, Owned kind,
                       const std::optional<std::string>& id) {
  // An absent optional link is not checked at all.
  if (id) require_same_club(db, club_id, kind, *id);
}

void require_club_of(const Db& db, Owned owner_kind, const std::string& owner_id, Owned kind,
                     std::span<const std::string> ids) {
  std::optional<std::string> club = club_of(db, owner_kind, owner_id);
  if (club) require_same_club(db, *club, kind, ids);
}

void require_club_of(const Db& db, Owned owner_kind, const std::string& owner_id, Owned kind,
                     const std::string& id) {
  // Wraps the single `id` as a one-element span, like the single-id require_same_club.
  require_club_of(db, owner_kind, owner_id, kind, std::span<const std::string>(&id, 1));
}

}  // namespace talmora
