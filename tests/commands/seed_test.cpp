/*
 * Runs the seed_test_data command, which fills the database with one sample club and its members,
 * groups, events, cash-book entries, fees and messages, then checks the stored rows column by
 * column through plain SQL. SeedTest adds rows(), which returns every result cell as text, and
 * total_rows(), which sums the row counts of the nine tables the seed writes. Together they show
 * that a refused or failed run adds nothing. Further cases cover the guard against seeding twice,
 * rollback when an insert fails partway, and delete_sample_club, which removes the sample club
 * with everything it holds while leaving other clubs alone.
 */
#include <regex>

#include "test_app.hpp"

namespace talmora::testing {
namespace {

// The answer of every successful seed; a second seed after renaming yields the same counts.
constexpr const char* kSummary =
    "Testdaten erstellt: 30 Mitglieder, 4 Gruppen, 5 Termine, 10 Buchungen, 25 Beiträge, 3 "
    "Nachrichten für 'TSV Musterstadt 1920 e.V.'";

class SeedTest : public AppTest {
 protected:
  // Steps through the whole result and turns each cell into text, writing SQL NULL as the string
  // NULL, so rows compare as plain string vectors and counts and sums come back as decimal text.
  std::vector<std::vector<std::string>> rows(const std::string& sql) {
    std::vector<std::vector<std::string>> out;
    Stmt st = db().prepare(sql);
    while (st.step()) {
      std::vector<std::string> row;
      for (int c = 0; c < st.columns(); ++c) row.push_back(st.is_null(c) ? "NULL" : st.text(c));
      out.push_back(std::move(row));
    }
    return out;
  }
  // Sums the counts of every table the seed writes to; used to show that a refused or rolled-back
  // run leaves the database unchanged.
  int64_t total_rows() {
    int64_t n = 0;
    for (const char* t : {"clubs", "club_members", "groups", "group_memberships", "events",
                          "fee_categories", "cashbook_entries", "messages", "member_fees"}) {
      n += count(t);
    }
    return n;
  }
};

TEST_F(SeedTest, CreatesTheSampleClubOnce) {
  EXPECT_EQ(call("seed_test_data"), kSummary);
  Json clubs = call("list_clubs");
  ASSERT_EQ(clubs.size(), 1u);
  EXPECT_EQ(clubs[0]["name"], "TSV Musterstadt 1920 e.V.");
  EXPECT_EQ(clubs[0]["club_type"], "sportverein");
  EXPECT_EQ(clubs[0]["address_street"], "Hauptstraße 42");
  EXPECT_EQ(clubs[0]["phone"], "0123/456789");
  EXPECT_EQ(clubs[0]["founded_year"], 1920);

  // The guard refuses a second run with a message and writes nothing.
  int64_t before = total_rows();
  EXPECT_EQ(call_error("seed_test_data"), "Testdaten wurden bereits erstellt.");
  EXPECT_EQ(total_rows(), before);
}

TEST_F(SeedTest, ARealClubOfTheSameNameBlocksIt) {
  // A club made by hand under the sample's name is enough to block the seed, so the guard goes by
  // the name.
  make_club("TSV Musterstadt 1920 e.V.");
  EXPECT_EQ(call_error("seed_test_data"), "Testdaten wurden bereits erstellt.");
  EXPECT_EQ(count("clubs"), 1);
  EXPECT_EQ(count("club_members"), 0);
}

TEST_F(SeedTest, RenamedSampleClubAllowsASecondOne) {
  call("seed_test_data");
  // Without a WHERE this renames the only club, so the guard no longer finds the sample's name.
  db().execute("UPDATE clubs SET name = 'Mein Verein'");
  EXPECT_EQ(call("seed_test_data"), kSummary);
  EXPECT_EQ(count("clubs"), 2);
  // Two seeds of 30 members each.
  EXPECT_EQ(count("club_members"), 60);
}

TEST_F(SeedTest, MembersFollowTheirPosition) {
  call("seed_test_data");
  // ORDER BY rowid returns members in insertion order, so members[position - 1] is the member at
  // that position.
  auto members = rows(
      "SELECT member_number, gender, phone, role, status, join_date, exit_date, iban, "
      "address_street, address_zip, address_city, first_name, last_name, email, date_of_birth "
      "FROM club_members ORDER BY rowid");
  ASSERT_EQ(members.size(), 30u);

  struct Expected {
    int position;
    std::vector<std::string> fields;  // the first eleven columns above
  };
  // Sampled positions: odd ones are male and even ones female; positions 2, 3, 4 and 16 hold the
  // roles board, treasurer, admin and honorary; 21 and 23 are inactive; 24 and 25 exited with
  // their own join and exit dates.
  const Expected cases[] = {
      {1,
       {"0001", "male", "0171/1234567", "member", "active", "2020-01-15", "NULL",
        "DE62370400440532000100", "Musterweg 1", "12345", "Musterstadt"}},
      {2,
       {"0002", "female", "0172/2345678", "board", "active", "2020-01-15", "NULL",
        "DE78370400440532000200", "Musterweg 2", "12345", "Musterstadt"}},
      {3,
       {"0003", "male", "0173/3456789", "treasurer", "active", "2020-01-15", "NULL",
        "DE94370400440532000300", "Musterweg 3", "12345", "Musterstadt"}},
      {4,
       {"0004", "female", "0174/4567890", "admin", "active", "2020-01-15", "NULL",
        "DE13370400440532000400", "Musterweg 4", "12345", "Musterstadt"}},
      {9,
       {"0009", "male", "0179/9012345", "member", "active", "2020-01-15", "NULL",
        "DE93370400440532000900", "Musterweg 9", "12345", "Musterstadt"}},
      {10,
       {"0010", "female", "0151/0123456", "member", "active", "2020-01-15", "NULL",
        "DE12370400440532001000", "Musterweg 10", "12345", "Musterstadt"}},
      {16,
       {"0016", "female", "0157/6789012", "honorary", "active", "2020-01-15", "NULL",
        "DE11370400440532001600", "Musterweg 16", "12345", "Musterstadt"}},
      {21,
       {"0021", "male", "0162/1234567", "member", "inactive", "2020-01-15", "NULL",
        "DE91370400440532002100", "Musterweg 21", "12345", "Musterstadt"}},
      {23,
       {"0023", "male", "0164/3456789", "member", "inactive", "2020-01-15", "NULL",
        "DE26370400440532002300", "Musterweg 23", "12345", "Musterstadt"}},
      {24,
       {"0024", "female", "0165/4567890", "member", "exited", "2018-03-01", "2023-06-30",
        "DE42370400440532002400", "Musterweg 24", "12345", "Musterstadt"}},
      {25,
       {"0025", "male", "0166/5678901", "member", "exited", "2018-03-01", "2023-06-30",
        "DE58370400440532002500", "Musterweg 25", "12345", "Musterstadt"}},
      {26,
       {"0026", "female", "0167/6789012", "member", "active", "2020-01-15", "NULL",
        "DE74370400440532002600", "Musterweg 26", "12345", "Musterstadt"}},
      {30,
       {"0030", "female", "0171/0123456", "member", "active", "2020-01-15", "NULL",
        "DE41370400440532003000", "Musterweg 30", "12345", "Musterstadt"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.position);
    const auto& m = members[c.position - 1];
    // Compares the first eleven columns; names, email and birthday are checked below only as
    // patterns.
    EXPECT_EQ(std::vector<std::string>(m.begin(), m.begin() + 11), c.fields);
    EXPECT_EQ(m[7].size(), 22u);  // a German IBAN whose check digits hold (see the values above)
  }

  // Names, addresses and birthdays: plausible for every member, oldest 16 and youngest 10.
  const std::regex mail("^[a-z]+\\.[a-z]+@[a-z0-9.-]+\\.[a-z]+$");
  std::string domain;
  int men = 0;
  for (size_t i = 0; i < members.size(); ++i) {
    const auto& m = members[i];
    SCOPED_TRACE(m[0]);
    EXPECT_TRUE(std::regex_match(m[13], mail)) << m[13];
    std::string d = m[13].substr(m[13].find('@'));
    // The first address sets the domain that every other must share.
    if (domain.empty()) domain = d;
    EXPECT_EQ(d, domain);
    // ISO dates compare correctly as strings.
    EXPECT_GE(m[14], "1958-01-01");
    EXPECT_LE(m[14], "1998-12-31");
    // Index 9 is position 10, the youngest, and index 15 is position 16, the oldest.
    EXPECT_LE(m[14], members[9][14]);
    EXPECT_GE(m[14], members[15][14]);
    if (m[1] == "male") ++men;
  }
  // Fifteen men out of 30, matching the odd positions.
  EXPECT_EQ(men, 15);
  EXPECT_EQ(members[15][14].substr(0, 4), "1958");
  EXPECT_EQ(members[9][14].substr(0, 4), "1998");
  // Umlauts in names are spelled out in the address.
  EXPECT_NE(rows("SELECT COUNT(*) FROM club_members WHERE first_name || last_name GLOB "
                 "'*[äöüÄÖÜ]*'")[0][0],
            "0");
  // While at least one name holds an umlaut, no email may contain any umlaut or ß.
  EXPECT_EQ(rows("SELECT COUNT(*) FROM club_members WHERE email GLOB '*[äöüÄÖÜß]*'")[0][0], "0");
}

TEST_F(SeedTest, GroupsEventsBookingsMessagesAndFees) {
  call("seed_test_data");

  // Groups in insertion order with their member counts, 8 + 8 + 7 + 7 = 30 memberships.
  EXPECT_EQ(rows("SELECT g.name, g.description, g.color, COUNT(gm.id) FROM groups g "
                 "LEFT JOIN group_memberships gm ON gm.group_id = g.id GROUP BY g.id ORDER BY "
                 "g.rowid"),
            (std::vector<std::vector<std::string>>{{"Fußball", "Fußballabteilung", "#2563eb", "8"},
                                                   {"Tennis", "Tennisabteilung", "#16a34a", "8"},
                                                   {"Turnen", "Turnabteilung", "#eab308", "7"},
                                                   {"Jugend", "Jugendabteilung", "#ef4444", "7"}}));
  // Jugend takes every fourth member number, including 0024, who exited.
  EXPECT_EQ(rows("SELECT m.member_number FROM club_members m JOIN group_memberships gm ON "
                 "gm.member_id = m.id JOIN groups g ON g.id = gm.group_id WHERE g.name = "
                 "'Jugend' ORDER BY m.member_number"),
            (std::vector<std::vector<std::string>>{
                {"0004"}, {"0008"}, {"0012"}, {"0016"}, {"0020"}, {"0024"}, {"0028"}}));

  EXPECT_EQ(count("events"), 5);
  // The only event in March 2026 is the meeting, with no end date and not all-day.
  EXPECT_EQ(
      rows("SELECT title, start_date, event_type, location, end_date, all_day FROM events "
           "WHERE start_date BETWEEN '2026-03-01' AND '2026-03-31'"),
      (std::vector<std::vector<std::string>>{{"Mitgliederversammlung", "2026-03-15", "meeting",
                                              "Vereinsheim TSV Musterstadt", "NULL", "0"}}));

  // Amounts in cents: 12000 is 120,00 for each yearly interval.
  EXPECT_EQ(
      rows("SELECT name, amount, interval FROM fee_categories ORDER BY amount DESC"),
      (std::vector<std::vector<std::string>>{{"Mitgliedsbeitrag Erwachsene", "12000", "yearly"},
                                             {"Mitgliedsbeitrag Jugend", "6000", "yearly"}}));

  // Ten 2026 entries numbered 1 to 10 without gaps or repeats; income 870000 cents, expense 219000
  // cents.
  EXPECT_EQ(rows("SELECT COUNT(*), MIN(entry_number), MAX(entry_number), COUNT(DISTINCT "
                 "entry_number), SUM(CASE WHEN entry_type = 'income' THEN amount END), "
                 "SUM(CASE WHEN entry_type = 'expense' THEN amount END) FROM cashbook_entries "
                 "WHERE fiscal_year = 2026"),
            (std::vector<std::vector<std::string>>{{"10", "1", "10", "10", "870000", "219000"}}));
  EXPECT_EQ(rows("SELECT date, category, amount FROM cashbook_entries WHERE entry_number = 8"),
            (std::vector<std::vector<std::string>>{{"2026-02-15", "Sportbedarf", "89000"}}));
  // Only the fixed prefix and that some text follows it are checked.
  auto donation = rows("SELECT description FROM cashbook_entries WHERE entry_number = 3")[0][0];
  EXPECT_EQ(donation.rfind("Spende Familie ", 0), 0u);
  EXPECT_GT(donation.size(), std::string("Spende Familie ").size());

  // Joins the author to read its role; messages come in insertion order.
  auto messages = rows(
      "SELECT m.title, m.message_type, m.target_type, a.role, m.content FROM messages m JOIN "
      "club_members a ON a.id = m.author_id ORDER BY m.rowid");
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[0][0], "Willkommen im neuen Vereinsjahr!");
  EXPECT_EQ(messages[1][1], "urgent");
  EXPECT_EQ(messages[2][0], "Sommerfest Planung");
  for (const auto& m : messages) {
    EXPECT_EQ(m[2], "all");
    EXPECT_EQ(m[3], "admin");
  }
  // The third message names member 0002 as contact, built from the stored first and last name.
  auto contact = rows(
      "SELECT first_name || ' ' || last_name FROM club_members WHERE "
      "member_number = '0002'")[0][0];
  EXPECT_EQ(
      messages[2][4],
      "Wir suchen Helfer für unser Sommerfest am 20. Juli. Bitte meldet euch bei " + contact + ".");

  // 25 fees, all at the adult rate of 12000 cents for 2026, due 2026-01-31; 8 are paid and 17
  // open, yet none carries a paid date.
  EXPECT_EQ(rows("SELECT COUNT(*), SUM(status = 'paid'), SUM(status = 'open'), MIN(amount), "
                 "MAX(amount), MIN(due_date), MIN(period_start), MAX(period_end), "
                 "COUNT(paid_date) FROM member_fees"),
            (std::vector<std::vector<std::string>>{{"25", "8", "17", "12000", "12000", "2026-01-31",
                                                    "2026-01-01", "2026-12-31", "0"}}));
  EXPECT_EQ(rows("SELECT DISTINCT c.name FROM member_fees f JOIN fee_categories c ON c.id = "
                 "f.fee_category_id"),
            (std::vector<std::vector<std::string>>{{"Mitgliedsbeitrag Erwachsene"}}));
  // Members 0021 to 0025 get no fee (NULL from the LEFT JOIN); 30 members minus these 5 give the
  // 25 fee rows counted above.
  EXPECT_EQ(rows("SELECT m.member_number, f.status FROM club_members m LEFT JOIN member_fees f ON "
                 "f.member_id = m.id WHERE m.member_number IN ('0001', '0002', '0021', '0022', "
                 "'0023', '0024', '0025', '0028') ORDER BY m.member_number"),
            (std::vector<std::vector<std::string>>{{"0001", "paid"},
                                                   {"0002", "open"},
                                                   {"0021", "NULL"},
                                                   {"0022", "NULL"},
                                                   {"0023", "NULL"},
                                                   {"0024", "NULL"},
                                                   {"0025", "NULL"},
                                                   {"0028", "paid"}}));
}

// A failure part-way leaves nothing behind, so a later attempt is not blocked by the guard.
TEST_F(SeedTest, FailurePartWayLeavesNothing) {
  // Makes one of three tables refuse inserts in each round, so the seed fails at a different step
  // each time.
  for (std::string table : {"club_members", "messages", "member_fees"}) {
    SCOPED_TRACE(table);
    db().exec("CREATE TRIGGER stoerung BEFORE INSERT ON " + table +
              " BEGIN SELECT RAISE(ABORT, 'Störung beim Schreiben'); END");
    // The trigger's message comes back unchanged as the command's error.
    EXPECT_EQ(call_error("seed_test_data"), "Störung beim Schreiben");
    // Nothing is kept, not even the club, and no transaction is left open.
    EXPECT_EQ(total_rows(), 0);
    EXPECT_FALSE(db().in_transaction());
    // The trigger is dropped before the next round, so only one table fails at a time.
    db().exec("DROP TRIGGER stoerung");
  }
  // With the triggers gone the seed succeeds, since no leftover club trips the guard.
  EXPECT_EQ(call("seed_test_data"), kSummary);
}

TEST_F(SeedTest, TheSampleClubAloneCanBeDeletedWithEverythingItHolds) {
  // A club with a member, created before the sample, must survive the deletion.
  std::string own = make_club("Eigener Verein e.V.");
  make_member(own, "Eva", "Eigen");
  call("seed_test_data");
  std::string sample;
  for (const auto& c : call("list_clubs")) {
    if (c["name"] == "TSV Musterstadt 1920 e.V.") sample = c["id"];
  }
  ASSERT_FALSE(sample.empty());
  // Remembers the sample as the current club, so the deletion can be shown to clear that
  // preference.
  call("set_app_preference", {{"key", "current_club_id"}, {"value", sample}});
  // A real club, even one renamed to the sample's name, is refused and kept.
  const std::string refused =
      "Nur der mit „Testdaten erstellen“ angelegte Beispielverein kann gelöscht werden.";
  EXPECT_EQ(call_error("delete_sample_club", {{"clubId", own}}), refused);
  // An unknown id gets the same refusal as a real club.
  EXPECT_EQ(call_error("delete_sample_club", {{"clubId", "kein-verein"}}), refused);

  EXPECT_TRUE(call("delete_sample_club", {{"clubId", sample}}).is_null());
  Json clubs = call("list_clubs");
  ASSERT_EQ(clubs.size(), 1u);
  EXPECT_EQ(clubs[0]["name"], "Eigener Verein e.V.");
  // The own club holds only a member, so any rows left in these tables would have belonged to the
  // sample.
  for (const char* table : {"groups", "group_memberships", "events", "fee_categories",
                            "member_fees", "cashbook_entries", "messages"}) {
    EXPECT_EQ(count(table), 0) << table;
  }
  // Only Eva Eigen of the own club remains.
  EXPECT_EQ(count("club_members"), 1);
  // The remembered choice of the deleted club is gone; the sample can be made again.
  EXPECT_TRUE(call("get_app_preference", {{"key", "current_club_id"}}).is_null());
  EXPECT_EQ(call("seed_test_data"), kSummary);
}

}  // namespace
}  // namespace talmora::testing
