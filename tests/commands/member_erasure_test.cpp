// Erasure of former members' personal data: what goes, what stays, and who is due.
#include <map>
#include <set>

#include "test_app.hpp"

namespace talmora::testing {
namespace {

namespace fs = std::filesystem;

class MemberErasure : public AppTest {
 protected:
  MemberErasure() {
    set_now("2026-03-01T10:00:00Z");
    club = make_club();
    anna = make_member(club, "Annabella", "Zwiebelmeier",
                       {{"member_number", "1042"},
                        {"email", "annabella@example.org"},
                        {"phone", "+49 561 123456"},
                        {"date_of_birth", "1980-05-17"},
                        {"gender", "female"},
                        {"address_street", "Lindenweg 7"},
                        {"address_zip", "34117"},
                        {"address_city", "Kassel"},
                        {"iban", "DE89370400440532013000"},
                        {"bic", "COBADEFFXXX"},
                        {"notes", "Allergie gegen Nüsse"},
                        {"custom_fields", "{\"Trikot\":\"M\"}"}});
    bert = make_member(club, "Bert", "Berg");
  }

  void sql(const std::string& statement, std::initializer_list<SqlValue> params = {}) {
    db().execute(statement, params);
  }
  void set_status(const std::string& id, const std::string& status, const std::string& exit) {
    call("update_member", {{"id", id}, {"data", {{"status", status}, {"exit_date", exit}}}});
  }
  // Fees, a payment booked in the cash book, a group led, attendance, a response with a
  // comment, a message with a poll vote and a read mark: everything that names Annabella.
  void give_anna_a_history() {
    sql("INSERT INTO groups (id, club_id, name, leader_id) VALUES ('g1', ?1, 'Chor', ?2)",
        {club, anna});
    sql("INSERT INTO group_memberships (id, group_id, member_id) VALUES ('gm1', 'g1', ?1), "
        "('gm2', 'g1', ?2)",
        {anna, bert});
    sql("INSERT INTO fee_categories (id, club_id, name, amount) VALUES ('c1', ?1, 'Erw.', 6000)",
        {club});
    sql("INSERT INTO member_fees (id, member_id, fee_category_id, amount, period_start, "
        "period_end, status, due_date, paid_date, paid_amount) VALUES "
        "('f1', ?1, 'c1', 6000, '2025-01-01', '2025-12-31', 'paid', '2025-03-01', '2025-03-05', "
        "6000), ('f2', ?1, 'c1', 6000, '2026-01-01', '2026-12-31', 'open', '2026-03-01', NULL, "
        "NULL)",
        {anna});
    sql("INSERT INTO fee_payments (id, member_fee_id, amount, payment_date) VALUES "
        "('p1', 'f1', 6000, '2025-03-05')");
    sql("INSERT INTO cashbook_entries (id, club_id, entry_number, date, description, category, "
        "amount, entry_type, fiscal_year, member_fee_id, created_by) VALUES "
        "('k1', ?1, 1, '2025-03-05', 'Mitgliedsbeitrag 2025', 'Beiträge', 6000, 'income', 2025, "
        "'f1', ?2)",
        {club, anna});
    sql("INSERT INTO events (id, club_id, title, start_date) VALUES ('e1', ?1, 'Probe', "
        "'2026-02-10T19:00:00')",
        {club});
    sql("INSERT INTO attendance (id, event_id, member_id, present) VALUES ('a1', 'e1', ?1, 1), "
        "('a2', 'e1', ?2, 0)",
        {anna, bert});
    sql("INSERT INTO event_responses (id, event_id, member_id, response, comment) VALUES "
        "('r1', 'e1', ?1, 'accepted', 'Annabella bringt Kuchen')",
        {anna});
    sql("INSERT INTO messages (id, club_id, author_id, title, content) VALUES "
        "('n1', ?1, ?2, 'Sommerfest', 'Wer hilft?')",
        {club, bert});
    sql("INSERT INTO polls (id, message_id, question) VALUES ('q1', 'n1', 'Tag?')");
    sql("INSERT INTO poll_options (id, poll_id, label) VALUES ('o1', 'q1', 'Samstag')");
    sql("INSERT INTO poll_votes (id, poll_option_id, member_id) VALUES ('v1', 'o1', ?1)", {anna});
    sql("INSERT INTO message_reads (id, message_id, member_id) VALUES ('mr1', 'n1', ?1)", {anna});
  }

