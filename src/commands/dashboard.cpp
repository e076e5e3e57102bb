/*
 * Computes the start screen's figures for one club by running one COUNT or SUM query per figure,
 * each bound to the club id, and gathers them into one record. A query that throws CommandError
 * yields 0 for that figure only.
 */
#include "commands/dashboard.hpp"

#include "core/error.hpp"

namespace talmora {

namespace {

Json get_dashboard_stats(AppDb& app, const Args& args) {
  std::string club_id = args.str("clubId");
  Db db = app.db();
  // A figure whose query fails counts as 0; the others still run.
  auto count = [&](std::string_view sql) -> int64_t {
    try {
      return db.query_int(sql, {club_id});
    } catch (const CommandError&) {
      return 0;
    }
  };
  Json rec = Json::object();
  rec["total_members"] = count("SELECT COUNT(*) FROM club_members WHERE club_id = ?1");
  rec["active_members"] =
      count("SELECT COUNT(*) FROM club_members WHERE club_id = ?1 AND status = 'active'");
  rec["upcoming_events"] = count(
      "SELECT COUNT(*) FROM events WHERE club_id = ?1 AND start_date >= datetime('now') AND "
      "cancelled = 0");
  rec["unread_messages"] = 0;
  rec["open_fees"] = count(
      "SELECT COUNT(*) FROM member_fees mf JOIN club_members cm ON mf.member_id = cm.id WHERE "
      "cm.club_id = ?1 AND mf.status = 'open'");
  // Adds income amounts and subtracts every other entry type; e.g. income 5000 and expense 1200
  // give 3800, and a club with no entries gives 0 through COALESCE.
  rec["balance"] = count(
      "SELECT COALESCE(SUM(CASE WHEN entry_type = 'income' THEN amount ELSE -amount END), 0) FROM "
      "cashbook_entries WHERE club_id = ?1");
  return rec;
}

}  // namespace

std::span<const Command> dashboard_commands() {
  static const Command table[] = {
      {"get_dashboard_stats", "Kennzahlen der Startseite eines Vereins", get_dashboard_stats},
  };
  return table;
}

}  // namespace talmora
