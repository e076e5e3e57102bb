// Importing a member list into a club that already holds some of its members: the preview, and
// the modes that create only the new members or also update the ones already stored.
#include "services/spreadsheet/writers.hpp"
#include "test_app.hpp"

namespace talmora::testing {
namespace {

namespace fs = std::filesystem;

// Errors of tests/fixtures/members/abgleich.csv against the club of MemberImportMatching.
const std::vector<std::string> kRowErrors = {
    "Zeile 6: Nachname fehlt",
    "Zeile 7: dasselbe Mitglied wie Zeile 2 (Anna Alt (Nr. 1))",
    "Zeile 9: passt zu mehreren Mitgliedern (Hanna Holz (Nr. 5), Hanna Holz (Nr. 6)); bitte die "
    "Mitgliedsnummer in der Datei eintragen",
    "Zeile 10: gehört zu einem gelöschten Mitglied; die Zeile wird nur übernommen, wenn Sie "
    "bestätigen, dass es eine neue Person ist",
    "Zeile 11: dieselbe Person wie Zeile 5",
};

// Each setup member is there for a row of the fixture file. Anna and Bernd are matched by number
// and Clara by name and birth date. The two Hanna Holz rows make a name ambiguous, and Ida ends up
// exited and anonymized. The same-named Anna in another club must stay out of every count and
// match.
class MemberImportMatching : public AppTest {
 protected:
  MemberImportMatching() {
    set_now("2026-03-01T10:00:00Z");
    club = make_club();
    anna = make_member(
        club, "Anna", "Alt",
        {{"member_number", "1"}, {"date_of_birth", "1980-01-01"}, {"email", "anna@alt.de"}});
    bernd =
        make_member(club, "Bernd", "Bach",
                    {{"member_number", "2"}, {"date_of_birth", "1975-05-05"}, {"phone", "0561 1"}});
    clara = make_member(club, "Clara", "Czerny",
                        {{"date_of_birth", "1990-09-09"}, {"address_city", "Kassel"}});
    make_member(club, "Dora", "Dorn", {{"member_number", "4"}});
    make_member(club, "Hanna", "Holz", {{"member_number", "5"}});
    make_member(club, "Hanna", "Holz", {{"member_number", "6"}});
    std::string ida = make_member(club, "Ida", "Iltis", {{"member_number", "9"}});
    // Ida keeps number 9, the highest in the club, so the update test expects a new member without
    // a number to get 10.
    call("update_member",
         {{"id", ida}, {"data", {{"status", "exited"}, {"exit_date", "2020-01-01"}}}});
    call("anonymize_member", {{"id", ida}});
    // A member of another club with the same number and name is never matched.
    make_member(make_club("Anderer Verein"), "Anna", "Alt", {{"member_number", "1"}});
    // The clock moves a day after setup. The insert test can then delete only rows created on or
    // after 2026-03-02, and the update test can tell rewritten rows (second day in updated_at)
    // from untouched ones (first day).
    set_now("2026-03-02T10:00:00Z");
  }

  // A null mode leaves the key out of the arguments entirely, so "no mode" is exercised separately
  // from an explicit "insert".
  Json run(const std::string& command, const fs::path& path, Json mode = nullptr) {
    Json args = {{"clubId", club}, {"path", path.string()}};
    if (!mode.is_null()) args["mode"] = mode;
    return call(command, args);
  }
  // Every stored column of every member, for comparing before and after.
  Json snapshot() {
    // The snapshot covers all clubs and sorts by club_id and id. Two snapshots taken around a
    // command therefore compare equal with EXPECT_EQ exactly when no stored value changed
    // anywhere.
    return db().query_records("SELECT " + std::string(MEMBER_COLUMNS_FOR_TEST) +
                                  " FROM club_members ORDER BY club_id, id",
                              kColumns);
  }
  // SQL NULL comes back as "<null>" through COALESCE, and a missing row as "<keine Zeile>". The
  // column is pasted into the SQL text instead of being bound, so callers pass only literal column
  // names.
  std::string field(const std::string& id, const std::string& column) {
    Stmt st = db().prepare("SELECT COALESCE(" + column +
                           ", '<null>') FROM club_members WHERE "
                           "id = ?1");
    st.bind(1, id);
    return st.step() ? st.text(0) : "<keine Zeile>";
  }
  // The count is limited to the fixture's club, so the other club's Anna Alt never adds to it.
  int64_t members_named(const std::string& first, const std::string& last) {
    return db().query_int(
        "SELECT COUNT(*) FROM club_members WHERE club_id = ?1 AND first_name = ?2 AND "
        "last_name = ?3",
        {club, first, last});
  }

