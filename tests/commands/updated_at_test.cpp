// Every write command moves `updated_at` of each row it changes, and of no other row. The
// fixture holds two of everything; each case names the rows its command must change. After each
// command every row of every table with an `updated_at` column is compared with before: a row
// whose content changed must carry the command's time, a row left as it was its old time.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <map>
#include <set>
#include <string>

#include "test_app.hpp"

namespace talmora::testing {
namespace {

// kOld lies before every time the fixture uses, so any row stamped during a case stands out from
// it.
constexpr const char* kOld = "2001-01-01T00:00:00+00:00";
// The time passed to the second `set_now`, in the form the test expects in `updated_at`.
constexpr const char* kNow = "2026-03-01T10:00:00+00:00";

// `bank_statements` is filled in the fixture but is not listed here, so its rows are neither reset
// nor compared.
const char* const kTables[] = {
    "clubs",  "club_members", "groups",    "fee_categories",   "member_fees",
    "events", "messages",     "documents", "cashbook_entries", "bank_statement_entries"};

// One row of a snapshot, split so content and timestamp can be compared separately.
struct Row {
  std::string content;  // every column but updated_at
  std::string updated_at;
};

class UpdatedAt : public AppTest {
 protected:
  UpdatedAt() {
    // Setup runs at an earlier time than the commands under test.
    set_now("2026-02-01T10:00:00Z");
    club = make_club("Zeitverein");
    // The second club and Carl belong to it; no case may touch them.
    other_club = make_club("Anderer Verein");
    // Anna has left the club (so her data may be erased), Bert is a member.
    anna = make_member(
        club, "Anna", "Adler",
        {{"iban", "DE89370400440532013000"}, {"status", "exited"}, {"exit_date", "2025-12-31"}});
    bert = make_member(club, "Bert", "Berg");
    make_member(other_club, "Carl", "Conrad");
    Db d = db();
    d.execute("INSERT INTO groups (id, club_id, name, leader_id) VALUES ('g1', ?1, 'Jugend', ?2)",
              {club, anna});
    d.execute("INSERT INTO groups (id, club_id, name) VALUES ('g2', ?1, 'Senioren')", {club});
    d.execute(
        "INSERT INTO fee_categories (id, club_id, name, amount) VALUES ('c1', ?1, 'Voll', 1000), "
        "('c2', ?1, 'Ermäßigt', 500)",
        {club});
    // `paid_date` and `paid_amount` are filled only for status 'paid' and left NULL otherwise; a
    // null `notes` pointer stores SQL NULL.
    auto fee = [&](const char* id, const std::string& member, const char* status,
                   const char* notes) {
      d.execute(
          "INSERT INTO member_fees (id, member_id, fee_category_id, amount, period_start, "
          "period_end, due_date, status, notes, paid_date, paid_amount) VALUES (?1, ?2, 'c1', "
          "1000, '2026-01-01', '2026-12-31', '2026-01-15', ?3, ?4, "
          "CASE WHEN ?3 = 'paid' THEN '2026-01-20' END, CASE WHEN ?3 = 'paid' THEN 1000 END)",
          {std::string(id), member, std::string(status), notes ? SqlValue(notes) : SqlValue()});
    };
    // Anna's open fee carries a note, so anonymizing her has something to empty.
    fee("fa", anna, "open", "Notiz zu Anna");
    fee("fb", bert, "open", nullptr);
    // A paid fee for Bert, for the reset case to turn back.
    fee("fb-paid", bert, "paid", nullptr);
    d.execute(
        "INSERT INTO events (id, club_id, title, start_date) VALUES ('e1', ?1, 'Training', "
        "'2026-04-01T18:00'), ('e2', ?1, 'Fest', '2026-05-01T18:00')",
        {club});
    d.execute(
        "INSERT INTO messages (id, club_id, author_id, title, content) VALUES ('m1', ?1, ?2, "
        "'Hallo', 'Text'), ('m2', ?1, ?2, 'Zweite', 'Text')",
        {club, bert});
    // Both documents have an empty `file_path`; d1 is uploaded by Anna, d2 by Bert.
    d.execute(
        "INSERT INTO documents (id, club_id, title, file_path, file_name, file_size, uploaded_by) "
        "VALUES ('d1', ?1, 'Satzung', '', 'satzung.pdf', 1, ?2), ('d2', ?1, 'Protokoll', '', "
        "'protokoll.pdf', 1, ?3)",
        {club, anna, bert});
    d.execute(
        "INSERT INTO cashbook_entries (id, club_id, entry_number, date, description, category, "
        "amount, entry_type, fiscal_year) VALUES ('k1', ?1, 1, '2026-01-10', 'Getränke von Anna "
        "Adler', 'Feste', "
        "2500, 'expense', 2026), ('k2', ?1, 2, '2026-01-11', 'Spende', 'Spenden', 5000, 'income', "
        "2026)",
        {club});
    d.execute(
        "INSERT INTO bank_statements (id, club_id, account_iban, reference, period_from, "
        "period_to, file_name, imported_at, entry_count) VALUES ('bs', ?1, "
        "'DE02120300000000202051', 'A-1', '2026-01-10', '2026-01-10', 'a.xml', ?2, 2)",
        {club, std::string(kOld)});
    // b1 names Anna and links to her as member; b2 does the same for Bert.
    d.execute(
        "INSERT INTO bank_statement_entries (id, club_id, statement_id, entry_key, booking_date, "
        "value_date, amount, counterparty_name, counterparty_iban, purpose, outcome, member_id, "
        "created_at, updated_at) VALUES "
        "('b1', ?1, 'bs', 'k-1', '2026-01-10', '2026-01-10', 1000, 'Anna Adler', "
        "'DE89370400440532013000', 'Beitrag Anna', 'paid', ?2, ?4, ?4), "
        "('b2', ?1, 'bs', 'k-2', '2026-01-10', '2026-01-10', 1000, 'Bert Berg', "
        "'DE02120300000000202051', 'Beitrag Bert', 'paid', ?3, ?4, ?4)",
        {club, anna, bert, std::string(kOld)});
    // Table names cannot be bound as parameters, so the statement is assembled as text. This
    // resets every listed row to kOld, so a move to the command time is visible.
    for (const char* t : kTables)
      d.exec(std::string("UPDATE ") + t + " SET updated_at = '" + kOld + "'");
    // From here on, commands stamp kNow rather than the setup time.
    set_now("2026-03-01T10:00:00Z");
  }

