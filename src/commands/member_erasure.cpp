#include "commands/member_erasure.hpp"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <set>
#include <system_error>
#include <vector>

#include "commands/erased_people.hpp"
#include "commands/member_record.hpp"
#include "commands/member_search_text.hpp"
#include "commands/stored_files.hpp"
#include "core/error.hpp"
#include "core/iban.hpp"
#include "core/progress.hpp"
#include "core/transaction.hpp"
#include "core/utf8.hpp"
#include "platform/files.hpp"
#include "services/spreadsheet/cell_text.hpp"

namespace talmora {

namespace fs = std::filesystem;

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

// A receipt copy to be renamed once the erasure is committed.
struct Rename {
  std::string entry_id;
  std::string from, to;
};

// What the erasure of one or more members leaves to do outside the transaction, and to tell.
struct Erasure {
  std::vector<Rename> renames;
  int64_t documents_named = 0;  // documents whose title or file name named a person
};

constexpr const char* kErasedComment = "(Kommentar eines gelöschten Mitglieds entfernt)";
constexpr const char* kErasedBooking = "Buchung zu einem gelöschten Mitglied";
constexpr const char* kErasedDocument = "Dokument zu einem gelöschten Mitglied";

// The person's texts that a free text must not carry: the full name, the last name (three
// letters or more: shorter ones occur inside ordinary words), e-mail, phone and IBAN.
std::vector<std::string> traces_of(const Stmt& st) {
  std::vector<std::string> out;
  auto col = [&](int c) { return st.is_null(c) ? std::string() : fold_case(st.text(c)); };
  std::string first = col(2), last = col(3);
  if (!first.empty() && !last.empty()) out.push_back(first + " " + last);
  if (last.size() >= 3) out.push_back(last);
  for (int c : {4, 5, 6}) {
    if (col(c).size() >= 5) out.push_back(col(c));
  }
  return out;
}

bool carries(const std::string& text, const std::vector<std::string>& traces) {
  std::string folded = fold_case(text);
  for (const std::string& t : traces) {
    if (folded.find(t) != std::string::npos) return true;
  }
  return false;
}

// "<uuid>_Beleg.pdf" for a receipt copy "<uuid>_Spende Zwiebelmeier.pdf".
std::string neutral_receipt_path(const std::string& path) {
  fs::path p(path);
  std::string ext = p.extension().string();
  return (p.parent_path() / (new_uuid() + "_Beleg" + ext)).string();
}

// Erases one member inside the caller's transaction; returns the name the row now carries.
std::string erase_member(AppDb& app, const Db& db, const std::string& id, const std::string& now,
                         Erasure& work) {
  Stmt st = db.prepare(
      "SELECT status, club_id, first_name, last_name, email, phone, iban, date_of_birth, "
      "member_number FROM club_members WHERE id = ?1");
  st.bind(1, id);
  if (!st.step()) throw CommandError("Mitglied nicht gefunden: " + id);
  if (st.is_null(0) || st.text(0) != "exited") {
    throw CommandError(
        "Personenbezogene Daten können nur bei ausgetretenen Mitgliedern gelöscht werden. "
        "Setzen Sie zuerst den Status auf „Ausgetreten“.");
  }
  std::string club_id = st.text(1);
  std::vector<std::string> traces = traces_of(st);
  bool already_erased = st.opt_text(2) == std::string(kErasedFirstName) &&
                        st.opt_text(3) == std::string(kErasedLastName);
  if (!already_erased) {
    remember_erased_person(db, club_id, st.opt_text(2), st.opt_text(3), st.opt_text(7), now);
  }
  std::optional<std::string> number = st.opt_text(8);
  std::string iban = normalize_iban(st.opt_text(6).value_or(""));

  db.execute(
      "UPDATE club_members SET first_name = ?2, last_name = ?3, email = NULL, phone = NULL, "
      "date_of_birth = NULL, gender = NULL, address_street = NULL, address_zip = NULL, "
      "address_city = NULL, iban = NULL, bic = NULL, sepa_mandate_ref = NULL, "
      "sepa_mandate_date = NULL, notes = NULL, custom_fields = NULL, updated_at = ?4, "
      "erased_at = COALESCE(erased_at, ?4) WHERE id = ?1",
      {id, std::string(kErasedFirstName), std::string(kErasedLastName), now});
  db.execute("DELETE FROM group_memberships WHERE member_id = ?1", {id});
  // Rows of the club that change here carry the time of the erasure, as every other change does.
  db.execute("UPDATE groups SET leader_id = NULL, updated_at = ?2 WHERE leader_id = ?1", {id, now});
  // A response's comment is the member's own free text; the response itself counts.
  db.execute("UPDATE event_responses SET comment = NULL WHERE member_id = ?1", {id});
  // Own comments are personal: their text goes, the comment stays as a placeholder so that the
  // discussion keeps its order. Announcements the person wrote are the club's and stay; both
  // show "gelöschtes Mitglied" as author.
  db.execute("UPDATE message_comments SET content = ?2 WHERE author_id = ?1",
             {id, std::string(kErasedComment)});
  db.execute("UPDATE documents SET uploaded_by = NULL, updated_at = ?2 WHERE uploaded_by = ?1",
             {id, now});
  // Notes and references of the person's own fee items and payments.
  db.execute(
      "UPDATE member_fees SET notes = NULL, updated_at = ?2 WHERE member_id = ?1 AND notes IS NOT "
      "NULL",
      {id, now});
  db.execute(
      "UPDATE fee_payments SET notes = NULL, reference = NULL WHERE member_fee_id IN "
      "(SELECT id FROM member_fees WHERE member_id = ?1)",
      {id});

  // Bank statement entries of the person (booked to them, or from or to their account) keep
  // dates, amounts and references for the books; the counterparty's name, IBAN and the purpose
  // text, which names them, go.
  db.execute(
      "UPDATE bank_statement_entries SET counterparty_name = NULL, counterparty_iban = NULL, "
      "purpose = NULL, updated_at = ?3 WHERE club_id = ?4 AND (member_id = ?1 OR "
      "(?2 <> '' AND counterparty_iban = ?2)) AND (counterparty_name IS NOT NULL OR "
      "counterparty_iban IS NOT NULL OR purpose IS NOT NULL)",
      {id, iban, now, club_id});

  // Bookings: a description that names the person becomes neutral; a receipt copy whose file name
  // names them, or that belongs to a booking of their fees or made by them, is renamed.
  {
    std::vector<std::pair<std::string, std::string>> descriptions;
    Stmt rows = db.prepare(
        "SELECT id, description, receipt_path, (member_fee_id IN (SELECT id FROM member_fees "
        "WHERE member_id = ?2) OR created_by = ?2) FROM cashbook_entries WHERE club_id = ?1");
    rows.bind(1, club_id);
    rows.bind(2, id);
    while (rows.step()) {
      std::string entry = rows.text(0);
      if (carries(rows.text(1), traces)) descriptions.emplace_back(entry, kErasedBooking);
      if (rows.is_null(2)) continue;
      std::string path = rows.text(2);
      auto stored = inside_store(app.data_dir, kReceiptsFolder, path);
      if (!stored) continue;
      std::string name = stored->filename().string();
      bool linked = !rows.is_null(3) && rows.int64(3) != 0;
      if (linked || carries(name.size() > 37 ? name.substr(37) : name, traces)) {
        work.renames.push_back({entry, path, neutral_receipt_path(stored->string())});
      }
    }
    for (const auto& [entry, text] : descriptions) {
      db.execute("UPDATE cashbook_entries SET description = ?2, updated_at = ?3 WHERE id = ?1",
                 {entry, text, now});
    }
  }
  for (const Rename& r : work.renames) {
    db.execute(
        "UPDATE cashbook_entries SET receipt_path = ?2, updated_at = ?4 WHERE id = ?1 AND "
        "receipt_path = ?3",
        {r.entry_id, r.to, r.from, now});
  }
  // Documents stay the club's; a title, display name or description naming the person goes.
  {
    std::vector<std::string> named;
    Stmt rows = db.prepare(
        "SELECT id, title, file_name, COALESCE(description, '') FROM documents "
        "WHERE club_id = ?1");
    rows.bind(1, club_id);
    while (rows.step()) {
      if (carries(rows.text(1), traces) || carries(rows.text(2), traces) ||
          carries(rows.text(3), traces)) {
        named.push_back(rows.text(0));
      }
    }
    for (const std::string& doc : named) {
      db.execute(
          "UPDATE documents SET title = ?2, description = NULL, "
          "file_name = 'Dokument' || CASE WHEN instr(file_name, '.') > 0 THEN "
          "'.' || replace(file_name, rtrim(file_name, replace(file_name, '.', '')), '') ELSE '' "
          "END, updated_at = ?3 WHERE id = ?1",
          {doc, std::string(kErasedDocument), now});
    }
    work.documents_named += static_cast<int64_t>(named.size());
  }
  std::string label = std::string(kErasedFirstName) + " " + std::string(kErasedLastName);
  if (number && !number->empty()) label += " (Nr. " + *number + ")";
  return label;
}

// After the erasure is committed: the receipt copies get their neutral names, the write-ahead log
// is written back and emptied (the erased values stay in it otherwise until later writes happen
// to overwrite them), and the copy of the data from before the last restore goes. Returns what
// the user should know besides.
std::string finish_erasure(AppDb& app, const Db& db, const Erasure& work) {
  std::string notes;
  int failed_renames = 0;
  for (const Rename& r : work.renames) {
    std::error_code ec;
    platform::rename_replacing(r.from, r.to, ec);
    if (ec && fs::exists(r.from)) {
      ++failed_renames;
      db.execute("UPDATE cashbook_entries SET receipt_path = ?2 WHERE id = ?1",
                 {r.entry_id, r.from});
    }
  }
  if (failed_renames > 0) {
    notes += " " + std::to_string(failed_renames) +
             " Belegdatei(en) konnten nicht umbenannt werden und tragen noch den alten Namen.";
  }
  // The placeholders' folded search texts before the log is emptied, so that nothing is
  // written after it (they are filled after every command otherwise).
  fill_member_search_text_after_write(app);
  try {
    // The first column is 1 when another connection kept the checkpoint from completing.
    if (db.query_int("PRAGMA wal_checkpoint(TRUNCATE)") != 0) throw CommandError("busy");
  } catch (const CommandError&) {
    notes +=
        " Das Änderungsprotokoll der Datenbank konnte noch nicht geleert werden; es wird beim "
        "nächsten Schließen geleert.";
  }
  std::error_code ec;
  fs::path previous = app.data_dir / kRestorePreviousFile;
  if (fs::exists(previous, ec)) {
    fs::remove(previous, ec);
    if (ec) {
      notes += " Die Sicherung vor der letzten Wiederherstellung (" +
               std::string(kRestorePreviousFile) +
               ") konnte nicht entfernt werden: " + ec.message();
    } else {
      notes +=
          " Die Sicherung der Daten vor der letzten Wiederherstellung enthielt die Person noch "
          "und wurde entfernt; jene Wiederherstellung lässt sich nicht mehr rückgängig machen.";
    }
  }
  if (work.documents_named > 0) {
    notes += " " + std::to_string(work.documents_named) +
             " Dokument(e) nannten die Person im Titel oder Dateinamen und heißen jetzt „" +
             std::string(kErasedDocument) +
             "“; ihren Inhalt prüft Talmora nicht – bitte sehen Sie sie durch.";
  }
  return notes;
}

Json anonymize_member(AppDb& app, const Args& args) {
  std::string id = args.str("id");
  std::string now = app.timestamp();
  Db db = app.db();
  Erasure work;
  std::string name = atomic(db, [&] { return erase_member(app, db, id, now, work); });
  std::string notes = finish_erasure(app, db, work);
  return "Personenbezogene Daten gelöscht. Das Mitglied wird jetzt als „" + name +
         "“ geführt; Beiträge, Zahlungen, Buchungen und Anwesenheiten bleiben erhalten." + notes;
}

Json anonymize_members(AppDb& app, const Args& args) {
  std::vector<std::string> ids = args.str_list("ids");
  std::string now = app.timestamp();
  Db db = app.db();
  // All or none: a refused member leaves the others untouched too, so the list the user
  // confirmed is never half done. A member named twice is erased once.
  std::vector<std::string> unique;
  std::set<std::string> seen;
  for (const std::string& id : ids) {
    if (seen.insert(id).second) unique.push_back(id);
  }
  Erasure work;
  // Each member is a step; "Abbrechen" rolls the whole erasure back (files are only removed
  // after the commit, by finish_erasure).
  TaskProgress progress(args, "Personenbezogene Daten werden gelöscht", true);
  progress.set_total(static_cast<int64_t>(unique.size()));
  atomic(db, [&] {
    for (const std::string& id : unique) {
      progress.step();
      erase_member(app, db, id, now, work);
    }
  });
  std::string notes = finish_erasure(app, db, work);
  return "Personenbezogene Daten von " + std::to_string(unique.size()) +
         (unique.size() == 1 ? " Mitglied" : " Mitgliedern") + " gelöscht." + notes;
}

// The exit date as YYYY-MM-DD: ISO (a time after the date is ignored) or German (31.12.2019);
// nullopt when it is neither.
std::optional<std::string> exit_date_of(const std::string& stored) {
  std::string text = spreadsheet::trim(stored);
  if (text.size() >= 10) {
    std::string date = text.substr(0, 10);
    int y = 0, m = 0, d = 0;
    if (std::sscanf(date.c_str(), "%4d-%2d-%2d", &y, &m, &d) == 3 && date[4] == '-' &&
        date[7] == '-' && (text.size() == 10 || text[10] == 'T' || text[10] == ' ')) {
      using namespace std::chrono;
      if (year_month_day{year{y} / month{static_cast<unsigned>(m)} / day{static_cast<unsigned>(d)}}
              .ok()) {
        return date;
      }
    }
  }
  return spreadsheet::german_date_to_iso(text);
}

// Former members whose exit lies longer back than the club's period, oldest exit first, and
// every former member whose exit date is missing or cannot be read as a date: those carry an
// `exit_date_note` saying so, because nobody could tell whether they are due.
Json list_members_due_for_erasure(AppDb& app, const Args& args) {
  std::string club_id = args.str("clubId");
  Db db = app.db();
  std::string cutoff = years_before(app.today_local(), erasure_after_years(db, club_id));
  Json rows = db.query_records("SELECT " + std::string(MEMBER_COLUMNS) +
                                   " FROM club_members WHERE club_id = ?1 AND status = 'exited' "
                                   "AND erased_at IS NULL ORDER BY last_name, first_name",
                               kMemberFields, {club_id});
  std::vector<std::pair<std::string, Json>> due;  // by exit date; unreadable ones first
  for (Json& m : rows) {
    std::string stored = m["exit_date"].is_string() ? m["exit_date"].get<std::string>() : "";
    std::optional<std::string> date = exit_date_of(stored);
    if (date && *date >= cutoff) continue;
    if (!date) {
      m["exit_date_note"] = spreadsheet::trim(stored).empty()
                                ? std::string("Austrittsdatum fehlt")
                                : "Austrittsdatum „" + stored + "“ ist kein lesbares Datum";
    } else {
      m["exit_date_note"] = nullptr;
    }
    due.emplace_back(date.value_or(""), std::move(m));
  }
  std::stable_sort(due.begin(), due.end(),
                   [](const auto& x, const auto& y) { return x.first < y.first; });
  Json out = Json::array();
  for (auto& [date, m] : due) out.push_back(std::move(m));
  return out;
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