  // Every text cell of every table that contains `needle`, as "table.column".
  std::vector<std::string> cells_containing(const std::string& needle) {
    std::vector<std::string> found;
    Stmt tables = db().prepare("SELECT name FROM sqlite_master WHERE type = 'table'");
    while (tables.step()) {
      std::string table = tables.text(0);
      Stmt rows = db().prepare("SELECT * FROM \"" + table + "\"");
      while (rows.step()) {
        for (int c = 0; c < sqlite3_column_count(rows.raw()); ++c) {
          if (sqlite3_column_type(rows.raw(), c) != SQLITE_TEXT) continue;
          if (rows.text(c).find(needle) != std::string::npos) {
            found.push_back(table + "." + sqlite3_column_name(rows.raw(), c));
          }
        }
      }
    }
    return found;
  }

  // The figures that must not move when a former member is erased.
  Json books() {
    return Json{
        {"fees", call("list_member_fees_detailed", {{"clubId", club}})},
        {"cashbook", call("get_cashbook", {{"clubId", club}, {"year", 2025}})},
        {"finance", call("get_finance_statistics", {{"clubId", club}, {"year", 2025}})},
        {"attendance", call("get_attendance_statistics", {{"clubId", club}})},
        {"votes", call("get_polls_for_message", {{"messageId", "n1"}})},
        {"reads", call("get_message_read_count", {{"messageId", "n1"}})},
    };
  }

