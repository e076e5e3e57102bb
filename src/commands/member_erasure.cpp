#include "commands/member_erasure.hpp"

#include <charconv>
#include <chrono>
#include <cstdio>

#include "commands/member_record.hpp"
#include "core/error.hpp"
#include "core/transaction.hpp"

namespace talmora {

namespace {

constexpr int kDefaultErasureYears = 2;

// Years after the exit date at which a member's data is due for erasure: the club setting
// "erasure_after_years" when it holds a whole number from 0 to 100, else the default.
int erasure_after_years(const Db& db, const std::string& club_id) {
  Stmt st =
      db.prepare("SELECT value FROM settings WHERE club_id = ?1 AND key = 'erasure_after_years'");
  st.bind(1, club_id);
  if (!st.step() || st.is_null(0)) return kDefaultErasureYears;
  std::string text = st.text(0);
  int years = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), years);
  if (ec != std::errc() || end != text.data() + text.size() || years < 0 || years > 100) {
    return kDefaultErasureYears;
  }
  return years;
}

// The date `years` before `today` as YYYY-MM-DD; 29 February falls back to the 28th.
std::string years_before(LocalDate today, int years) {
  using namespace std::chrono;
  year_month_day date = year{today.year - years} / month{today.month} / day{today.day};
  if (!date.ok()) date = date.year() / date.month() / last;
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
  return buf;
}

// Erases one member inside the caller's transaction; returns the name the row now carries.
std::string erase_member(const Db& db, const std::string& id, const std::string& now) {
  Stmt st = db.prepare("SELECT status, member_number FROM club_members WHERE id = ?1");
  st.bind(1, id);
  if (!st.step()) throw CommandError("Mitglied nicht gefunden: " + id);
  if (st.is_null(0) || st.text(0) != "exited") {
    throw CommandError(
        "Personenbezogene Daten können nur bei ausgetretenen Mitgliedern gelöscht werden. "
        "Setzen Sie zuerst den Status auf „Ausgetreten“.");
  }
  // The member number keeps former members apart in lists and on fee items; without one, the
  // start of the identifier does, which says nothing about the person.
  std::string label = !st.is_null(1) && !st.text(1).empty() ? st.text(1) : id.substr(0, 8);

  db.execute(
      "UPDATE club_members SET first_name = ?2, last_name = ?3, email = NULL, phone = NULL, "
      "date_of_birth = NULL, gender = NULL, address_street = NULL, address_zip = NULL, "
      "address_city = NULL, iban = NULL, bic = NULL, sepa_mandate_ref = NULL, "
      "sepa_mandate_date = NULL, notes = NULL, custom_fields = NULL, updated_at = ?4 "
      "WHERE id = ?1",
      {id, std::string(kErasedFirstName), label, now});
  db.execute("DELETE FROM group_memberships WHERE member_id = ?1", {id});
  db.execute("UPDATE groups SET leader_id = NULL WHERE leader_id = ?1", {id});
  // A response's comment is the member's own free text; the response itself counts.
  db.execute("UPDATE event_responses SET comment = NULL WHERE member_id = ?1", {id});
  return std::string(kErasedFirstName) + " " + label;
}

Json anonymize_member(AppDb& app, const Args& args) {
  std::string id = args.str("id");
  std::string now = app.timestamp();
  Db db = app.db();
  std::string name = atomic(db, [&] { return erase_member(db, id, now); });
  return "Personenbezogene Daten gelöscht. Das Mitglied wird jetzt als „" + name +
         "“ geführt; Beiträge, Zahlungen, Buchungen und Anwesenheiten bleiben erhalten.";
}

Json anonymize_members(AppDb& app, const Args& args) {
  std::vector<std::string> ids = args.str_list("ids");
  std::string now = app.timestamp();
  Db db = app.db();
  // All or none: a refused member leaves the others untouched too, so the list the user
  // confirmed is never half done.
  atomic(db, [&] {
    for (const std::string& id : ids) erase_member(db, id, now);
  });
  return "Personenbezogene Daten von " + std::to_string(ids.size()) +
         (ids.size() == 1 ? " Mitglied" : " Mitgliedern") + " gelöscht.";
}

JsonText list_members_due_for_erasure(AppDb& app, const Args& args) {
  std::string club_id = args.str("clubId");
  Db db = app.db();
  std::string cutoff = years_before(app.today_local(), erasure_after_years(db, club_id));
  return db.records_json(
      "SELECT " + std::string(MEMBER_COLUMNS) +
          " FROM club_members WHERE club_id = ?1 AND status = 'exited' AND exit_date IS NOT "
          "NULL AND exit_date <> '' AND exit_date < ?2 AND first_name <> ?3 "
          "ORDER BY exit_date, last_name, first_name",
      kMemberFields, {club_id, cutoff, std::string(kErasedFirstName)});
}

}  // namespace

std::span<const Command> member_erasure_commands() {
  static const Command table[] = {
      {"anonymize_member", "Löscht die personenbezogenen Daten eines ausgetretenen Mitglieds",
       anonymize_member},
      {"anonymize_members", "Löscht die personenbezogenen Daten mehrerer ausgetretener Mitglieder",
       anonymize_members},
      {"list_members_due_for_erasure",
       "Listet ausgetretene Mitglieder, deren Daten gelöscht werden sollten",
       list_members_due_for_erasure},
  };
  return table;
}

}  // namespace talmora
