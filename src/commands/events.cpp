/*
 * Implements the event commands: creating, listing, reading, changing, cancelling and deleting a
 * club's events, storing members' answers and attendance marks, and reading them back with member
 * names and statistics. Each handler reads its arguments from Args and checks club ownership
 * through require_same_club or require_club_of before it writes. It then queries or writes the
 * events, event_responses and attendance tables through Db. Full event rows are read with the
 * column list and JSON names derived from kEventRecord, so create, get, update and the two list
 * commands return the same shape. event_commands exposes the handlers as a static table.
 */
#include "commands/events.hpp"

#include <array>
#include <vector>

#include "commands/event_record.hpp"
#include "commands/ownership.hpp"
#include "core/error.hpp"
#include "core/partial_update.hpp"
#include "core/transaction.hpp"

namespace talmora {

namespace {

// Both this and kSelectEvent are derived from kEventRecord, so the JSON names line up with the
// selected columns.
constexpr auto kEventFields = json_names_of<kEventRecord>;

// Ends with a space so callers can append their FROM clause directly.
const std::string kSelectEvent = "SELECT " + std::string(column_list_of<kEventRecord>) + " ";

// Names for the columns of the query in get_event_responses, in select order; the fourth is the
// joined first and last name.
constexpr std::array<std::string_view, 6> kResponseFields = {
    "id", "event_id", "member_id", "member_name", "response", "responded_at"};

// Names for the columns of the query in get_event_attendance, in select order; present is turned
// into a boolean after the query.
constexpr std::array<std::string_view, 6> kAttendanceFields = {
    "id", "event_id", "member_id", "member_name", "present", "checked_at"};

// Names for the columns selected by get_upcoming_events, which reads fewer columns than a full
// event row.
constexpr std::array<std::string_view, 5> kUpcomingFields = {"id", "title", "start_date",
                                                             "event_type", "location"};

// The attendance statistics look at this many events at most, the latest by start date.
constexpr int kStatisticsEvents = 20;

// The number of coming events when the caller names none.
constexpr int64_t kDefaultUpcomingLimit = 5;

// Shared by create, get and update so all three return the row in one shape, read back from the
// database after any write.
Json read_event(const Db& db, const std::string& id) {
  return db.query_record(std::string(kSelectEvent) + "FROM events WHERE id = ?1", kEventFields,
                         {id});
}

// Thrown by both create_event and update_event when the end check fails.
constexpr std::string_view kEndBeforeStart =
    "Das Ende des Termins liegt vor seinem Beginn. Bitte prüfen Sie Datum und Uhrzeit.";

// True when `end` lies before `start`. Both are a date (YYYY-MM-DD) or a local date and time
// (YYYY-MM-DDTHH:MM[:SS]); an end given as a bare date means the whole of that day.
bool ends_before_start(const std::string& start, const std::optional<std::string>& end) {
  // No end, or an empty one, cannot lie before the start.
  if (!end || end->empty()) return false;
  // A 10-character end is a bare date, so only the start's date part is compared. Start
  // 2024-05-03T18:00 with end 2024-05-03 compares equal dates and passes, while end 2024-05-02
  // fails.
  if (end->size() == 10) return *end < start.substr(0, 10);
  // Otherwise the texts are compared as strings, which orders the fixed-width forms by time: end
  // 2024-05-03T09:00 before start 2024-05-03T18:00 is rejected.
  return *end < start;
}

// Validates the event record, checks that its group and creator belong to the given club, inserts
// the row with a new id and timestamps, and returns it as stored.
Json create_event(AppDb& app, const Args& args) {
  Record e = args.record("event");
  std::string club_id = e.str("club_id");
  e.str("title");  // refused before anything is checked or stored
  std::string start_date = e.str("start_date");
  auto end_date = e.opt_str("end_date");
  auto group_id = e.opt_str("group_id");
  auto created_by = e.opt_str("created_by");
  // The date check runs before an id is made or the database is opened, so an invalid range writes
  // nothing.
  if (ends_before_start(start_date, end_date)) throw CommandError(std::string(kEndBeforeStart));

  std::string id = new_uuid();
  std::string now = app.timestamp();
  Db db = app.db();
  // Both ownership checks run before the insert, so a group or creating member of another club
  // stops the creation.
  require_same_club(db, club_id, Owned::group, group_id);
  require_same_club(db, club_id, Owned::member, created_by);
  // Values the caller cannot set: the new id and equal created and updated timestamps.
  const ComputedValue computed[] = {{"id", id}, {"created_at", now}, {"updated_at", now}};
  insert_record(db, "events", kEventRecord, e, computed);
  return read_event(db, id);
}

// Events of one club whose start_date lies between from and to, both inclusive, earliest first.
JsonText list_events(AppDb& app, const Args& args) {
  std::string club_id = args.str("clubId");
  Record range = args.record("range");
  std::string from = range.str("from");
  std::string to = range.str("to");
  // Dates are compared as stored text; the caller sends bounds in the form it stores.
  return app.db().records_json(
      std::string(kSelectEvent) +
          "FROM events WHERE club_id = ?1 AND start_date >= ?2 AND start_date <= ?3 "
          "ORDER BY start_date",
      kEventFields, {club_id, from, to});
}

// Events with a repetition rule that begin on or before `until`: their later dates can fall in any
// range after their first one, so the calendar asks for them besides the range's own events.
JsonText list_repeating_events(AppDb& app, const Args& args) {
  std::string club_id = args.str("clubId");
  std::string until = args.str("until");
  // A NULL and an empty recurrence_rule both count as no rule.
  return app.db().records_json(std::string(kSelectEvent) +
                                   "FROM events WHERE club_id = ?1 AND recurrence_rule IS NOT NULL "
                                   "AND recurrence_rule <> '' AND start_date <= ?2 "
                                   "ORDER BY start_date",
                               kEventFields, {club_id, until});
}

// Reads one event by eventId in the shape of read_event.
Json get_event(AppDb& app, const Args& args) {
  return read_event(app.db(), args.str("eventId"));
}

// Applies only the fields of data that kEventRecord marks updatable. Before that, it checks a new
// group against the event's club and the resulting start and end against each other.
Json update_event(AppDb& app, const Args& args) {
  std::string id = args.str("id");
  Record data = args.record("data");
  if (auto group = data.opt_str("group_id")) {
    // A new group must belong to the same club as the event being changed.
    require_club_of(app.db(), Owned::event, id, Owned::group, *group);
  }
  // The check runs only when a date is part of the change, so other edits are never blocked by the
  // stored dates.
  if (data.opt_str("start_date") || data.opt_str("end_date")) {
    // The times as they will be after the change, the stored ones where none is given.
    auto stored_start =
        app.db().query_opt_text("SELECT start_date FROM events WHERE id = ?1", {id});
    auto stored_end = app.db().query_opt_text("SELECT end_date FROM events WHERE id = ?1", {id});
    // With only end_date given, the start comes from the row; for an unknown id it is empty. For
    // example, stored start 2024-05-03T18:00 with a new end 2024-05-03T17:00 is rejected.
    std::string start = data.opt_str("start_date").value_or(stored_start.value_or(""));
    auto end = data.opt_str("end_date") ? data.opt_str("end_date") : stored_end;
    if (ends_before_start(start, end)) throw CommandError(std::string(kEndBeforeStart));
  }
  PartialUpdate update(data);
  update.updatable(kEventRecord);
  update.run(app.db(), "events", id, app.timestamp());
  // Read again so the reply shows the row as stored after the update.
  return read_event(app.db(), id);
}

// Marks the event cancelled and keeps the row; an unknown id changes no row and raises no error
// here.
Json cancel_event(AppDb& app, const Args& args) {
  std::string id = args.str("id");
  auto reason = args.opt_str("reason");
  app.db().execute(
      "UPDATE events SET cancelled = 1, cancel_reason = ?1, updated_at = ?2 WHERE id = ?3",
      {sql_opt(reason), app.timestamp(), id});
  return nullptr;
}

// Removes the event together with its attendance marks and answers.
Json delete_event(AppDb& app, const Args& args) {
  std::string id = args.str("id");
  Db db = app.db();
  // All or nothing: an event must not survive without the answers and marks it had.
  atomic(db, [&] {
    // Dependent rows go first, so no attendance or answer row is left pointing at a deleted event.
    db.execute("DELETE FROM attendance WHERE event_id = ?1", {id});
    db.execute("DELETE FROM event_responses WHERE event_id = ?1", {id});
    db.execute("DELETE FROM events WHERE id = ?1", {id});
  });
  return nullptr;
}

// Stores one member's answer to an event, or replaces their earlier one.
Json respond_to_event(AppDb& app, const Args& args) {
  std::string event_id = args.str("eventId");
  std::string member_id = args.str("memberId");
  std::string response = args.str("response");
  // Member and event must belong to the same club before anything is written. The upsert on
  // (event_id, member_id) then keeps one answer per member. A second answer replaces response and
  // responded_at, and the newly generated id is used only when the row is first inserted.
  require_club_of(app.db(), Owned::event, event_id, Owned::member, member_id);
  // The table's CHECK constraint decides which answers are valid.
  app.db().execute(
      "INSERT INTO event_responses (id, event_id, member_id, response, responded_at) "
      "VALUES (?1, ?2, ?3, ?4, ?5) "
      "ON CONFLICT(event_id, member_id) DO UPDATE SET response = ?4, responded_at = ?5",
      {new_uuid(), event_id, member_id, response, app.timestamp()});
  return nullptr;
}

// Writes a batch of attendance marks for one event, one row per member, replacing marks already
// recorded.
Json record_attendance(AppDb& app, const Args& args) {
  std::string event_id = args.str("eventId");
  // Arguments are read into plain values first, so a malformed entry fails before any check or
  // write.
  struct Mark {
    std::string member_id;
    bool present;
  };
  std::vector<Mark> marks;
  for (const Record& r : args.record_list("records")) {
    marks.push_back({r.str("member_id"), r.boolean("present")});
  }
  // An empty list writes nothing and skips even the club check.
  if (marks.empty()) return nullptr;

  std::string now = app.timestamp();
  Db db = app.db();
  // Every member of the list must be of the event's club; none is written otherwise.
  std::vector<std::string> member_ids;
  for (const Mark& m : marks) member_ids.push_back(m.member_id);
  require_club_of(db, Owned::event, event_id, Owned::member, member_ids);
  // One prepared statement is reused for every mark of the batch.
  bulk_write(db, [&] {
    Stmt stmt = db.prepare(
        "INSERT INTO attendance (id, event_id, member_id, present, checked_at) "
        "VALUES (?1, ?2, ?3, ?4, ?5) "
        "ON CONFLICT(event_id, member_id) DO UPDATE SET present = ?4, checked_at = ?5");
    for (const Mark& m : marks) {
      // Reset before binding, so the statement can run again for the next mark.
      stmt.reset();
      // present is stored as 0 or 1, and all marks of a call share one checked_at. A repeated mark
      // for the same member overwrites present and checked_at.
      stmt.bind_all(std::array<SqlValue, 5>{new_uuid(), event_id, m.member_id,
                                            int64_t{m.present ? 1 : 0}, now});
      stmt.run();
    }
  });
  return nullptr;
}

// Answers to one event with each member's full name, newest first.
JsonText get_event_responses(AppDb& app, const Args& args) {
  return app.db().records_json(
      "SELECT er.id, er.event_id, er.member_id, cm.first_name || ' ' || cm.last_name, "
      "er.response, er.responded_at "
      "FROM event_responses er JOIN club_members cm ON er.member_id = cm.id "
      "WHERE er.event_id = ?1 ORDER BY er.responded_at DESC",
      kResponseFields, {args.str("eventId")});
}

// Attendance of one event ordered by the member's last name, with present sent as a boolean.
Json get_event_attendance(AppDb& app, const Args& args) {
  Json rows = app.db().query_records(
      "SELECT a.id, a.event_id, a.member_id, cm.first_name || ' ' || cm.last_name, a.present, "
      "a.checked_at "
      "FROM attendance a JOIN club_members cm ON a.member_id = cm.id "
      "WHERE a.event_id = ?1 ORDER BY cm.last_name",
      kAttendanceFields, {args.str("eventId")});
  // Stored as 0/1, sent as a boolean.
  for (auto& row : rows) row["present"] = row["present"].get<int64_t>() != 0;
  return rows;
}

// Per-event attendance of the club's latest non-cancelled events that have any marks, and their
// average rate.
Json get_attendance_statistics(AppDb& app, const Args& args) {
  std::string club_id = args.str("clubId");
  // The LEFT JOIN with HAVING COUNT(a.id) > 0 drops events without a single mark, so they neither
  // appear nor pull the average down.
  Stmt stmt = app.db().prepare(
      "SELECT e.id, e.title, e.start_date,\n"
      "COUNT(a.id) as total,\n"
      "SUM(CASE WHEN a.present = 1 THEN 1 ELSE 0 END) as present\n"
      "FROM events e\n"
      "LEFT JOIN attendance a ON e.id = a.event_id\n"
      "WHERE e.club_id = ?1 AND e.cancelled = 0\n"
      "GROUP BY e.id\n"
      "HAVING COUNT(a.id) > 0\n"
      "ORDER BY e.start_date DESC\n"
      "LIMIT ?2");
  stmt.bind(1, club_id);
  stmt.bind(2, int64_t{kStatisticsEvents});

  Json by_event = Json::array();
  // Sum of present divided by total per event. Two events with 8 of 10 and 1 of 4 present give
  // (0.8 + 0.25) / 2 × 100 = 52.5, not the pooled 9 of 14.
  double rate_sum = 0.0;
  // Columns 3 and 4 are the total and present counts computed by the query.
  while (stmt.step()) {
    int64_t total = stmt.int64(3);
    int64_t present = stmt.int64(4);
    Json rec = Json::object();
    rec["event_id"] = stmt.text(0);
    rec["event_title"] = stmt.text(1);
    rec["event_date"] = stmt.text(2);
    rec["total_members"] = total;
    rec["present_count"] = present;
    by_event.push_back(std::move(rec));
    // The HAVING clause already keeps total above zero; the check keeps the division from ever
    // dividing by zero.
    if (total > 0) rate_sum += static_cast<double>(present) / static_cast<double>(total);
  }
  // The unweighted mean of the per-event rates, in percent.
  double avg = by_event.empty() ? 0.0 : rate_sum / static_cast<double>(by_event.size()) * 100.0;

  Json rec = Json::object();
  rec["total_events"] = by_event.size();
  rec["avg_attendance"] = avg;
  rec["by_event"] = std::move(by_event);
  return rec;
}

// Next coming events of a club that are not cancelled, soonest first, five unless limit is given.
JsonText get_upcoming_events(AppDb& app, const Args& args) {
  std::string club_id = args.str("clubId");
  int64_t limit = args.opt_i64("limit").value_or(kDefaultUpcomingLimit);
  // The same text comparison as the start page's count of coming events, so both agree.
  return app.db().records_json(
      "SELECT id, title, start_date, event_type, location FROM events\n"
      "WHERE club_id = ?1 AND start_date >= datetime('now') AND cancelled = 0\n"
      "ORDER BY start_date ASC LIMIT ?2",
      kUpcomingFields, {club_id, limit});
}

}  // namespace

// Maps each command name and its German description to its handler. The static array outlives
// every call, so the returned span stays valid.
std::span<const Command> event_commands() {
  static const Command table[] = {
      {"create_event", "Legt einen Termin an", create_event},
      {"list_events", "Listet die Termine eines Vereins in einem Zeitraum", list_events},
      {"get_event", "Liest einen Termin", get_event},
      {"list_repeating_events", "Listet die sich wiederholenden Termine bis zu einem Datum",
       list_repeating_events},
      {"update_event", "Ändert Felder eines Termins", update_event},
      {"cancel_event", "Sagt einen Termin ab", cancel_event},
      {"delete_event", "Löscht einen Termin mit Zusagen und Anwesenheit", delete_event},
      {"respond_to_event", "Speichert die Antwort eines Mitglieds auf einen Termin",
       respond_to_event},
      {"record_attendance", "Erfasst die Anwesenheit bei einem Termin", record_attendance},
      {"get_event_responses", "Listet die Antworten zu einem Termin", get_event_responses},
      {"get_event_attendance", "Listet die Anwesenheit bei einem Termin", get_event_attendance},
      {"get_attendance_statistics", "Anwesenheitsquoten der letzten Termine eines Vereins",
       get_attendance_statistics},
      {"get_upcoming_events", "Die nächsten Termine eines Vereins", get_upcoming_events},
  };
  return table;
}

}  // namespace talmora
