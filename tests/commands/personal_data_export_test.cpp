// Personal-data export of one member as a JSON document.
#include <fstream>

#include "test_app.hpp"

namespace talmora::testing {
namespace {

namespace fs = std::filesystem;

// Keys of an object in the order the file lists them.
std::vector<std::string> keys_in_file_order(const Json& object) {
  // Collects the keys in the order object.items() yields them. The expectations list them
  // alphabetically, and PrettyPrintedWithTwoSpaces checks the order in the raw text separately.
  std::vector<std::string> keys;
  for (auto& [k, v] : object.items()) keys.push_back(k);
  return keys;
}

// Each test starts with a fixed clock, one club and one member in it. Linked rows are added per
// test through sql().
class PersonalDataExport : public AppTest {
 protected:
  PersonalDataExport() {
    // The fixed instant comes back in the document as "2026-03-01T10:00:00+00:00", both in
    // export_date and in the member's created_at.
    set_now("2026-03-01T10:00:00Z");
    club = make_club();
    // custom_fields is given as JSON text with a non-ASCII key; the export hands it back as that
    // same string (see the check on p["custom_fields"]).
    member = make_member(club, "Anna", "Alt",
                         {{"member_number", "7"},
                          {"email", "anna@example.org"},
                          {"custom_fields", "{\"Größe\":\"M\"}"}});
  }

  std::string export_to(const fs::path& path) {
    // Passes the member and the target path as command arguments and returns the command's reply,
    // which on success is a message naming the path.
    return call("export_member_data_dsgvo", {{"memberId", member}, {"path", path.string()}});
  }
  // The written document, keys in file order.
  Json exported() {
    // Writes into the per-test directory and checks the success message names exactly that path
    // before reading the file back.
    fs::path p = dir.path() / "auskunft.json";
    EXPECT_EQ(export_to(p), "DSGVO-Datenexport erstellt: " + p.string());
    // The document is taken from the file's bytes, not from the reply, so what is checked is what
    // was written to disk.
    return Json::parse(read_bytes(p));
  }
  // Runs raw SQL with positional ?1, ?2 parameters, so rows the commands would never create can be
  // set up directly.
  void sql(const std::string& statement, std::initializer_list<SqlValue> params = {}) {
    db().execute(statement, params);
  }

