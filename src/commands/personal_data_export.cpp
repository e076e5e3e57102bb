/*
 * Writes every stored datum of one member to a JSON file for a data-protection request.
 * personal_data reads the member row. list runs one query per section with the member id bound as
 * ?1 and turns each row into an object through a builder lambda. RowReader checks each column's
 * storage class and drops any row that does not fit. When erased_at is set, a fixed German list of
 * what is still kept is added. All texts are repaired as UTF-8 before the document is dumped with
 * two-space indentation and written to `path`.
 */
#include "commands/personal_data_export.hpp"

#include <nlohmann/json.hpp>
#include <optional>

#include "core/error.hpp"
#include "core/utf8.hpp"
#include "services/file_io.hpp"

namespace talmora {

namespace {

// The document lists the keys of every object in ascending byte order; nlohmann::json keeps
// objects sorted that way, whatever order the queries deliver.
using Doc = nlohmann::json;

// One column of a list row. A value of an unexpected storage class makes the row unreadable;
// such a row is left out and the others are kept.
struct RowReader {
  // Borrowed statement; a RowReader lives only for one step of that statement.
  const Stmt& st;
  // Starts true; any column of the wrong storage class sets it false for the whole row.
  bool ok = true;

  // TEXT yields the string and NULL yields null only when `nullable`. Any other case, for example
  // an INTEGER in a title column, marks the row unreadable and returns a null placeholder.
  Doc text(int col, bool nullable = false) {
    int type = sqlite3_column_type(st.raw(), col);
    if (type == SQLITE_TEXT) return st.text(col);
    if (type == SQLITE_NULL && nullable) return nullptr;
    ok = false;
    return nullptr;
  }
  // Same rule for integers: a REAL amount such as 12.5, or a NULL where none is allowed, marks the
  // row unreadable.
  Doc integer(int col, bool nullable = false) {
    int type = sqlite3_column_type(st.raw(), col);
    if (type == SQLITE_INTEGER) return st.int64(col);
    if (type == SQLITE_NULL && nullable) return nullptr;
    ok = false;
    return nullptr;
  }
};

// Runs `sql` with `member_id` as ?1 and collects one entry per readable row, in the order the
// query returns them.
template <typename Build>
Doc list(const Db& db, const char* sql, const std::string& member_id, Build build) {
  Stmt st = db.prepare(sql);
  st.bind(1, member_id);
  Doc out = Doc::array();
  while (st.step()) {
    // A fresh reader per row, so one bad row never hides the next.
    RowReader row{st};
    // The builder reads every column before `ok` is looked at, so one failed column anywhere
    // rejects the entry.
    Doc entry = build(row);
    // Unreadable rows are dropped silently; the section still exists, possibly as an empty array.
    if (row.ok) out.push_back(std::move(entry));
  }
  return out;
}

// Position i names the i-th column of the SELECT in personal_data; both lists must keep the same
// order and length.
constexpr const char* kPersonalColumns[] = {
    "id",           "club_id",       "first_name", "last_name",      "email",
    "phone",        "date_of_birth", "gender",     "address_street", "address_zip",
    "address_city", "member_number", "join_date",  "exit_date",      "status",
    "role",         "iban",          "bic",        "notes",          "custom_fields",
    "created_at",   "updated_at"};

Doc personal_data(const Db& db, const std::string& member_id) {
  try {
    Stmt st = db.prepare(
        "SELECT id, club_id, first_name, last_name, email, phone, date_of_birth, gender, "
        "address_street, address_zip, address_city, member_number, join_date, exit_date, status, "
        "role, iban, bic, notes, custom_fields, created_at, updated_at FROM club_members WHERE "
        "id = ?1");
    st.bind(1, member_id);
    // No member with this id: the error is rewrapped below with the prefix "Mitglied nicht
    // gefunden: ".
    if (!st.step()) throw CommandError(kNoRows, ErrorKind::not_found);
    Doc data = Doc::object();
    int col = 0;
    for (const char* name : kPersonalColumns) {
      // Unlike the list rows, no storage-class check is made here: each non-null column is read
      // through st.text, and NULL becomes JSON null.
      data[name] = st.is_null(col) ? Doc(nullptr) : Doc(st.text(col));
      ++col;
    }
    return data;
  } catch (const CommandError& e) {
    throw CommandError(std::string("Mitglied nicht gefunden: ") + e.what());
  }
}

// Arguments memberId and path. The member row is read first, so an unknown member throws before
// any file is written.
Json export_member_data_dsgvo(AppDb& app, const Args& args) {
  std::string member_id = args.str("memberId");
  std::string path = args.str("path");
  Db db = app.db();

  Doc doc = Doc::object();
  doc["personal_data"] = personal_data(db, member_id);
  doc["group_memberships"] = list(
      db,
      "SELECT g.name, gm.joined_at FROM group_memberships gm JOIN groups g ON gm.group_id = g.id "
      "WHERE gm.member_id = ?1",
      member_id, [](RowReader& r) {
        // The export always writes role as null; the query does not read a role.
        return Doc{{"group_name", r.text(0)}, {"joined_at", r.text(1)}, {"role", nullptr}};
      });
  doc["fees"] =
      list(db,
           "SELECT fc.name, mf.amount, mf.period_start, mf.period_end, mf.status, mf.due_date, "
           "mf.paid_date, mf.paid_amount FROM member_fees mf LEFT JOIN fee_categories fc ON "
           "mf.fee_category_id = fc.id WHERE mf.member_id = ?1",
           member_id, [](RowReader& r) {
             // Category may be NULL because of the LEFT JOIN to a missing fee category. paid_date
             // and paid_amount stay null until payment.
             return Doc{{"category", r.text(0, true)},  {"amount", r.integer(1)},
                        {"period_start", r.text(2)},    {"period_end", r.text(3)},
                        {"status", r.text(4)},          {"due_date", r.text(5)},
                        {"paid_date", r.text(6, true)}, {"paid_amount", r.integer(7, true)}};
           });
  // Bank statement entries booked to the member, or paid from or to their account; after an
  // erasure the counterparty's name, IBAN and purpose are gone (null).
  doc["bank_statement_entries"] = list(
      db,
      "SELECT e.booking_date, e.value_date, e.amount, e.charges, e.counterparty_name, "
      "e.counterparty_iban, e.purpose, e.end_to_end_id, e.mandate_id, e.return_code, e.outcome, "
      "s.account_iban FROM bank_statement_entries e JOIN bank_statements s ON s.id = "
      "e.statement_id WHERE e.member_id = ?1 OR (e.counterparty_iban <> '' AND "
      "e.counterparty_iban = (SELECT upper(replace(iban, ' ', '')) FROM club_members WHERE id = "
      "?1) AND e.club_id = (SELECT club_id FROM club_members WHERE id = ?1)) "
      "ORDER BY e.booking_date, e.created_at",
      member_id, [](RowReader& r) {
        // Selects entries booked to the member, or entries in the member's club whose counterparty
        // IBAN equals the member's IBAN uppercased with spaces removed. For example, "de89 3704"
        // matches "DE893704". The `<> ''` test keeps entries with an empty counterparty IBAN from
        // matching. The same ?1 binding serves all three places.
        return Doc{{"booking_date", r.text(0)},
                   {"value_date", r.text(1)},
                   {"amount", r.integer(2)},
                   {"charges", r.integer(3)},
                   {"counterparty_name", r.text(4, true)},
                   {"counterparty_iban", r.text(5, true)},
                   {"purpose", r.text(6, true)},
                   {"end_to_end_id", r.text(7, true)},
                   {"mandate_id", r.text(8, true)},
                   {"return_code", r.text(9, true)},
                   {"outcome", r.text(10)},
                   {"club_account_iban", r.text(11)}};
      });
  doc["event_responses"] = list(
      db,
      "SELECT e.title, e.start_date, er.response, er.responded_at FROM event_responses er JOIN "
      "events e ON er.event_id = e.id WHERE er.member_id = ?1",
      member_id, [](RowReader& r) {
        return Doc{{"event", r.text(0)},
                   {"date", r.text(1)},
                   {"response", r.text(2)},
                   {"responded_at", r.text(3)}};
      });
  doc["attendance"] = list(
      db,
      "SELECT e.title, e.start_date, a.present, a.checked_at FROM attendance a JOIN events e ON "
      "a.event_id = e.id WHERE a.member_id = ?1",
      member_id, [](RowReader& r) {
        // A non-integer makes the row unreadable. Any non-zero integer, for example 2, exports as
        // true, and 0 exports as false.
        Doc present = r.integer(2);
        return Doc{{"event", r.text(0)},
                   {"date", r.text(1)},
                   {"present", present.is_number() && present.get<int64_t>() != 0},
                   {"checked_at", r.text(3)}};
      });
  doc["groups_led"] =
      list(db, "SELECT name, description FROM groups WHERE leader_id = ?1 ORDER BY name", member_id,
           [](RowReader& r) {
             // Description may be absent; the group name may not.
             return Doc{{"group_name", r.text(0)}, {"description", r.text(1, true)}};
           });
  doc["messages_written"] =
      list(db,
           "SELECT title, content, message_type, created_at FROM messages WHERE author_id = ?1 "
           "ORDER BY created_at",
           member_id, [](RowReader& r) {
             // Messages are listed oldest first by created_at.
             return Doc{{"title", r.text(0)},
                        {"content", r.text(1)},
                        {"message_type", r.text(2)},
                        {"created_at", r.text(3)}};
           });
  doc["comments_written"] =
      list(db,
           "SELECT m.title, c.content, c.created_at FROM message_comments c JOIN messages m ON "
           "c.message_id = m.id WHERE c.author_id = ?1 ORDER BY c.created_at",
           member_id, [](RowReader& r) {
             // Each comment carries the title of the message it belongs to.
             return Doc{{"message", r.text(0)}, {"content", r.text(1)}, {"created_at", r.text(2)}};
           });
  doc["poll_votes"] =
      list(db,
           "SELECT p.question, o.label, v.voted_at FROM poll_votes v JOIN poll_options o ON "
           "v.poll_option_id = o.id JOIN polls p ON o.poll_id = p.id WHERE v.member_id = ?1 "
           "ORDER BY v.voted_at, p.question, o.sort_order",
           member_id, [](RowReader& r) {
             // Votes with the same time are ordered by question, then by the option's sort order.
             return Doc{{"question", r.text(0)}, {"option", r.text(1)}, {"voted_at", r.text(2)}};
           });
  doc["messages_read"] =
      list(db,
           "SELECT m.title, r.read_at FROM message_reads r JOIN messages m ON r.message_id = m.id "
           "WHERE r.member_id = ?1 ORDER BY r.read_at",
           member_id, [](RowReader& r) {
             // Read marks, oldest first.
             return Doc{{"message", r.text(0)}, {"read_at", r.text(1)}};
           });
  // After an erasure the export says what the club still keeps about the former member and why.
  if (auto erased_at =
          db.query_opt_text("SELECT erased_at FROM club_members WHERE id = ?1", {member_id})) {
    // The "remaining" texts are fixed German sentences; they are the same for every erased member.
    doc["erasure"] = Doc{
        {"erased_at", *erased_at},
        {"remaining",
         Doc::array({
             "Mitgliedsnummer, Eintritts- und Austrittsdatum, Status und Rolle: Nachweis der "
             "Mitgliedschaft für Beiträge und Buchungen (Aufbewahrungspflicht).",
             "Beitragsposten und Zahlungen (Beträge, Zeiträume, Fälligkeit, Zahldatum und -art): "
             "Buchführung; Notizen und Verwendungszwecke sind gelöscht.",
             "Buchungen aus Kontoauszügen (Datum, Betrag, Referenzen): Buchführung; Name, IBAN "
             "und Verwendungszweck der Gegenseite sind gelöscht.",
             "Buchungen im Kassenbuch, die zu diesen Beiträgen gehören; Buchungstexte und "
             "Belegnamen, die die Person nannten, sind neutralisiert.",
             "Anwesenheiten, Zusagen (ohne Kommentar) und Stimmen in Umfragen: damit Statistiken "
             "und Abstimmungsergebnisse stimmen; sie nennen nur noch „Ehemaliges Mitglied“.",
             "Selbst verfasste Mitteilungen bleiben als Mitteilungen des Vereins, Kommentare nur "
             "als Platzhalter ohne Text; als Verfasser steht „gelöschtes Mitglied“.",
             "Ein gesalzener SHA-256-Wert aus Vorname, Nachname und Geburtsdatum: nur damit ein "
             "späterer Import die Person nicht ungefragt wieder anlegt; er lässt sich nicht in "
             "den Namen zurückrechnen.",
         })}};
  }
  // Kept after an erasure as well: the club must keep a copy of every receipt it issued.
  doc["donation_receipts"] =
      list(db,
           "SELECT number, kind, amount, donation_date, period_year, issue_date, donor_name, "
           "donor_street, donor_zip, donor_city FROM donation_receipts WHERE member_id = ?1 "
           "ORDER BY year, sequence",
           member_id, [](RowReader& r) {
             // Ordered by year, then sequence. Only donation_date and period_year may be NULL.
             return Doc{{"number", r.text(0)},
                        {"kind", r.text(1)},
                        {"amount", r.integer(2)},
                        {"donation_date", r.text(3, true)},
                        {"period_year", r.integer(4, true)},
                        {"issue_date", r.text(5)},
                        {"donor_name", r.text(6)},
                        {"donor_street", r.text(7)},
                        {"donor_zip", r.text(8)},
                        {"donor_city", r.text(9)}};
           });
  // Time of this export, as given by app.timestamp().
  doc["export_date"] = app.timestamp();
  doc["export_type"] = "DSGVO Datenauskunft";

  // Stored texts are not guaranteed to be valid UTF-8; a bad byte must not sink the export.
  repair_json_text(doc);
  // Indented with two spaces; the keys come out sorted by nlohmann::json's ordering.
  std::string text = doc.dump(2);
  // The whole document is built in memory before this single write.
  write_file_bytes(path, text);
  // The success message names the written path.
  return "DSGVO-Datenexport erstellt: " + path;
}

}  // namespace

// Static table, so the returned span stays valid for the program's lifetime; it holds one command.
std::span<const Command> personal_data_export_commands() {
  static const Command table[] = {
      {"export_member_data_dsgvo", "Schreibt alle Daten eines Mitglieds als JSON-Datei",
       export_member_data_dsgvo},
  };
  return table;
}

}  // namespace talmora