  std::string club, anna, bert;
};

TEST_F(MemberErasure, ErasesThePersonAndKeepsTheBooks) {
  give_anna_a_history();
  set_status(anna, "exited", "2025-12-31");
  Json before = books();

  std::string text = call("anonymize_member", {{"id", anna}});
  EXPECT_NE(text.find("„Ehemaliges Mitglied Gelöscht (Nr. 1042)“"), std::string::npos) << text;

  // The books and statistics read the same, except for the name on the fee items.
  Json after = books();
  for (Json& fee : before["fees"]) {
    if (fee["member_id"] == anna) {
      fee["member_name"] = "Ehemaliges Mitglied Gelöscht";
    }
  }
  for (const char* part : {"fees", "cashbook", "finance", "attendance", "votes", "reads"}) {
    EXPECT_EQ(after[part], before[part]) << part;
  }

  for (const char* trace :
       {"Annabella", "Zwiebelmeier", "annabella@example.org", "DE89370400440532013000",
        "COBADEFFXXX", "Lindenweg", "561 123456", "1980-05-17", "Nüsse", "Trikot"}) {
    EXPECT_EQ(cells_containing(trace), std::vector<std::string>{}) << trace;
  }

  Json m = call("get_member", {{"id", anna}});
  EXPECT_EQ(m["first_name"], "Ehemaliges Mitglied");
  // The last name says what happened; the member number stays in its own column.
  EXPECT_EQ(m["last_name"], "Gelöscht");
  EXPECT_EQ(m["member_number"], "1042");
  EXPECT_EQ(m["status"], "exited");
  EXPECT_EQ(m["exit_date"], "2025-12-31");
  EXPECT_EQ(m["join_date"], "2020-01-01");
  for (const char* field :
       {"email", "phone", "date_of_birth", "gender", "address_street", "address_zip",
        "address_city", "iban", "bic", "notes", "custom_fields"}) {
    EXPECT_EQ(m[field], nullptr) << field;
  }
  EXPECT_EQ(call("get_member_groups", {{"memberId", anna}}), Json::array());
  EXPECT_EQ(db().query_int("SELECT COUNT(*) FROM groups WHERE leader_id IS NULL"), 1);
  // The other member's rows are untouched.
  EXPECT_EQ(call("get_member", {{"id", bert}})["first_name"], "Bert");
  EXPECT_EQ(db().query_int("SELECT COUNT(*) FROM group_memberships WHERE member_id = ?1", {bert}),
            1);
  EXPECT_FALSE(db().prepare("PRAGMA foreign_key_check").step());
}

// Every file of the data folder, byte for byte and by name: the database, its write-ahead log,
// the copy kept from before the last restore, receipts and documents.
std::vector<std::string> files_containing(const fs::path& folder, const std::string& needle) {
  std::vector<std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    std::string rel = fs::relative(entry.path(), folder).string();
    if (rel.find(needle) != std::string::npos) found.push_back("name of " + rel);
    if (entry.is_regular_file() && read_bytes(entry.path()).find(needle) != std::string::npos) {
      found.push_back(rel);
    }
  }
  return found;
}

TEST_F(MemberErasure, LeavesNoTraceInAnyFileOfTheDataFolder) {
  give_anna_a_history();
  // What else names Annabella: her own comment and announcement, a donation booked with a
  // receipt named after her, payment notes, a document about her.
  call("create_comment",
       {{"messageId", "n1"}, {"authorId", anna}, {"content", "Annabella bringt Kuchen mit"}});
  std::string own = call("create_message", {{"message",
                                             {{"club_id", club},
                                              {"author_id", anna},
                                              {"title", "Probe fällt aus"},
                                              {"content", "Bitte weitersagen"}}}})["id"];
  fs::path receipt_source = dir.path() / "Spende Zwiebelmeier.pdf";
  write_bytes(receipt_source, "%PDF-1.4 Quittung");
  std::string receipt = call("copy_receipt_file", {{"sourcePath", receipt_source.string()}});
  call("create_cashbook_entry", {{"entry",
                                  {{"club_id", club},
                                   {"date", "2025-06-01"},
                                   {"description", "Spende Annabella Zwiebelmeier"},
                                   {"category", "Spenden"},
                                   {"amount", 5000},
                                   {"entry_type", "income"},
                                   {"receipt_path", receipt},
                                   {"fiscal_year", 2025}}}});
  sql("UPDATE fee_payments SET notes = 'bar von Zwiebelmeier', reference = "
      "'annabella@example.org'");
  sql("UPDATE member_fees SET notes = 'Ratenzahlung mit Annabella vereinbart'");
  fs::path form = dir.path() / "Antrag Zwiebelmeier.pdf";
  write_bytes(form, "%PDF-1.4 Formular");
  call("create_document", {{"doc",
                            {{"club_id", club},
                             {"title", "Aufnahmeantrag Zwiebelmeier"},
                             {"description", "von Annabella unterschrieben"},
                             {"file_name", "Antrag Zwiebelmeier.pdf"},
                             {"file_size", 0}}},
                           {"sourcePath", form.string()}});
  // A restore keeps the data from before it in restore_previous.db, Annabella included.
  fs::path backup = dir.path() / "vorher.db";
  call("create_backup", {{"path", backup.string()}});
  call("restore_backup", {{"backupPath", backup.string()}});
  ASSERT_TRUE(fs::exists(data_dir / "restore_previous.db"));
  ASSERT_FALSE(files_containing(data_dir, "Zwiebelmeier").empty());

  set_status(anna, "exited", "2025-12-31");
  std::string text = call("anonymize_member", {{"id", anna}});
  EXPECT_NE(text.find("Wiederherstellung"), std::string::npos) << text;
  EXPECT_FALSE(fs::exists(data_dir / "restore_previous.db"));
  EXPECT_NE(text.find("1 Dokument(e)"), std::string::npos) << text;

  for (const char* trace : {"Annabella", "annabella", "Zwiebelmeier", "zwiebelmeier",
                            "annabella@example.org", "DE89370400440532013000", "COBADEFFXXX",
                            "Lindenweg", "561 123456", "1980-05-17", "Nüsse", "Trikot"}) {
    EXPECT_EQ(files_containing(data_dir, trace), std::vector<std::string>{}) << trace;
  }
  std::error_code ec;
  EXPECT_EQ(fs::file_size(data_dir / "fennick.db-wal", ec), 0u);

  // Her comment stays in its place without its text; her announcement stays the club's; both
  // show "gelöschtes Mitglied" where a name was.
  Json comments = call("list_comments", {{"messageId", "n1"}});
  ASSERT_EQ(comments.size(), 1u);
  EXPECT_EQ(comments[0]["author_name"], "gelöschtes Mitglied");
  EXPECT_EQ(comments[0]["content"], "(Kommentar eines gelöschten Mitglieds entfernt)");
  EXPECT_EQ(call("get_message", {{"messageId", own}})["content"], "Bitte weitersagen");
  // The booking and its receipt stay, under neutral names; the receipt still opens.
  Json book = call("get_cashbook", {{"clubId", club}, {"year", 2025}});
  bool found = false;
  for (const Json& e : book["entries"]) {
    if (e["amount"] != 5000) continue;
    found = true;
    EXPECT_EQ(e["description"], "Buchung zu einem gelöschten Mitglied");
    std::string path = call("get_receipt_path", {{"entryId", e["id"]}});
    EXPECT_EQ(read_bytes(path), "%PDF-1.4 Quittung");
    EXPECT_EQ(fs::path(path).extension(), ".pdf");
  }
  EXPECT_TRUE(found);
  Json export_doc;
  fs::path out = dir.path() / "auskunft.json";
  call("export_member_data_dsgvo", {{"memberId", anna}, {"path", out.string()}});
  export_doc = Json::parse(read_bytes(out));
  EXPECT_EQ(export_doc["personal_data"]["last_name"], "Gelöscht");
  EXPECT_GE(export_doc["erasure"]["remaining"].size(), 5u);
}

TEST_F(MemberErasure, WithoutMemberNumberTheNameIsThePlaceholderOnly) {
  set_status(bert, "exited", "2025-06-30");
  EXPECT_EQ(
      call("anonymize_member", {{"id", bert}}),
      "Personenbezogene Daten gelöscht. Das Mitglied wird jetzt als „Ehemaliges Mitglied "
      "Gelöscht“ geführt; Beiträge, Zahlungen, Buchungen und Anwesenheiten bleiben erhalten.");
  Json m = call("get_member", {{"id", bert}});
  EXPECT_EQ(m["last_name"], "Gelöscht");
  EXPECT_EQ(m["member_number"], nullptr);
}

TEST_F(MemberErasure, RefusedUnlessExitedAndNothingChanges) {
  give_anna_a_history();
  for (const char* status : {"active", "inactive", "pending"}) {
    set_status(anna, status, "2020-01-01");
    Json before = call("get_member", {{"id", anna}});
    std::string error = call_error("anonymize_member", {{"id", anna}});
    EXPECT_NE(error.find("nur bei ausgetretenen Mitgliedern"), std::string::npos) << error;
    EXPECT_EQ(call("get_member", {{"id", anna}}), before) << status;
  }
  EXPECT_EQ(call_error("anonymize_member", {{"id", "unbekannt"}}),
            "Mitglied nicht gefunden: unbekannt");
  EXPECT_EQ(cells_containing("Zwiebelmeier").size(), 1u);
}

TEST_F(MemberErasure, BulkIsAllOrNothing) {
  std::string carl = make_member(club, "Carl", "Cremer");
  set_status(anna, "exited", "2020-01-01");
  set_status(carl, "exited", "2020-01-01");
  // Bert is still active: the whole list is refused and nobody is erased.
  EXPECT_NE(call_error("anonymize_members", {{"ids", {anna, bert, carl}}}).find("ausgetreten"),
            std::string::npos);
  EXPECT_EQ(call("get_member", {{"id", anna}})["first_name"], "Annabella");
  EXPECT_EQ(call("get_member", {{"id", carl}})["first_name"], "Carl");

  EXPECT_EQ(call("anonymize_members", {{"ids", {anna, carl}}}),
            "Personenbezogene Daten von 2 Mitgliedern gelöscht.");
  EXPECT_EQ(call("get_member", {{"id", carl}})["first_name"], "Ehemaliges Mitglied");
}

TEST_F(MemberErasure, DueAfterTheConfiguredYears) {
  // Today is 2026-03-01; with the default of two years the limit is 2024-03-01.
  struct Case {
    const char* exit_date;
    bool due;
  };
  const Case cases[] = {
      {"2024-02-29", true},   // one day more than two years back
      {"2024-03-01", false},  // exactly two years back
      {"2025-12-31", false},
      {"", true},  // exit date unknown: listed, with a note saying so
  };
  std::map<std::string, bool> expected;
  int n = 0;
  for (const Case& c : cases) {
    std::string id = make_member(club, "Ex", "Mitglied " + std::to_string(n++));
    set_status(id, "exited", c.exit_date);
    expected[id] = c.due;
  }
  // Not exited: never due, however long ago the exit date.
  set_status(bert, "inactive", "2001-01-01");

  auto due_ids = [&] {
    std::set<std::string> ids;
    for (const Json& m : call("list_members_due_for_erasure", {{"clubId", club}})) {
      ids.insert(m["id"].get<std::string>());
    }
    return ids;
  };
  std::set<std::string> want;
  for (auto& [id, due] : expected) {
    if (due) want.insert(id);
  }
  EXPECT_EQ(due_ids(), want);

  // Once erased, a member no longer shows up.
  call("anonymize_members", {{"ids", std::vector<std::string>(want.begin(), want.end())}});
  EXPECT_EQ(due_ids(), std::set<std::string>{});

  // The club's own period: with zero years, every exit before today is due.
  call("set_setting", {{"clubId", club}, {"key", "erasure_after_years"}, {"value", "0"}});
  EXPECT_EQ(due_ids().size(), 2u);  // 2024-03-01 and 2025-12-31
  call("set_setting", {{"clubId", club}, {"key", "erasure_after_years"}, {"value", "zwei"}});
  EXPECT_EQ(due_ids(), std::set<std::string>{});  // unreadable: the default of two years
}

// Which texts count as naming the person: the last name from three letters on (shorter ones occur
// inside ordinary words), phone, e-mail and IBAN from five characters on. A booking naming them
// becomes neutral; one that merely contains two letters of a short name stays.
TEST_F(MemberErasure, ShortTracesAtTheirLimit) {
  struct Case {
    const char* last_name;
    const char* phone;
    const char* booking;
    bool neutral;
  } cases[] = {
      {"Wu", "", "Wurstverkauf", false},            // two letters: not searched
      {"Rau", "", "Rauchmelder", true},             // three letters: searched
      {"Xaver", "1234", "Rechnung 1234", false},    // four digits: not searched
      {"Yilmaz", "12345", "Rechnung 12345", true},  // five: searched
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.booking);
    std::string id = make_member(club, "Zora", c.last_name);
    if (*c.phone) call("update_member", {{"id", id}, {"data", {{"phone", c.phone}}}});
    set_status(id, "exited", "2020-01-01");
    std::string entry = "grenze-" + std::to_string(++n);
    sql("INSERT INTO cashbook_entries (id, club_id, entry_number, date, description, category, "
        "amount, entry_type, fiscal_year) VALUES (?1, ?2, ?3, '2025-03-05', ?4, 'Sonstiges', 100, "
        "'income', 2025)",
        {entry, club, static_cast<int64_t>(100 + n), std::string(c.booking)});
    call("anonymize_members", {{"ids", {id}}});
    EXPECT_EQ(
        db().query_opt_text("SELECT description FROM cashbook_entries WHERE id = ?1", {entry}),
        c.neutral ? "Buchung zu einem gelöschten Mitglied" : c.booking);
  }
}