  std::string club, member;
};

// A member with nothing linked still gets every list key, each as an empty array rather than left
// out.
TEST_F(PersonalDataExport, MemberWithoutLinkedRows) {
  Json doc = exported();
  EXPECT_EQ(keys_in_file_order(doc),
            (std::vector<std::string>{
                "attendance", "bank_statement_entries", "comments_written", "donation_receipts",
                "event_responses", "export_date", "export_type", "fees", "group_memberships",
                "groups_led", "messages_read", "messages_written", "personal_data", "poll_votes"}));
  // Ten list keys are checked as empty; donation_receipts is among the keys but its value is not
  // checked here.
  for (const char* list :
       {"attendance", "bank_statement_entries", "comments_written", "event_responses", "fees",
        "group_memberships", "groups_led", "messages_read", "messages_written", "poll_votes"}) {
    // Streaming the key name makes a failure show which list was not empty.
    EXPECT_EQ(doc[list], Json::array()) << list;
  }
  EXPECT_EQ(doc["export_date"], "2026-03-01T10:00:00+00:00");
  EXPECT_EQ(doc["export_type"], "DSGVO Datenauskunft");

  const Json& p = doc["personal_data"];
  // All 22 columns of the member row appear, including those never set, which come out as null.
  EXPECT_EQ(keys_in_file_order(p),
            (std::vector<std::string>{
                "address_city", "address_street", "address_zip",   "bic",   "club_id",
                "created_at",   "custom_fields",  "date_of_birth", "email", "exit_date",
                "first_name",   "gender",         "iban",          "id",    "join_date",
                "last_name",    "member_number",  "notes",         "phone", "role",
                "status",       "updated_at"}));
  EXPECT_EQ(p["id"], member);
  EXPECT_EQ(p["club_id"], club);
  EXPECT_EQ(p["member_number"], "7");
  EXPECT_EQ(p["email"], "anna@example.org");
  EXPECT_EQ(p["custom_fields"], "{\"Größe\":\"M\"}");  // the stored text, not an object
  // The member never exited, so the column is null rather than an empty string.
  EXPECT_EQ(p["exit_date"], nullptr);
  EXPECT_EQ(p["status"], "active");
  EXPECT_EQ(p["created_at"], "2026-03-01T10:00:00+00:00");
}

// Checks the raw text rather than parsed JSON: two-space indent, one key per line, and empty lists
// written as [] on one line.
TEST_F(PersonalDataExport, PrettyPrintedWithTwoSpaces) {
  fs::path path = dir.path() / "a.json";
  export_to(path);
  std::string text = read_bytes(path);
  EXPECT_TRUE(
      text.starts_with("{\n  \"attendance\": [],\n  \"bank_statement_entries\": [],\n"
                       "  \"comments_written\": [],\n"
                       "  \"donation_receipts\": [],\n"
                       "  \"event_responses\": [],\n"
                       "  \"export_date\": \"2026-03-01T10:00:00+00:00\",\n"))
      << text;
  // A nested object is indented a further two spaces, and an unset address field is written as
  // null.
  EXPECT_NE(text.find("\n  \"personal_data\": {\n    \"address_city\": null,\n"),
            std::string::npos);
}

// Each table also gets a row for a second member (m3, f3, r2, a3); none of them may appear in the
// export.
TEST_F(PersonalDataExport, LinkedRowsOfEveryKind) {
  std::string other = make_member(club, "Bert", "Berg");
  sql("INSERT INTO groups (id, club_id, name) VALUES ('g1', ?1, 'Chor'), ('g2', ?1, 'Vorstand')",
      {club});
  sql("INSERT INTO group_memberships (id, group_id, member_id, joined_at) VALUES "
      "('m1', 'g1', ?1, '2024-01-01 10:00:00'), ('m2', 'g2', ?1, '2025-02-02T09:00:00+00:00'), "
      "('m3', 'g1', ?2, '2024-01-01 10:00:00')",
      {member, other});
  sql("INSERT INTO fee_categories (id, club_id, name, amount) VALUES ('c1', ?1, 'Erwachsene', "
      "6000)",
      {club});
  sql("INSERT INTO member_fees (id, member_id, fee_category_id, amount, period_start, period_end, "
      "status, due_date, paid_date, paid_amount) VALUES "
      "('f1', ?1, 'c1', 6000, '2026-01-01', '2026-12-31', 'open', '2026-03-01', NULL, NULL), "
      "('f2', ?1, 'c1', 6000, '2025-01-01', '2025-12-31', 'paid', '2025-03-01', '2025-03-05', "
      "6000), "
      "('f3', ?2, 'c1', 6000, '2026-01-01', '2026-12-31', 'open', '2026-03-01', NULL, NULL)",
      {member, other});
  sql("INSERT INTO events (id, club_id, title, start_date) VALUES ('e1', ?1, 'Probe', "
      "'2026-03-10T19:00:00'), ('e2', ?1, 'Fest', '2026-06-01')",
      {club});
  sql("INSERT INTO event_responses (id, event_id, member_id, response, responded_at) VALUES "
      "('r1', 'e1', ?1, 'accepted', '2026-03-01 08:00:00'), ('r2', 'e1', ?2, 'declined', "
      "'2026-03-01 08:00:00')",
      {member, other});
  sql("INSERT INTO attendance (id, event_id, member_id, present, checked_at) VALUES "
      "('a1', 'e1', ?1, 1, '2026-03-10 19:05:00'), ('a2', 'e2', ?1, 0, '2026-06-01 10:00:00'), "
      "('a3', 'e2', ?2, 1, '2026-06-01 10:00:00')",
      {member, other});

  Json doc = exported();
  // joined_at is passed through as stored, in both the space-separated and the ISO form.
  // group_name comes from the groups row, and role is null because the inserts leave it unset.
  EXPECT_EQ(doc["group_memberships"].dump(),
            R"([{"group_name":"Chor","joined_at":"2024-01-01 10:00:00","role":null},)"
            R"({"group_name":"Vorstand","joined_at":"2025-02-02T09:00:00+00:00","role":null}])");
  // Foreign keys are replaced by the category name. Unpaid fields of the open fee stay null, and
  // the 2026 fee is expected before the 2025 one.
  EXPECT_EQ(
      doc["fees"].dump(),
      R"([{"amount":6000,"category":"Erwachsene","due_date":"2026-03-01","paid_amount":null,)"
      R"("paid_date":null,"period_end":"2026-12-31","period_start":"2026-01-01","status":"open"},)"
      R"({"amount":6000,"category":"Erwachsene","due_date":"2025-03-01","paid_amount":6000,)"
      R"("paid_date":"2025-03-05","period_end":"2025-12-31","period_start":"2025-01-01",)"
      R"("status":"paid"}])");
  // The response's date is the event's start_date, kept as stored.
  EXPECT_EQ(
      doc["event_responses"].dump(),
      R"([{"date":"2026-03-10T19:00:00","event":"Probe","responded_at":"2026-03-01 08:00:00",)"
      R"("response":"accepted"}])");
  // The stored 1/0 in present becomes JSON true/false; the date-only start_date of e2 is kept as
  // is.
  EXPECT_EQ(doc["attendance"].dump(),
            R"([{"checked_at":"2026-03-10 19:05:00","date":"2026-03-10T19:00:00","event":"Probe",)"
            R"("present":true},{"checked_at":"2026-06-01 10:00:00","date":"2026-06-01",)"
            R"("event":"Fest","present":false}])");
}

// The second member leads g2, wrote n2, commented k2, voted v2 and read n1, so only the first
// member's side of each must show.
TEST_F(PersonalDataExport, WhatTheMemberWroteReadVotedAndLeads) {
  std::string other = make_member(club, "Bert", "Berg");
  sql("INSERT INTO groups (id, club_id, name, description, leader_id) VALUES "
      "('g1', ?1, 'Chor', 'Gemischter Chor', ?2), ('g2', ?1, 'Jugend', NULL, ?3)",
      {club, member, other});
  // The C++ "\n" puts a real newline into the content; the dump below shows it escaped as \n.
  sql("INSERT INTO messages (id, club_id, author_id, title, content, message_type, created_at) "
      "VALUES ('n1', ?1, ?2, 'Probe fällt aus', 'Heute\nkeine Probe', 'urgent', "
      "'2026-02-01 09:00:00'), ('n2', ?1, ?3, 'Sommerfest', 'Wer hilft?', 'announcement', "
      "'2026-02-02 09:00:00')",
      {club, member, other});
  sql("INSERT INTO message_comments (id, message_id, author_id, content, created_at) VALUES "
      "('k1', 'n2', ?1, 'Ich helfe', '2026-02-03 10:00:00'), ('k2', 'n2', ?2, 'Ich auch', "
      "'2026-02-03 11:00:00')",
      {member, other});
  sql("INSERT INTO polls (id, message_id, question) VALUES ('p1', 'n2', 'Welcher Tag?')");
  sql("INSERT INTO poll_options (id, poll_id, label, sort_order) VALUES ('o1', 'p1', 'Samstag', "
      "0), "
      "('o2', 'p1', 'Sonntag', 1)");
  sql("INSERT INTO poll_votes (id, poll_option_id, member_id, voted_at) VALUES "
      "('v1', 'o2', ?1, '2026-02-04 12:00:00'), ('v2', 'o1', ?2, '2026-02-04 12:00:00')",
      {member, other});
  sql("INSERT INTO message_reads (id, message_id, member_id, read_at) VALUES "
      "('r1', 'n2', ?1, '2026-02-02 18:00:00'), ('r2', 'n1', ?2, '2026-02-01 10:00:00')",
      {member, other});

  Json doc = exported();
  // Only the group the member leads appears, with its description.
  EXPECT_EQ(doc["groups_led"].dump(), R"([{"description":"Gemischter Chor","group_name":"Chor"}])");
  EXPECT_EQ(doc["messages_written"].dump(),
            R"([{"content":"Heute\nkeine Probe","created_at":"2026-02-01 09:00:00",)"
            R"("message_type":"urgent","title":"Probe fällt aus"}])");
  // The comment is listed with the title of the message it belongs to, even though another member
  // wrote that message.
  EXPECT_EQ(
      doc["comments_written"].dump(),
      R"([{"content":"Ich helfe","created_at":"2026-02-03 10:00:00","message":"Sommerfest"}])");
  // The vote is resolved through its option to the option label and the poll's question.
  EXPECT_EQ(doc["poll_votes"].dump(),
            R"([{"option":"Sonntag","question":"Welcher Tag?","voted_at":"2026-02-04 12:00:00"}])");
  // Reads by the second member are excluded; the message is named by its title.
  EXPECT_EQ(doc["messages_read"].dump(),
            R"([{"message":"Sommerfest","read_at":"2026-02-02 18:00:00"}])");
}

TEST_F(PersonalDataExport, MissingCategoryAndUnreadableRows) {
  sql("INSERT INTO fee_categories (id, club_id, name, amount) VALUES ('c1', ?1, 'Jugend', 3000)",
      {club});
  // Rows other versions or hand edits may leave behind: a fee whose category is gone, and a fee
  // whose amount is not a number. The first is listed with category null, the second left out.
  sql("PRAGMA foreign_keys = OFF");
  // 'zwölf' is stored as text in the amount column, since it cannot be read as a number.
  sql("INSERT INTO member_fees (id, member_id, fee_category_id, amount, period_start, period_end, "
      "due_date) VALUES ('f1', ?1, 'weg', 1500, '2026-01-01', '2026-12-31', '2026-03-01'), "
      "('f2', ?1, 'c1', 'zwölf', '2026-01-01', '2026-12-31', '2026-03-01'), "
      "('f3', ?1, 'c1', 3000, '2026-01-01', '2026-12-31', '2026-03-01')",
      {member});
  sql("PRAGMA foreign_keys = ON");
  Json fees = exported()["fees"];
  // f1 and f3 remain: f1 with a null category, f3 normally; f2 is dropped.
  ASSERT_EQ(fees.size(), 2u);
  EXPECT_EQ(fees[0]["category"], nullptr);
  EXPECT_EQ(fees[0]["amount"], 1500);
  EXPECT_EQ(fees[1]["category"], "Jugend");
  EXPECT_EQ(fees[1]["amount"], 3000);
}

// Exporting twice to one path overwrites the file, and with the clock moved only export_date
// changes.
TEST_F(PersonalDataExport, SecondExportReplacesTheFileAndDiffersOnlyInTheDate) {
  fs::path path = dir.path() / "a.json";
  export_to(path);
  Json first = Json::parse(read_bytes(path));
  set_now("2026-03-02T11:30:00Z");
  export_to(path);
  Json second = Json::parse(read_bytes(path));
  EXPECT_EQ(second["export_date"], "2026-03-02T11:30:00+00:00");
  // After copying the first date over, the two documents must be equal in full.
  second["export_date"] = first["export_date"];
  EXPECT_EQ(second, first);
}

TEST_F(PersonalDataExport, Failures) {
  fs::path path = dir.path() / "a.json";
  // An unknown id fails with the lookup error appended, and no file is created.
  EXPECT_EQ(call_error("export_member_data_dsgvo", {{"memberId", "unbekannt"}, {"path", path}}),
            "Mitglied nicht gefunden: Query returned no rows");
  EXPECT_FALSE(fs::exists(path));
  // A missing parent folder is reported, not created.
  EXPECT_EQ(call_error("export_member_data_dsgvo",
                       {{"memberId", member}, {"path", (dir.path() / "fehlt" / "a.json")}}),
            "Datei oder Ordner nicht gefunden");
  // A directory as target is refused with the quoted path in the message.
  EXPECT_EQ(call_error("export_member_data_dsgvo", {{"memberId", member}, {"path", dir.path()}}),
            "\"" + dir.path().string() + "\" ist ein Ordner und kann nicht überschrieben werden");
  // Leaving out path fails in argument parsing, with a message naming both the command and the
  // key.
  EXPECT_EQ(call_error("export_member_data_dsgvo", {{"memberId", member}}),
            "invalid args `path` for command `export_member_data_dsgvo`: command "
            "export_member_data_dsgvo missing required key path");
}

}  // namespace
}  // namespace talmora::testing
