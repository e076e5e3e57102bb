/*
 * Tests the SEPA mandate fields of club members, with the clock fixed so that "future" means after
 * 2026-03-14. One test runs a table of reference and signature-date values through both
 * `update_member` and `create_member`, checking what is stored or the exact German error. The
 * other test checks `assign_mandate_references`: which members it picks, the references it
 * derives, that a dry run writes nothing and matches the real run, and that a second run changes
 * nothing.
 */
#include <gtest/gtest.h>

#include <cctype>

#include "test_app.hpp"

namespace talmora {
namespace {

// Each test gets a fresh club and a clock at 2026-03-14 09:00 UTC, the "today" that the date cases
// are measured against.
class MandateTest : public testing::AppTest {
 protected:
  MandateTest() {
    set_now("2026-03-14T09:00:00Z");
    club = make_club("Turnverein");
  }
  std::string club;
};

// The mandate fields of the member form: reference 1-35 SEPA characters, unique in the club;
// signature date a calendar date not in the future.
TEST_F(MandateTest, RulesForReferenceAndDate) {
  // The reference M-0001 belongs to Tina in this club, and M-0002 belongs to a member of another
  // club, so uniqueness can be checked within the club and across clubs.
  std::string taken = make_member(club, "Tina", "Vergeben");
  call("update_member", {{"id", taken}, {"data", {{"sepa_mandate_ref", "M-0001"}}}});
  std::string other_club = make_club("Anderer Verein");
  std::string elsewhere = make_member(other_club, "Olga", "Anders");
  call("update_member", {{"id", elsewhere}, {"data", {{"sepa_mandate_ref", "M-0002"}}}});

  const std::string bad_ref =
      "Die Mandatsreferenz muss 1 bis 35 Zeichen lang sein und darf nur Buchstaben (ohne "
      "Umlaute), Ziffern, Leerzeichen und / - ? : ( ) . , ' + enthalten (nicht mit / oder "
      "Leerzeichen beginnen oder enden, kein //).";
  const std::string future = "Das Datum der Mandatsunterschrift liegt in der Zukunft.";
  const std::string bad_date =
      "Das Datum der Mandatsunterschrift ist kein gültiges Datum (erwartet JJJJ-MM-TT).";
  struct Case {
    std::string field;
    std::string value;
    std::string error;  // empty: stored
  };
  // The cases sit on both sides of each limit: 35 characters are accepted and 36 refused, today's
  // date is accepted and tomorrow's refused, and 2026-02-30 has the right shape but is no calendar
  // date.
  const Case cases[] = {
      {"sepa_mandate_ref", "A", ""},
      {"sepa_mandate_ref", std::string(35, 'R'), ""},
      {"sepa_mandate_ref", std::string(36, 'R'), bad_ref},
      {"sepa_mandate_ref", "abc 1/2-3?:().,'+", ""},
      {"sepa_mandate_ref", "MÜLLER-1", bad_ref},
      {"sepa_mandate_ref", "M_1", bad_ref},
      {"sepa_mandate_ref", "/M1", bad_ref},
      {"sepa_mandate_ref", "M1/", bad_ref},
      {"sepa_mandate_ref", "M//1", bad_ref},
      {"sepa_mandate_ref", " M1", bad_ref},
      {"sepa_mandate_ref", "M-0001",
       "Die Mandatsreferenz \"M-0001\" ist im Verein bereits an Tina Vergeben vergeben."},
      {"sepa_mandate_ref", "M-0002", ""},  // used in another club only
      {"sepa_mandate_ref", "", ""},        // no reference
      {"sepa_mandate_date", "2026-03-14", ""},
      {"sepa_mandate_date", "2026-03-15", future},
      {"sepa_mandate_date", "2026-02-30", bad_date},
      {"sepa_mandate_date", "14.03.2026", bad_date},
      {"sepa_mandate_date", "", ""},
  };
  // Every case starts from a new member, so a reference stored by an earlier case cannot cause a
  // duplicate error in a later one.
  for (const auto& c : cases) {
    // Through the update of an existing member ...
    std::string id = make_member(club, "Max", "Muster");
    Json update = {{"id", id}, {"data", {{c.field, c.value}}}};
    if (c.error.empty()) {
      EXPECT_EQ(call("update_member", update)[c.field], c.value) << c.field << " " << c.value;
    } else {
      EXPECT_EQ(call_error("update_member", update), c.error) << c.value;
      // A refused update must leave the field unset, so the error cannot follow a partial write.
      EXPECT_EQ(call("get_member", {{"id", id}})[c.field], nullptr) << c.value;
    }
    // ... and the creation of a new one (without the member above, whose reference it would take).
    db().execute("DELETE FROM club_members WHERE id = ?1", {id});
    Json member = {{"club_id", club},
                   {"first_name", "Neu"},
                   {"last_name", "Mitglied"},
                   {"join_date", "2026-01-01"},
                   {c.field, c.value}};
    if (c.error.empty()) {
      EXPECT_EQ(call("create_member", {{"member", member}})[c.field], c.value) << c.value;
    } else {
      EXPECT_EQ(call_error("create_member", {{"member", member}}), c.error) << c.value;
    }
    // This removes every member of the club except Tina, including the one just created, so only
    // M-0001 stays taken for the next case.
    db().execute("DELETE FROM club_members WHERE club_id = ?1 AND id <> ?2", {club, taken});
  }
  // A member keeps their own reference when saved again.
  EXPECT_EQ(call("update_member",
                 {{"id", taken}, {"data", {{"sepa_mandate_ref", "M-0001"}}}})["sepa_mandate_ref"],
            "M-0001");
}

TEST_F(MandateTest, BulkAssignmentGivesStableReferencesToMembersWithIban) {
  auto member = [&](const std::string& last, const char* number, const char* iban,
                    const char* ref) {
    std::string id = make_member(club, "Vorname", last);
    // A null pointer becomes an empty SqlValue (SQL NULL), so the member can be given no number,
    // IBAN or reference.
    auto opt = [](const char* v) { return v ? SqlValue(std::string(v)) : SqlValue(); };
    // A signature date is set only when a reference is given, which makes every pre-set reference
    // carry the date 2020-01-01.
    db().execute(
        "UPDATE club_members SET member_number = ?1, iban = ?2, sepa_mandate_ref = ?3, "
        "sepa_mandate_date = CASE WHEN ?3 IS NULL THEN NULL ELSE '2020-01-01' END WHERE id = ?4",
        {opt(number), opt(iban), opt(ref), id});
    return id;
  };
  std::string with_number = member("Nummer", "0007", "DE89370400440532013000", nullptr);
  std::string without_number = member("Ohnenr", nullptr, "DE02120300000000202051", nullptr);
  std::string odd_number = member("Sonder", "Nr. 8/ä", "DE02 1203 0000 0000 2020 51", nullptr);
  std::string clash = member("Doppelt", "0009", "DE89370400440532013000", nullptr);
  // This member is not in the id list, but its MANDAT-0009 is taken in the club, so "Doppelt" with
  // number 0009 is expected to get MANDAT-0009-2.
  member("Schon", "0010", "DE89370400440532013000", "MANDAT-0009");
  std::string has_ref = member("Hat", "0011", "DE89370400440532013000", "EIGENE-1");
  std::string no_iban = member("Ohneiban", "0012", nullptr, nullptr);
  // An IBAN of only a space and a no-break space is expected to count as no IBAN.
  std::string blank_iban = member("Leer", "0013", " \u00a0", nullptr);
  std::string foreign = make_member(make_club("Fremd"), "Fritz", "Fremd");
  db().execute("UPDATE club_members SET iban = 'DE89370400440532013000' WHERE id = ?1", {foreign});

  // with_number appears twice and foreign belongs to another club, yet the expected count is 4:
  // has_ref, no_iban, blank_iban and foreign are left out, and the duplicate is counted once.
  Json ids = {with_number, without_number, odd_number, clash,      has_ref,
              no_iban,     blank_iban,     foreign,    with_number};
  // An empty signature date is accepted here because the run is a dry run.
  Json args = {{"clubId", club}, {"memberIds", ids}, {"signatureDate", ""}, {"dryRun", true}};
  // The preview lists who would change and changes nobody.
  Json preview = call("assign_mandate_references", args);
  EXPECT_EQ(preview["count"], 4);
  // Any reference written by the preview would have no date, and this count would then be nonzero.
  EXPECT_EQ(db().query_int("SELECT COUNT(*) FROM club_members WHERE sepa_mandate_ref LIKE "
                           "'MANDAT-%' AND sepa_mandate_date IS NULL"),
            0);
  args["dryRun"] = false;
  args["signatureDate"] = "2026-03-15";
  EXPECT_EQ(call_error("assign_mandate_references", args),
            "Das Datum der Mandatsunterschrift liegt in der Zukunft.");
  args["signatureDate"] = "";
  EXPECT_EQ(call_error("assign_mandate_references", args),
            "Bitte das Datum der Mandatsunterschrift angeben (JJJJ-MM-TT).");
  args["signatureDate"] = "2026-03-14";
  Json done = call("assign_mandate_references", args);
  // The preview named the same members and references that were then written.
  ASSERT_EQ(preview["members"].size(), done["members"].size());
  for (size_t i = 0; i < done["members"].size(); ++i) {
    EXPECT_EQ(preview["members"][i]["id"], done["members"][i]["id"]);
    EXPECT_EQ(preview["members"][i]["sepa_mandate_ref"], done["members"][i]["sepa_mandate_ref"]);
  }
  // Without a member number, the expected reference is MANDAT- followed by the first 8 characters
  // of the id in upper case, for example an id starting "ab12cd34" gives MANDAT-AB12CD34.
  std::string id_ref = "MANDAT-" + without_number.substr(0, 8);
  for (char& c : id_ref) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // "Nr. 8/ä" is expected to turn into MANDAT-Nr.8, without the space, the slash and the ä.
  EXPECT_EQ(done, Json::parse(R"({"count": 4, "members": [
      {"id": ")" + with_number +
                              R"(", "name": "Vorname Nummer",
       "sepa_mandate_ref": "MANDAT-0007", "sepa_mandate_date": "2026-03-14"},
      {"id": ")" + without_number +
                              R"(", "name": "Vorname Ohnenr",
       "sepa_mandate_ref": ")" +
                              id_ref + R"(", "sepa_mandate_date": "2026-03-14"},
      {"id": ")" + odd_number +
                              R"(", "name": "Vorname Sonder",
       "sepa_mandate_ref": "MANDAT-Nr.8", "sepa_mandate_date": "2026-03-14"},
      {"id": ")" + clash + R"(", "name": "Vorname Doppelt",
       "sepa_mandate_ref": "MANDAT-0009-2", "sepa_mandate_date": "2026-03-14"}]})"));
  EXPECT_EQ(call("get_member", {{"id", with_number}})["sepa_mandate_ref"], "MANDAT-0007");
  EXPECT_EQ(call("get_member", {{"id", has_ref}})["sepa_mandate_ref"], "EIGENE-1");
  EXPECT_EQ(call("get_member", {{"id", no_iban}})["sepa_mandate_ref"], nullptr);
  EXPECT_EQ(call("get_member", {{"id", foreign}})["sepa_mandate_ref"], nullptr);
  // Run again: everyone has a reference now, nothing changes.
  EXPECT_EQ(call("assign_mandate_references", args)["count"], 0);
}

}  // namespace
}  // namespace talmora