// The club's period is read from 0 to 100 years; anything else counts as the default of two.
TEST_F(MemberErasure, ConfiguredYearsAtTheirLimits) {
  // Today is 2026-03-01: 100 years back is 1926-03-01.
  std::string older = make_member(club, "Ex", "Mitglied Alt");
  set_status(older, "exited", "1926-02-28");
  std::string exact = make_member(club, "Ex", "Mitglied Genau");
  set_status(exact, "exited", "1926-03-01");
  std::string recent = make_member(club, "Ex", "Mitglied Neu");
  set_status(recent, "exited", "2026-02-28");
  struct Case {
    const char* years;
    std::set<std::string> due;
  };
  const Case cases[] = {
      {"100", {older}},  // the longest period there is
      {"99", {older, exact}},
      {"101", {older, exact}},        // beyond it: two years
      {"0", {older, exact, recent}},  // every exit before today
      {"-1", {older, exact}},         // below it: two years
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.years);
    call("set_setting", {{"clubId", club}, {"key", "erasure_after_years"}, {"value", c.years}});
    std::set<std::string> ids;
    for (const Json& m : call("list_members_due_for_erasure", {{"clubId", club}})) {
      ids.insert(m["id"].get<std::string>());
    }
    EXPECT_EQ(ids, c.due);
  }
}

}  // namespace
}  // namespace talmora::testing