  static constexpr const char* MEMBER_COLUMNS_FOR_TEST =
      "id, club_id, member_number, first_name, last_name, email, phone, date_of_birth, gender, "
      "address_street, address_zip, address_city, join_date, exit_date, status, role, iban, bic, "
      "notes, custom_fields, created_at, updated_at";
  // This list must name the same 22 columns in the same order as MEMBER_COLUMNS_FOR_TEST, because
  // it gives the keys of each record the snapshot query returns.
  static constexpr std::array<std::string_view, 22> kColumns = {
      "id",          "club_id",      "member_number", "first_name", "last_name",
      "email",       "phone",        "date_of_birth", "gender",     "address_street",
      "address_zip", "address_city", "join_date",     "exit_date",  "status",
      "role",        "iban",         "bic",           "notes",      "custom_fields",
      "created_at",  "updated_at"};

  fs::path file = own_fixture("members/abgleich.csv");
  std::string club, anna, bernd, clara;
};

// The file has rows 2 to 11 under a header. They split into 2 new (5, 8), 3 matching (2, 3, 4),
// and 5 failing (6, 7, 9, 10, 11), which totals 10. Of the matches, rows 3 and 4 differ from the
// stored member, giving changed = 2.
TEST_F(MemberImportMatching, PreviewTellsNewMatchingChangedAndFailingRowsAndWritesNothing) {
  Json before = snapshot();
  Json p = run("preview_members_import", file);
  EXPECT_EQ(snapshot(), before);
  EXPECT_EQ(p["new"], 2);
  EXPECT_EQ(p["matching"], 3);
  EXPECT_EQ(p["changed"], 2);
  EXPECT_EQ(p["failing"], 5);

  // Each entry describes one preview row, with changes as an array of field, label, old value and
  // new value.
  struct Row {
    int row;
    const char* kind;
    std::string text;
    std::string member_id;  // empty: null
    Json changes;
  };
  const Row expected[] = {
      // Matched by number; the e-mail differs in case only, which is no change.
      {2, "match", "passt zu Mitglied Anna Alt (Nr. 1)", anna, Json::array()},
      // A German date in the file is the same birth date.
      {3, "match", "passt zu Mitglied Bernd Bach (Nr. 2)", bernd,
       Json::array(
           {{{"field", "phone"}, {"label", "Telefon"}, {"old", "0561 1"}, {"new", "0561 2"}}})},
      // Without a number: by name and birth date, without case and surrounding blanks.
      {4, "match", "passt zu Mitglied Clara Czerny", clara,
       Json::array({{{"field", "address_city"},
                     {"label", "Ort"},
                     {"old", "Kassel"},
                     {"new", "Göttingen"}}})},
      {5, "new", "neu", "", Json::array()},
      {6, "error", kRowErrors[0], "", Json::array()},
      {7, "error", kRowErrors[1], "", Json::array()},
      {8, "new", "neu", "", Json::array()},
      {9, "error", kRowErrors[2], "", Json::array()},
      {10, "error", kRowErrors[3], "", Json::array()},
      {11, "error", kRowErrors[4], "", Json::array()},
  };
  // Preview rows come in file order starting with row 2, so index i is file row i + 2.
  ASSERT_EQ(p["rows"].size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    const Row& e = expected[i];
    const Json& r = p["rows"][i];
    SCOPED_TRACE("Zeile " + std::to_string(e.row));
    EXPECT_EQ(r["row"], e.row);
    EXPECT_EQ(r["kind"], e.kind);
    EXPECT_EQ(r["text"], e.text);
    EXPECT_EQ(r["member_id"], e.member_id.empty() ? Json() : Json(e.member_id));
    EXPECT_EQ(r["changes"], e.changes);
  }
  // Index 1 is file row 3 (Bernd) and index 6 is row 8, whose member number 7 is reported as read.
  // Index 4 is row 6, which carries no parsed fields.
  EXPECT_EQ(p["rows"][1]["first_name"], "Bernd");
  EXPECT_EQ(p["rows"][6]["member_number"], "7");
  EXPECT_EQ(p["rows"][4]["first_name"], nullptr);  // the reader refused the row
}

TEST_F(MemberImportMatching, InsertModeAbsentOrNamedStoresEveryRowAsBefore) {
  for (Json mode : {Json(), Json("insert")}) {
    SCOPED_TRACE(mode.dump());
    // Each pass first removes what the previous pass inserted, so both modes start from the setup
    // state.
    db().execute("DELETE FROM club_members WHERE club_id = ?1 AND created_at >= '2026-03-02'",
                 {club});
    Json r = run("import_members_file", file, mode);
    // Row 10 is the erased Ida Iltis: held back in every mode, also when every row is stored.
    EXPECT_EQ(r, Json({{"imported", 8},
                       {"skipped", 2},
                       {"errors", Json::array({"Zeile 6: Nachname fehlt", kRowErrors[3]})}}));
    EXPECT_EQ(members_named("Anna", "Alt"), 3);
    EXPECT_EQ(members_named("Emil", "Ernst"), 2);
  }
}

TEST_F(MemberImportMatching, NewModeCreatesOnlyTheNewMembersAndChangesNoStoredOne) {
  Json before = snapshot();
  Json r = run("import_members_file", file, "new");
  // In new mode, only rows 5 and 8 are created. All three matches count as unchanged, including
  // the two that differ, because stored members are not touched. The skips are the five failing
  // rows.
  EXPECT_EQ(r, Json({{"imported", 2},
                     {"updated", 0},
                     {"unchanged", 3},
                     {"skipped", 5},
                     {"errors", kRowErrors}}));
  Json after = snapshot();
  // Every member stored before is as it was; two rows were added.
  ASSERT_EQ(after.size(), before.size() + 2);
  // Each old record is looked up anywhere in the new snapshot, since inserted rows can sort
  // between existing ones by id.
  for (const Json& m : before) {
    EXPECT_NE(std::find(after.begin(), after.end(), m), after.end()) << m.dump();
  }
  // Row 11 is skipped as the same person as row 5, so Emil exists only once.
  EXPECT_EQ(members_named("Emil", "Ernst"), 1);
  EXPECT_EQ(members_named("Gerd", "Gans"), 1);
}

TEST_F(MemberImportMatching, UpdateModeUpdatesAndInsertsOnceAndTheSameFileAgainChangesNothing) {
  Json r = run("import_members_file", file, "update");
  // In update mode, rows 3 and 4 are rewritten and row 2 stays unchanged because its e-mail
  // differs only in case. The two new rows are inserted and the same five rows fail.
  EXPECT_EQ(r, Json({{"imported", 2},
                     {"updated", 2},
                     {"unchanged", 1},
                     {"skipped", 5},
                     {"errors", kRowErrors}}));
  // The stored timestamp has the form +00:00, although set_now is given a Z suffix.
  const std::string now = "2026-03-02T10:00:00+00:00";
  struct Check {
    std::string id;
    const char* column;
    std::string value;
  } checks[] = {
      {bernd, "phone", "0561 2"},
      {bernd, "updated_at", now},
      {clara, "address_city", "Göttingen"},
      // Case and blanks of the file are no change: the stored spelling stays.
      {clara, "last_name", "Czerny"},
      {clara, "updated_at", now},
      {clara, "member_number", "<null>"},
      {anna, "email", "anna@alt.de"},
      {anna, "updated_at", "2026-03-01T10:00:00+00:00"},
  };
  for (const auto& c : checks) {
    SCOPED_TRACE(c.column);
    EXPECT_EQ(field(c.id, c.column), c.value);
  }
  EXPECT_EQ(members_named("Emil", "Ernst"), 1);
  EXPECT_EQ(members_named("Gerd", "Gans"), 1);
  // The new member without a number gets the next after the highest (9, the erased member's).
  EXPECT_EQ(db().query_int("SELECT COUNT(*) FROM club_members WHERE first_name = 'Emil' AND "
                           "member_number = '10' AND join_date = '2026-03-02'"),
            1);

  // The clock moves to the third day, so any write in the second run would leave a new updated_at
  // and break the snapshot comparison.
  set_now("2026-03-03T10:00:00Z");
  Json before = snapshot();
  Json again = run("import_members_file", file, "update");
  EXPECT_EQ(again["imported"], 0);
  EXPECT_EQ(again["updated"], 0);
  // The second run counts 5 unchanged: the three old matches plus the two members created by the
  // first run. Row 11 now fails against the stored Emil Ernst (Nr. 10) instead of against row 5,
  // and its message is the fifth entry in the errors.
  EXPECT_EQ(again["unchanged"], 5);
  EXPECT_EQ(again["skipped"], 5);
  EXPECT_EQ(again["errors"][4], "Zeile 11: dasselbe Mitglied wie Zeile 5 (Emil Ernst (Nr. 10))");
  EXPECT_EQ(snapshot(), before);  // updated_at included
  Json preview = run("preview_members_import", file);
  EXPECT_EQ(preview["changed"], 0);
  EXPECT_EQ(preview["new"], 0);
}

TEST_F(MemberImportMatching, AnUnknownModeIsRefusedInGermanBeforeAnythingIsRead) {
  Json before = snapshot();
  // Mode names are compared exactly: "UPDATE" and the empty string are refused like an unknown
  // word.
  for (const char* mode : {"UPDATE", "", "ersetzen"}) {
    SCOPED_TRACE(mode);
    // The path does not exist. Getting the mode message instead of a file error shows that the
    // mode is checked first.
    std::string error = call_error(
        "import_members_file", {{"clubId", club}, {"path", "/fehlt/liste.csv"}, {"mode", mode}});
    EXPECT_EQ(error, std::string("Unbekannte Importart „") + mode +
                         "“: erlaubt sind „insert“ (alle Zeilen neu anlegen), „new“ (nur neue "
                         "Mitglieder anlegen) und „update“ (neue anlegen, vorhandene "
                         "aktualisieren).");
  }
  // A refused mode must leave the database unchanged.
  EXPECT_EQ(snapshot(), before);
}

TEST_F(MemberImportMatching, PreviewRefusesWhatTheImportRefuses) {
  fs::path other = dir.path() / "liste.txt";
  write_bytes(other, "Vorname;Nachname\nAnna;Alt\n");
  // Only the equality of the two commands' error texts is checked, for a .txt file and for a
  // missing file, not the wording itself.
  EXPECT_EQ(call_error("preview_members_import", {{"clubId", club}, {"path", other.string()}}),
            call_error("import_members_file", {{"clubId", club}, {"path", other.string()}}));
  fs::path missing = dir.path() / "fehlt.csv";
  EXPECT_EQ(call_error("preview_members_import", {{"clubId", club}, {"path", missing.string()}}),
            call_error("import_members_file", {{"clubId", club}, {"path", missing.string()}}));
}

// The spreadsheet formats go through the separate reader process and the same matching.
TEST_F(MemberImportMatching, AnXlsxListIsPreviewedAndUpdatedLikeTheCsvList) {
  spreadsheet::TextTable t;
  t.sheet_name = "Liste";
  t.header = {"Nr.", "Vorname", "Nachname", "Geburtsdatum", "Telefon"};
  // In the sheet, row 2 matches Bernd by number with a new phone. Row 3 matches Clara by
  // lower-case name and German birth date. Row 4 is new, and row 5 lacks a first name. That gives
  // 1 new, 2 matching, 1 changed and 1 failing.
  t.rows = {{"2", "Bernd", "Bach", "", "0561 3"},
            {"", "clara", "czerny", "09.09.1990", ""},
            {"", "Neu", "Mitglied", "", ""},
            {"", "", "Ohnevorname", "", ""}};
  fs::path xlsx = dir.path() / "liste.xlsx";
  spreadsheet::write_xlsx(xlsx, t);

  Json p = run("preview_members_import", xlsx);
  EXPECT_EQ(p["new"], 1);
  EXPECT_EQ(p["matching"], 2);
  EXPECT_EQ(p["changed"], 1);
  EXPECT_EQ(p["failing"], 1);
  EXPECT_EQ(p["rows"][0]["changes"][0]["new"], "0561 3");
  EXPECT_EQ(p["rows"][1]["member_id"], clara);
  EXPECT_EQ(p["rows"][3]["text"], "Zeile 5: Vorname fehlt");

  Json r = run("import_members_file", xlsx, "update");
  EXPECT_EQ(r["imported"], 1);
  EXPECT_EQ(r["updated"], 1);
  EXPECT_EQ(field(bernd, "phone"), "0561 3");
  // A repeated update counts 3 unchanged: Bernd with the phone already written, Clara, and the
  // member created by the previous run.
  EXPECT_EQ(run("import_members_file", xlsx, "update")["unchanged"], 3);
}

}  // namespace
}  // namespace talmora::testing
