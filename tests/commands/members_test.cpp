/*
 * Exercises the member commands through the AppTest fixture: each test builds a club and members,
 * calls commands by name with JSON arguments through call or call_error, then checks the returned
 * JSON and the rows left in the database. The tests cover creation with defaults, refusals from
 * missing fields and foreign keys, partial updates, the cascading delete with its typed-name
 * confirmation for paid fees, the delete-impact counts, and waiving open fees. set_now fixes the
 * clock, so it is called before any command whose created_at or updated_at is compared exactly.
 */
#include <gtest/gtest.h>

#include "test_app.hpp"

namespace talmora {
namespace {

using MembersTest = testing::AppTest;

// Every member field is passed once and must come back unchanged, so a column dropped or renamed
// on the create path fails under its own key.
TEST_F(MembersTest, CreateStoresEveryFieldAndFillsDefaults) {
  set_now("2026-03-01T10:00:00Z");
  std::string club = make_club();
  Json full = {{"club_id", club},
               {"member_number", "M-7"},
               {"first_name", "Jürgen"},
               {"last_name", "Öztürk"},
               {"email", "j@example.org"},
               {"phone", "+49 30 1234"},
               {"date_of_birth", "1980-05-17"},
               {"gender", "male"},
               {"address_street", "Weg 1"},
               {"address_zip", "10115"},
               {"address_city", "Berlin"},
               {"join_date", "2019-01-01"},
               {"status", "pending"},
               {"role", "treasurer"},
               {"iban", "DE89370400440532013000"},
               {"bic", "COBADEFFXXX"},
               {"notes", "Notiz"},
               {"custom_fields", R"({"Trikot":"L"})"}};
  Json created = call("create_member", {{"member", full}});
  // Comparing key by key and streaming the key makes a failure name the field instead of dumping
  // both objects; keys only in created are not checked by this loop.
  for (auto& [k, v] : full.items()) EXPECT_EQ(created[k], v) << k;
  // The clock was set with a Z suffix but the stored value carries +00:00, so the command writes
  // the zone in offset form.
  EXPECT_EQ(created["created_at"], "2026-03-01T10:00:00+00:00");
  // Both timestamps come from the same fixed now, so a fresh record has equal created_at and
  // updated_at.
  EXPECT_EQ(created["updated_at"], created["created_at"]);
  for (auto k : {"exit_date", "sepa_mandate_ref", "sepa_mandate_date"})
    EXPECT_TRUE(created[k].is_null()) << k;
  // get_member must rebuild exactly the object create_member returned, so the two commands shape
  // the record the same way.
  EXPECT_EQ(call("get_member", {{"id", created["id"]}}), created);

  // Only the required fields: defaults for status and role, NULL for the rest.
  Json minimal = call("create_member", {{"member",
                                         {{"club_id", club},
                                          {"first_name", "A"},
                                          {"last_name", "B"},
                                          {"join_date", "2020-01-01"}}}});
  // status and role were not sent, so these are the defaults the create path fills in.
  EXPECT_EQ(minimal["status"], "active");
  EXPECT_EQ(minimal["role"], "member");
  for (auto k : {"member_number", "email", "date_of_birth", "gender", "iban", "custom_fields",
                 "exit_date", "sepa_mandate_ref", "sepa_mandate_date"})
    EXPECT_TRUE(minimal[k].is_null()) << k;

  // The member record has exactly the shared columns, in order.
  std::vector<std::string> keys;
  // Because front is id and back is updated_at, the Json type here keeps the order the record was
  // built in rather than sorting keys alphabetically.
  for (auto& [k, v] : minimal.items()) keys.push_back(k);
  // 24 columns with exit_date at index 13, so adding or moving a column ahead of it breaks these
  // checks.
  EXPECT_EQ(keys.size(), 24u);
  EXPECT_EQ(keys.front(), "id");
  EXPECT_EQ(keys[13], "exit_date");
  EXPECT_EQ(keys.back(), "updated_at");
}

TEST_F(MembersTest, CreateRefusals) {
  std::string club = make_club();
  const Json base = {
      {"club_id", club}, {"first_name", "A"}, {"last_name", "B"}, {"join_date", "2020-01-01"}};
  // Each pass removes exactly one required field from an otherwise valid record, and the error has
  // to name that field in the argument parser's format.
  for (auto field : {"club_id", "first_name", "last_name", "join_date"}) {
    Json m = base;
    m.erase(field);
    EXPECT_EQ(call_error("create_member", {{"member", m}}),
              std::string("invalid args `member` for command `create_member`: missing field `") +
                  field + "`");
  }
  Json unknown_club = base;
  unknown_club["club_id"] = "kein-verein";
  // An unknown club id is not checked by the command; the database's foreign key refuses the
  // insert and its error text comes back unchanged.
  EXPECT_EQ(call_error("create_member", {{"member", unknown_club}}),
            "FOREIGN KEY constraint failed");
  // None of the refused creates left a row behind.
  EXPECT_EQ(count("club_members"), 0);

  // Member numbers are not unique.
  Json numbered = base;
  numbered["member_number"] = "42";
  call("create_member", {{"member", numbered}});
  call("create_member", {{"member", numbered}});
  // Two rows with the same number show there is no unique constraint on member_number.
  EXPECT_EQ(db().query_int("SELECT COUNT(*) FROM club_members WHERE member_number = '42'"), 2);

  // An unknown id gives the database layer's no-rows error rather than a null result.
  EXPECT_EQ(call_error("get_member", {{"id", "unbekannt"}}), "Query returned no rows");
}

TEST_F(MembersTest, UpdateChangesOnlyGivenFields) {
  set_now("2026-03-01T10:00:00Z");
  std::string club = make_club();
  std::string id = make_member(club, "Anna", "Alt", {{"email", "a@x.de"}, {"phone", "1"}});
  Json before = call("get_member", {{"id", id}});

  // The clock moves forward a day so a real write shows a new updated_at while created_at stays at
  // the first value.
  set_now("2026-03-02T10:00:00Z");
  // Empty data: nothing written, not even updated_at.
  EXPECT_EQ(call("update_member", {{"id", id}, {"data", Json::object()}}), before);

  // One update mixes the cases: a changed value, an empty string, a null, a status change and
  // club_id, which the update ignores.
  Json after = call("update_member", {{"id", id},
                                      {"data",
                                       {{"last_name", "Neu"},
                                        {"email", ""},
                                        {"phone", nullptr},
                                        {"status", "exited"},
                                        {"club_id", "anderer"}}}});
  EXPECT_EQ(after["last_name"], "Neu");
  EXPECT_EQ(after["email"], "");   // empty string is stored, not NULL
  EXPECT_EQ(after["phone"], "1");  // null leaves the column alone
  EXPECT_EQ(after["status"], "exited");
  EXPECT_TRUE(after["exit_date"].is_null());  // status and exit date are independent
  EXPECT_EQ(after["club_id"], club);          // club_id is not an update field
  EXPECT_EQ(after["created_at"], "2026-03-01T10:00:00+00:00");
  EXPECT_EQ(after["updated_at"], "2026-03-02T10:00:00+00:00");
  EXPECT_EQ(call("get_member", {{"id", id}}), after);
  // Fields absent from data keep their previous values.
  for (auto k : {"first_name", "join_date", "role"}) EXPECT_EQ(after[k], before[k]) << k;

  // Setting exit_date alone leaves status untouched, the reverse of the check on exit_date above.
  Json exited = call("update_member", {{"id", id}, {"data", {{"exit_date", "2026-02-28"}}}});
  EXPECT_EQ(exited["exit_date"], "2026-02-28");
  EXPECT_EQ(exited["status"], "exited");

  EXPECT_EQ(call_error("update_member", {{"id", "unbekannt"}, {"data", {{"notes", "x"}}}}),
            "Query returned no rows");
  // A number where notes expects text fails during argument parsing, before any write; rfind at
  // position 0 is a prefix check because the parser's detail after the prefix is not pinned down
  // here.
  EXPECT_EQ(call_error("update_member", {{"id", id}, {"data", {{"notes", 5}}}})
                .rfind("invalid args `data` for command `update_member`", 0),
            0u);
  // Both failed updates left the row exactly as the exit_date update wrote it.
  EXPECT_EQ(call("get_member", {{"id", id}}), exited);
}

TEST_F(MembersTest, DeleteCascadesAndIsRefusedForAGroupLeader) {
  std::string club = make_club();
  std::string leader = make_member(club, "Lea", "Leiterin");
  std::string other = make_member(club, "Otto", "Anders");
  // The group names the first member as leader through leader_id, which is the reference that
  // blocks the delete below.
  std::string group =
      call("create_group",
           {{"group", {{"club_id", club}, {"name", "Jugend"}, {"leader_id", leader}}}})["id"];
  call("add_member_to_group", {{"groupId", group}, {"memberId", leader}});
  call("add_member_to_group", {{"groupId", group}, {"memberId", other}});
  // Rows that go with the member: a fee item with a payment, an event response and attendance.
  db().execute("INSERT INTO fee_categories (id, club_id, name, amount) VALUES ('c', ?1, 'B', 100)",
               {club});
  // The fee, its payment, the event response and the attendance row all belong to the leader, so
  // the cascade can be checked table by table.
  db().execute(
      "INSERT INTO member_fees (id, member_id, fee_category_id, amount, period_start, period_end, "
      "due_date) VALUES ('f', ?1, 'c', 100, '2026-01-01', '2026-12-31', '2026-03-01')",
      {leader});
  db().execute(
      "INSERT INTO fee_payments (id, member_fee_id, amount, payment_date) VALUES ('p', 'f', 100, "
      "'2026-03-01')");
  db().execute(
      "INSERT INTO events (id, club_id, title, start_date) VALUES ('e', ?1, 'T', '2026-05-01')",
      {club});
  db().execute(
      "INSERT INTO event_responses (id, event_id, member_id, response) VALUES ('r', 'e', ?1, "
      "'accepted')",
      {leader});
  db().execute("INSERT INTO attendance (id, event_id, member_id) VALUES ('a', 'e', ?1)", {leader});

  // The paid fee is not deleted without the member's name typed; then the group blocks.
  Json confirmed = {{"id", leader}, {"confirmName", "Lea Leiterin"}};
  // The typed name satisfies the paid-fee check, but the group's leader_id still points at the
  // member, so the database refuses the delete as a whole.
  EXPECT_EQ(call_error("delete_member", confirmed), "FOREIGN KEY constraint failed");
  // The refusal is all or nothing: both memberships and the payment are still there.
  EXPECT_EQ(count("club_members"), 2);
  EXPECT_EQ(count("group_memberships"), 2);
  EXPECT_EQ(count("fee_payments"), 1);

  // Handing leadership to the other member removes the only reference that blocked the delete.
  call("update_group", {{"id", group}, {"data", {{"leader_id", other}}}});
  // A successful delete returns null.
  EXPECT_EQ(call("delete_member", confirmed), nullptr);
  EXPECT_EQ(call_error("get_member", {{"id", leader}}), "Query returned no rows");
  // The fee, its payment, the response and the attendance row all went with the member.
  for (auto t : {"member_fees", "fee_payments", "event_responses", "attendance"})
    EXPECT_EQ(count(t), 0) << t;
  // Only the deleted member's membership went; the other member's stays.
  EXPECT_EQ(db().query_int("SELECT COUNT(*) FROM group_memberships WHERE member_id = ?1", {other}),
            1);
  EXPECT_EQ(count("group_memberships"), 1);

  // Unknown id: silent, nothing changes.
  EXPECT_EQ(call("delete_member", {{"id", "unbekannt"}}), nullptr);
  // The unknown id removed nothing, so the one remaining member is still there.
  EXPECT_EQ(count("club_members"), 1);
}

// Paid fees never go silently: the delete names them and waits for the typed name; open fees,
// bookings and other references are counted for the question beforehand.
TEST_F(MembersTest, DeleteOfAMemberWithPaidFeesNeedsTheTypedName) {
  std::string club = make_club();
  std::string paid = make_member(club, "Paula", "Bezahlt");
  std::string open = make_member(club, "Otto", "Offen");
  std::string plain = make_member(club, "Nina", "Neu");
  db().execute("INSERT INTO fee_categories (id, club_id, name, amount) VALUES ('c', ?1, 'B', 100)",
               {club});
  // paid_amount is pasted into the SQL as text so NULL is written as the keyword instead of being
  // bound as a string.
  struct Fee {
    const char* id;
    std::string member;
    const char* status;
    const char* paid_amount;  // SQL text
  };
  // Five fees: the paid member has one paid and one open, the open member has open, overdue and
  // waived, the plain member has none.
  for (const Fee& f : {Fee{"f1", paid, "paid", "100"}, Fee{"f2", paid, "open", "NULL"},
                       Fee{"f3", open, "open", "NULL"}, Fee{"f4", open, "overdue", "NULL"},
                       Fee{"f5", open, "waived", "NULL"}}) {
    db().execute(std::string("INSERT INTO member_fees (id, member_id, fee_category_id, amount, "
                             "period_start, period_end, due_date, status, paid_amount) VALUES "
                             "(?1, ?2, 'c', 100, '2026-01-01', '2026-12-31', '2026-03-01', ?3, ") +
                     f.paid_amount + ")",
                 {f.id, f.member, f.status});
  }
  // A payment row alone also counts as paid, whatever the status says.
  db().execute(
      "INSERT INTO fee_payments (id, member_fee_id, amount, payment_date) VALUES ('p', 'f2', 50, "
      "'2026-03-01')");
  // The cashbook entry points at the paid fee f1, and that reference later holds up the confirmed
  // delete.
  db().execute(
      "INSERT INTO cashbook_entries (id, club_id, entry_number, date, description, category, "
      "amount, entry_type, fiscal_year, member_fee_id) VALUES ('k', ?1, 1, '2026-03-01', 'B', "
      "'Beiträge', 100, 'income', 2026, 'f1')",
      {club});

  // For the paid member fees is 2 and paid_fees is also 2, since f1 has status paid and f2 has a
  // payment row; open_fees is 1 because f2's status is still open, so one fee counts as both paid
  // and open; bookings is 1 from the entry on f1.
  EXPECT_EQ(call("get_member_delete_impact", {{"id", paid}}),
            Json::parse(R"({"fees":2,"paid_fees":2,"open_fees":1,"bookings":1,"other":0})"));
  // Three fees but open_fees is 2: open and overdue count, waived does not.
  EXPECT_EQ(call("get_member_delete_impact", {{"id", open}}),
            Json::parse(R"({"fees":3,"paid_fees":0,"open_fees":2,"bookings":0,"other":0})"));
  EXPECT_EQ(call("get_member_delete_impact", {{"id", plain}}),
            Json::parse(R"({"fees":0,"paid_fees":0,"open_fees":0,"bookings":0,"other":0})"));

  // The refusal carries the paid-fee count, 2, the same number as paid_fees in the impact above.
  const std::string refused =
      "Das Mitglied wurde nicht gelöscht: 2 Beiträge sind bereits bezahlt und gingen mit dem "
      "Löschen verloren. Tragen Sie besser ein Austrittsdatum ein oder löschen Sie nur die "
      "personenbezogenen Daten; wer dennoch löschen will, bestätigt mit dem Namen des Mitglieds.";
  // No name, an empty name, wrong case and a doubled space are all refused, so the typed name must
  // equal first and last name joined by one space, case included.
  for (const Json& name : {Json(), Json(""), Json("paula bezahlt"), Json("Paula  Bezahlt")}) {
    SCOPED_TRACE(name.dump());
    Json args = {{"id", paid}};
    if (!name.is_null()) args["confirmName"] = name;
    EXPECT_EQ(call_error("delete_member", args), refused);
  }
  // Nothing was deleted by the refusals: all five fees and the payment remain.
  EXPECT_EQ(count("member_fees"), 5);
  EXPECT_EQ(count("fee_payments"), 1);

  // Without paid fees the delete needs no name; open fees go with the member.
  EXPECT_EQ(call("delete_member", {{"id", open}}), nullptr);
  // The open member's three fees went with the member, leaving the paid member's two.
  EXPECT_EQ(count("member_fees"), 2);
  EXPECT_EQ(call("delete_member", {{"id", plain}}), nullptr);

  // With the name, the booking still holds the paid fee: nothing goes.
  EXPECT_EQ(call_error("delete_member", {{"id", paid}, {"confirmName", "Paula Bezahlt"}}),
            "FOREIGN KEY constraint failed");
  // The foreign key failure rolled back the whole delete, payment and fees included.
  EXPECT_EQ(count("fee_payments"), 1);
  EXPECT_EQ(count("member_fees"), 2);
  // Detaching the booking removes the last reference, so the same confirmed delete now succeeds
  // and takes both fees and the payment.
  db().execute("UPDATE cashbook_entries SET member_fee_id = NULL");
  EXPECT_EQ(call("delete_member", {{"id", paid}, {"confirmName", "Paula Bezahlt"}}), nullptr);
  EXPECT_EQ(count("member_fees"), 0);
  EXPECT_EQ(count("fee_payments"), 0);
}

TEST_F(MembersTest, WaiveOpenFeesLeavesPaidAndOtherMembersAlone) {
  std::string club = make_club();
  std::string m = make_member(club, "Erna", "Erlass");
  std::string other = make_member(club, "Olga", "Andere");
  db().execute("INSERT INTO fee_categories (id, club_id, name, amount) VALUES ('c', ?1, 'B', 100)",
               {club});
  // n numbers the fee ids f0 to f5 in insertion order.
  int n = 0;
  for (auto [member, status] : {std::pair{m, "open"},
                                {m, "overdue"},
                                {m, "reminded"},
                                {m, "paid"},
                                {m, "waived"},
                                {other, "open"}}) {
    db().execute(
        "INSERT INTO member_fees (id, member_id, fee_category_id, amount, period_start, "
        "period_end, due_date, status) VALUES (?1, ?2, 'c', 100, '2026-01-01', '2026-12-31', "
        "'2026-03-01', ?3)",
        {"f" + std::to_string(n++), member, std::string(status)});
  }
  // Three of the member's fees change, open, overdue and reminded; paid, already waived and the
  // other member's open fee are left.
  EXPECT_EQ(call("waive_open_fees", {{"memberId", m}}), 3);
  // Four waived in all: the three just waived plus the one that was waived before.
  EXPECT_EQ(db().query_int("SELECT COUNT(*) FROM member_fees WHERE status = 'waived'"), 4);
  EXPECT_EQ(db().query_int("SELECT COUNT(*) FROM member_fees WHERE status = 'paid'"), 1);
  EXPECT_EQ(db().query_int("SELECT COUNT(*) FROM member_fees WHERE status = 'open'"), 1);
  // A second call finds nothing left to waive and returns 0.
  EXPECT_EQ(call("waive_open_fees", {{"memberId", m}}), 0);
}

}  // namespace
}  // namespace talmora
