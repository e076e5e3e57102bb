// The order of every list the interface shows. The rows are stored in an order that is neither
// the expected one nor that of any index, with ties in the first sort key so that each further
// key decides somewhere: a list whose ORDER BY lost a key, or relied on the order rows happen to
// come back in, shows up here.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "test_app.hpp"

namespace talmora::testing {
namespace {

class ListOrder : public AppTest {
 protected:
  ListOrder() {
    set_now("2026-03-01T10:00:00Z");
    club = make_club("Ordnungsverein");
  }

  // The `field` of each record the command lists, in the order given. The command runs twice:
  // as the database is, and with every index dropped (inside a savepoint taken back after), so
  // that rows come in storage order and only the statement's ORDER BY decides.
  std::vector<std::string> listed(const std::string& command, const Json& args,
                                  const std::string& field = "id") {
    auto run = [&] {
      std::vector<std::string> out;
      for (const Json& r : call(command, args)) out.push_back(r[field].get<std::string>());
      return out;
    };
    std::vector<std::string> with_indexes = run();
    db().exec("SAVEPOINT ohne_index");
    Json names = db().query_records(
        "SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL",
        std::array<std::string_view, 1>{"name"});
    for (const Json& n : names) db().exec("DROP INDEX \"" + n["name"].get<std::string>() + "\"");
    std::vector<std::string> without_indexes = run();
    db().exec("ROLLBACK TO ohne_index");
    db().exec("RELEASE ohne_index");
    EXPECT_FALSE(names.empty());
    EXPECT_EQ(without_indexes, with_indexes) << command << " without indexes";
    return with_indexes;
  }

  std::string member(const std::string& id, const std::string& first, const std::string& last) {
    db().execute(
        "INSERT INTO club_members (id, club_id, first_name, last_name, join_date) "
        "VALUES (?1, ?2, ?3, ?4, '2020-01-01')",
        {id, club, first, last});
    return id;
  }