  // "table:id" -> the row, for every row of the tables above.
  std::map<std::string, Row> snapshot() {
    // Keys look like "groups:g2". Content is the "name='value';" pairs in column order, with NULL
    // unquoted, so a NULL and the text 'NULL' differ.
    std::map<std::string, Row> out;
    for (const char* t : kTables) {
      Stmt st = db().prepare(std::string("SELECT * FROM ") + t);
      while (st.step()) {
        Row row;
        std::string id;
        for (int c = 0; c < st.columns(); ++c) {
          std::string name = sqlite3_column_name(st.raw(), c);
          std::string value = st.is_null(c) ? "NULL" : "'" + st.text(c) + "'";
          if (name == "updated_at") {
            // Kept without quotes so it compares directly with kNow.
            row.updated_at = st.text(c);
          } else {
            row.content += name + "=" + value + ";";
          }
          // The key relies on each listed table having an `id` column.
          if (name == "id") id = st.text(c);
        }
        out[std::string(t) + ":" + id] = row;
      }
    }
    return out;
  }

  std::string club, other_club, anna, bert;
};

TEST_F(UpdatedAt, EachWriteMovesTheTimeOfWhatItChangesAndOfNothingElse) {
  struct Case {
    const char* command;
    // `args` and `changed` are lambdas capturing the fixture by reference, evaluated only when
    // their case runs.
    std::function<Json()> args;
    std::function<std::set<std::string>()> changed;
  };
  const Case cases[] = {
      {"update_club",
       [&] {
         return Json{{"id", club}, {"data", {{"phone", "0561 2"}}}};
       },
       [&] { return std::set<std::string>{"clubs:" + club}; }},
      {"update_member",
       [&] {
         return Json{{"id", bert}, {"data", {{"phone", "0561 1"}}}};
       },
       [&] { return std::set<std::string>{"club_members:" + bert}; }},
      {"bulk_update_member_status",
       [&] {
         return Json{{"memberIds", {bert}}, {"status", "inactive"}};
       },
       [&] { return std::set<std::string>{"club_members:" + bert}; }},
      {"bulk_update_members",
       [&] {
         return Json{{"memberIds", {bert}}, {"data", {{"role", "board"}}}};
       },
       [&] { return std::set<std::string>{"club_members:" + bert}; }},
      {"assign_mandate_references",
       [&] {
         // With `dryRun` false the command writes, so Anna's row must change.
         return Json{{"clubId", club},
                     {"memberIds", {anna}},
                     {"signatureDate", "2026-02-01"},
                     {"dryRun", false}};
       },
       [&] { return std::set<std::string>{"club_members:" + anna}; }},
      {"set_member_fee_category",
       [&] {
         return Json{{"memberIds", {bert}}, {"categoryId", "c2"}};
       },
       [&] { return std::set<std::string>{"club_members:" + bert}; }},
      {"update_group",
       [&] {
         return Json{{"id", "g2"}, {"data", {{"name", "Ältere"}}}};
       },
       [&] { return std::set<std::string>{"groups:g2"}; }},
      {"update_event",
       [&] {
         return Json{{"id", "e2"}, {"data", {{"title", "Sommerfest"}}}};
       },
       [&] { return std::set<std::string>{"events:e2"}; }},
      {"cancel_event",
       [&] {
         return Json{{"id", "e1"}, {"reason", "Regen"}};
       },
       [&] { return std::set<std::string>{"events:e1"}; }},
      {"update_fee_category",
       [&] {
         return Json{{"id", "c2"}, {"data", {{"amount", 600}}}};
       },
       [&] { return std::set<std::string>{"fee_categories:c2"}; }},
      {"record_payment",
       [&] {
         // A partial payment of 400 on the 1000 fee fb.
         return Json{{"feeId", "fb"}, {"amount", 400}, {"method", "cash"}};
       },
       [&] { return std::set<std::string>{"member_fees:fb"}; }},
      {"reset_fee_status",
       [&] {
         return Json{{"feeId", "fb-paid"}};
       },
       [&] { return std::set<std::string>{"member_fees:fb-paid"}; }},
      {"update_fee_status",
       [&] {
         return Json{{"feeId", "fb"}, {"status", "waived"}};
       },
       [&] { return std::set<std::string>{"member_fees:fb"}; }},
      {"send_fee_reminder",
       [&] {
         // Only the reminded fee's row may change.
         return Json{{"feeIds", {"fa"}}};
       },
       [&] { return std::set<std::string>{"member_fees:fa"}; }},
      {"waive_open_fees",
       [&] {
         // fa is Anna's only fee, and it is open.
         return Json{{"memberId", anna}};
       },
       [&] { return std::set<std::string>{"member_fees:fa"}; }},
      {"pin_message",
       [&] {
         return Json{{"messageId", "m2"}, {"pinned", true}};
       },
       [&] { return std::set<std::string>{"messages:m2"}; }},
      {"update_cashbook_entry",
       [&] {
         return Json{{"id", "k2"}, {"data", {{"description", "Spende Sommerfest"}}}};
       },
       [&] { return std::set<std::string>{"cashbook_entries:k2"}; }},
      // Erasing a member empties what names them elsewhere: the group they led, their fee's
      // note, the document they uploaded, the booking naming them.
      {"anonymize_members",
       [&] {
         return Json{{"ids", {anna}}};
       },
       [&] {
         return std::set<std::string>{"club_members:" + anna, "groups:g1",
                                      "member_fees:fa",       "documents:d1",
                                      "cashbook_entries:k1",  "bank_statement_entries:b1"};
       }},
  };
  // Cases run in order on the same data: a content change stays for later cases, e.g.
  // `update_fee_status` sees fb after `record_payment`.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    std::map<std::string, Row> before = snapshot();
    call(c.command, c.args());
    std::map<std::string, Row> after = snapshot();
    std::set<std::string> want = c.changed();
    std::set<std::string> changed;
    for (const auto& [key, row] : after) {
      auto was = before.find(key);
      // Rows deleted by a command are in `before` only; this loop, which walks `after`, never
      // looks at them.
      if (was == before.end()) continue;  // a new row: its own creation time
      bool content_changed = was->second.content != row.content;
      bool time_moved = was->second.updated_at != row.updated_at;
      if (content_changed) changed.insert(key);
      // A row's time moves exactly when its content changes.
      EXPECT_EQ(time_moved, content_changed) << key << ": " << row.updated_at;
      if (time_moved) {
        EXPECT_EQ(row.updated_at, kNow) << key;
      }
    }
    // The set of changed rows must equal the case's list exactly; a missing row and an extra row
    // both fail.
    EXPECT_EQ(changed, want);
    // The next case starts from a fresh time for every row.
    for (const char* t : kTables) {
      // Only the times are reset; content changes from this case stay for the cases that follow.
      db().exec(std::string("UPDATE ") + t + " SET updated_at = '" + kOld + "'");
    }
  }
}

}  // namespace
}  // namespace talmora::testing