  std::string club;
};

TEST_F(ListOrder, ListsByNameOrDateWithEveryKey) {
  // Members: last name, then first name. Stored shuffled, a tie in the last name stored with the
  // later first name first.
  member("m-berg-zoe", "Zoe", "Berg");
  member("m-adler-max", "Max", "Adler");
  member("m-cohn-bea", "Bea", "Cohn");
  member("m-berg-anna", "Anna", "Berg");
  member("m-adler-lea", "Lea", "Adler");
  const std::vector<std::string> by_name = {"m-adler-lea", "m-adler-max", "m-berg-anna",
                                            "m-berg-zoe", "m-cohn-bea"};
  EXPECT_EQ(listed("list_members", {{"clubId", club}, {"filters", Json::object()}}), by_name);

  // Exited members due for erasure (exited long ago): the same order.
  db().exec("UPDATE club_members SET status = 'exited', exit_date = '2001-01-01'");
  EXPECT_EQ(listed("list_members_due_for_erasure", {{"clubId", club}}), by_name);
  db().exec("UPDATE club_members SET status = 'active', exit_date = NULL");

  // Groups and fee categories by name.
  for (const char* name : {"Senioren", "Aktive", "Jugend"}) {
    db().execute("INSERT INTO groups (id, club_id, name) VALUES (?1, ?2, ?3)",
                 {std::string("g-") + name, club, name});
    db().execute("INSERT INTO fee_categories (id, club_id, name, amount) VALUES (?1, ?2, ?3, 1)",
                 {std::string("c-") + name, club, name});
  }
  EXPECT_EQ(listed("list_groups", {{"clubId", club}}, "name"),
            (std::vector<std::string>{"Aktive", "Jugend", "Senioren"}));
  EXPECT_EQ(listed("list_fee_categories", {{"clubId", club}}, "name"),
            (std::vector<std::string>{"Aktive", "Jugend", "Senioren"}));

  // Clubs by name.
  make_club("Zum Anker");
  make_club("Adlerhorst");
  EXPECT_EQ(listed("list_clubs", Json::object(), "name"),
            (std::vector<std::string>{"Adlerhorst", "Ordnungsverein", "Zum Anker"}));

  // Events by their start, the repeating ones too.
  for (auto [id, start] : {std::pair{"e-mai", "2026-05-01T10:00"},
                           {"e-maerz", "2026-03-01T18:00"},
                           {"e-april", "2026-04-01T09:00"},
                           {"e-maerz-frueh", "2026-03-01T08:00"}}) {
    db().execute(
        "INSERT INTO events (id, club_id, title, start_date, recurrence_rule) "
        "VALUES (?1, ?2, ?1, ?3, 'FREQ=WEEKLY')",
        {std::string(id), club, std::string(start)});
  }
  const std::vector<std::string> by_start = {"e-maerz-frueh", "e-maerz", "e-april", "e-mai"};
  EXPECT_EQ(listed("list_events",
                   {{"clubId", club}, {"range", {{"from", "2026-01-01"}, {"to", "2026-12-31"}}}}),
            by_start);
  EXPECT_EQ(listed("list_repeating_events", {{"clubId", club}, {"until", "2026-12-31"}}), by_start);
}

TEST_F(ListOrder, NewestFirstWithTiesInStorageOrder) {
  member("m-1", "Anna", "Adler");
  // Messages: pinned ones first, each part newest first.
  struct Message {
    const char* id;
    int pinned;
    const char* created;
  };
  for (const Message& m : {Message{"alt", 0, "2026-01-01T10:00:00+00:00"},
                           Message{"angeheftet-alt", 1, "2025-12-01T10:00:00+00:00"},
                           Message{"neu", 0, "2026-02-01T10:00:00+00:00"},
                           Message{"angeheftet-neu", 1, "2026-01-15T10:00:00+00:00"}}) {
    db().execute(
        "INSERT INTO messages (id, club_id, author_id, title, content, pinned, created_at, "
        "updated_at) VALUES (?1, ?2, 'm-1', ?1, 'x', ?3, ?4, ?4)",
        {std::string(m.id), club, static_cast<int64_t>(m.pinned), std::string(m.created)});
  }
  EXPECT_EQ(listed("list_messages", {{"clubId", club}}),
            (std::vector<std::string>{"angeheftet-neu", "angeheftet-alt", "neu", "alt"}));

  // Documents newest first.
  for (auto [id, created] : {std::pair{"d-mitte", "2026-01-15T10:00:00+00:00"},
                             {"d-alt", "2025-06-01T10:00:00+00:00"},
                             {"d-neu", "2026-02-20T10:00:00+00:00"}}) {
    db().execute(
        "INSERT INTO documents (id, club_id, title, file_path, file_name, file_size, created_at) "
        "VALUES (?1, ?2, ?1, ?1, ?1, 1, ?3)",
        {std::string(id), club, std::string(created)});
  }
  EXPECT_EQ(listed("list_documents", {{"clubId", club}}),
            (std::vector<std::string>{"d-neu", "d-mitte", "d-alt"}));

  // Fee runs and SEPA files newest first; two made within the same second, the later one first.
  const char* same = "2026-02-01T10:00:00+00:00";
  for (auto [id, created] : {std::pair{"r-zweiter", same},
                             {"r-neu", "2026-02-10T09:00:00+00:00"},
                             {"r-alt", "2026-01-05T09:00:00+00:00"},
                             {"r-dritter", same}}) {
    db().execute(
        "INSERT INTO fee_runs (id, club_id, year, item_count, total_amount, created_at) "
        "VALUES (?1, ?2, 2026, 0, 0, ?3)",
        {std::string(id), club, std::string(created)});
    db().execute(
        "INSERT INTO sepa_files (id, club_id, message_id, created_at, collection_date, file_name, "
        "transaction_count, total_amount, creditor_iban) "
        "VALUES (?1, ?2, ?1, ?3, '2026-03-01', ?1, 0, 0, 'DE02120300000000202051')",
        {std::string(id), club, std::string(created)});
  }
  const std::vector<std::string> newest = {"r-neu", "r-dritter", "r-zweiter", "r-alt"};
  EXPECT_EQ(listed("list_fee_runs", {{"clubId", club}}), newest);
  EXPECT_EQ(listed("list_sepa_files", {{"clubId", club}}), newest);
}

// Donation receipts: newest year first, within a year the highest number first. The numbers of a
// year are stored neither ascending nor descending, so no scan of the year's index gives them.
TEST_F(ListOrder, DonationReceiptsByYearAndNumber) {
  for (auto [year, sequence] :
       {std::pair{2025, 2}, {2026, 2}, {2025, 3}, {2026, 3}, {2025, 1}, {2026, 1}}) {
    std::string number = std::to_string(year) + "-" + std::to_string(sequence);
    db().execute(
        "INSERT INTO donation_receipts (id, club_id, number, year, sequence, kind, amount, "
        "donor_name, issue_date, file_name) VALUES (?1, ?2, ?1, ?3, ?4, 'donation', 100, 'X', "
        "'2026-01-01', ?1)",
        {number, club, int64_t{year}, int64_t{sequence}});
  }
  EXPECT_EQ(listed("list_donation_receipts", {{"clubId", club}}),
            (std::vector<std::string>{"2026-3", "2026-2", "2026-1", "2025-3", "2025-2", "2025-1"}));
  EXPECT_EQ(listed("list_donation_receipts", {{"clubId", club}, {"year", 2025}}),
            (std::vector<std::string>{"2025-3", "2025-2", "2025-1"}));
}

TEST_F(ListOrder, FeeItemsByDueDateThenMember) {
  member("m-berg-zoe", "Zoe", "Berg");
  member("m-adler-max", "Max", "Adler");
  member("m-berg-anna", "Anna", "Berg");
  db().execute("INSERT INTO fee_categories (id, club_id, name, amount) VALUES ('c', ?1, 'B', 1)",
               {club});
  struct Item {
    const char* id;
    const char* member;
    const char* due;
  };
  for (const Item& i :
       {Item{"f-4", "m-berg-zoe", "2026-03-01"}, Item{"f-2", "m-adler-max", "2026-04-01"},
        Item{"f-5", "m-berg-anna", "2026-03-01"}, Item{"f-1", "m-adler-max", "2026-02-01"},
        Item{"f-3", "m-adler-max", "2026-03-01"}}) {
    db().execute(
        "INSERT INTO member_fees (id, member_id, fee_category_id, amount, period_start, "
        "period_end, due_date, status) VALUES (?1, ?2, 'c', 1000, '2026-01-01', '2026-12-31', ?3, "
        "'open')",
        {std::string(i.id), std::string(i.member), std::string(i.due)});
  }
  // For a direct debit: earliest due first, then by member name; the item ids run against the
  // first names, so the last key (the id) cannot stand in for a lost one.
  EXPECT_EQ(listed("list_sepa_candidates", {{"clubId", club}}),
            (std::vector<std::string>{"f-1", "f-3", "f-5", "f-4", "f-2"}));
  // The fee list: latest due first.
  EXPECT_EQ(listed("list_member_fees", {{"clubId", club}}, "due_date"),
            (std::vector<std::string>{"2026-04-01", "2026-03-01", "2026-03-01", "2026-03-01",
                                      "2026-02-01"}));
}

}  // namespace
}  // namespace talmora::testing
