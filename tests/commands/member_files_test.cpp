// Member lists: import from CSV, XLSX, XLS and ODS; export to CSV, XLSX and ODS.
#include <libxml/parser.h>
#include <zip.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <optional>

#include "core/dates.hpp"
#include "services/spreadsheet/csv.hpp"
#include "services/spreadsheet/sheet.hpp"
#include "services/spreadsheet/text_decode.hpp"
#include "test_app.hpp"

namespace talmora::testing {
namespace {

namespace fs = std::filesystem;

// One entry of a ZIP archive; nullopt when it is missing.
std::optional<std::string> zip_entry(const fs::path& path, const char* name) {
  // The archive is opened read-only; err receives libzip's open error code, but only a null handle
  // is acted on, so any failure to open yields nullopt.
  int err = 0;
  zip_t* z = zip_open(path.string().c_str(), ZIP_RDONLY, &err);
  if (!z) return std::nullopt;
  std::optional<std::string> out;
  zip_stat_t st;
  // zip_stat finds the entry by name and gives its uncompressed size, which sizes the buffer
  // before reading.
  if (zip_stat(z, name, 0, &st) == 0) {
    if (zip_file_t* f = zip_fopen(z, name, 0)) {
      std::string data(st.size, '\0');
      // Only a read that returns exactly st.size bytes sets the result; a short or failed read
      // leaves out empty, so the caller sees nullopt just as for a missing entry.
      if (zip_fread(f, data.data(), st.size) == static_cast<zip_int64_t>(st.size)) out = data;
      zip_fclose(f);
    }
  }
  // zip_discard closes the read-only archive without writing anything back.
  zip_discard(z);
  return out;
}

// The nineteen member columns the tests compare, in the order used by the SELECT in stored() and
// by member_row(). Adding a stored column means adding its name here so that both sides stay
// aligned.
constexpr std::array<std::string_view, 19> kStoredFields = {"member_number",
                                                            "first_name",
                                                            "last_name",
                                                            "email",
                                                            "phone",
                                                            "date_of_birth",
                                                            "gender",
                                                            "address_street",
                                                            "address_zip",
                                                            "address_city",
                                                            "join_date",
                                                            "exit_date",
                                                            "status",
                                                            "role",
                                                            "iban",
                                                            "bic",
                                                            "notes",
                                                            "sepa_mandate_ref",
                                                            "sepa_mandate_date"};

// Fixture for the import tests: each test starts with a fresh club and a fixed clock, and the
// helpers wrap the import commands and read back what was stored.
class MemberFiles : public AppTest {
 protected:
  MemberFiles() {
    // Fixing the clock makes defaults derived from today reproducible: a row without a join date
    // gets 2026-03-01, and mandate dates are judged against that day.
    set_now("2026-03-01T10:00:00Z");
    club = make_club();
  }

  // Runs the import command for this fixture's club and returns its JSON result; command can name
  // another import command, such as import_members_csv.
  Json import_file(const fs::path& path, const std::string& command = "import_members_file") {
    return call(command, {{"clubId", club}, {"path", path.string()}});
  }
  // Makes the same call as import_file but expects the command to fail, and returns its error
  // message.
  std::string import_error(const fs::path& path,
                           const std::string& command = "import_members_file") {
    return call_error(command, {{"clubId", club}, {"path", path.string()}});
  }
  // Writes content byte for byte into the test directory and returns the path; reusing a name
  // overwrites the earlier file, so pass a different name to keep two lists.
  fs::path csv(const std::string& content, const std::string& name = "liste.csv") {
    fs::path p = dir.path() / name;
    write_bytes(p, content);
    return p;
  }
  // Stored member columns of a club, in file order of the import (creation order).
  Json stored(const std::string& club_id) {
    // ORDER BY rowid returns members in insertion order, which the import keeps equal to the order
    // of the rows in the file.
    return db().query_records(
        "SELECT " + columns() + " FROM club_members WHERE club_id = ?1 ORDER BY rowid",
        kStoredFields, {club_id});
  }
  // Builds the comma-separated column list from kStoredFields, e.g. "member_number, first_name,
  // ..." with no leading separator.
  static std::string columns() {
    std::string s;
    for (auto f : kStoredFields) s += (s.empty() ? "" : ", ") + std::string(f);
    return s;
  }

  std::string club;
};

// Builds one expected stored row: every stored field is first set to null and the given pairs then
// overwrite it, so a field left out must be stored as NULL for the comparison to pass.
Json member_row(std::initializer_list<std::pair<const char*, const char*>> values) {
  Json row = Json::object();
  for (auto f : kStoredFields) row[std::string(f)] = nullptr;
  // A null C string maps to JSON null, which lets callers write a conditional value such as
  // numbered ? "1" : nullptr.
  for (auto& [k, v] : values) row[k] = v ? Json(v) : Json();
  return row;
}

// The four complete members every fixture holds, as the user expects them stored.
Json fixture_members(bool latin_name, bool numbered) {
  // latin_name swaps the third member's last name to the spelling with a plain i. numbered gives
  // that member the number "1", which the import assigns because its row carries no number and the
  // club holds no numbered member yet; null stands for an import that assigns no numbers.
  return Json::array({
      member_row({{"member_number", "101"},
                  {"first_name", "Jürgen"},
                  {"last_name", "Müller"},
                  {"email", "juergen.mueller@example.org"},
                  {"phone", "0171 2345678"},
                  {"date_of_birth", "1961-04-12"},
                  {"gender", "male"},
                  {"address_street", "Lindenstraße 3"},
                  {"address_zip", "34117"},
                  {"address_city", "Kassel"},
                  {"join_date", "2004-05-01"},
                  {"status", "active"},
                  {"role", "board"},
                  {"iban", "DE02120300000000202051"},
                  {"bic", "BYLADEM1001"},
                  {"notes", "Gründungsmitglied"}}),
      member_row({{"member_number", "102"},
                  {"first_name", "Sabine"},
                  {"last_name", "Weiß"},
                  {"email", "s.weiss@example.org"},
                  {"phone", "0561 99887"},
                  {"date_of_birth", "1975-11-30"},
                  {"gender", "female"},
                  {"address_street", "Am Anger 7a"},
                  {"address_zip", "34119"},
                  {"address_city", "Kassel"},
                  {"join_date", "2010-01-15"},
                  {"status", "active"},
                  {"role", "treasurer"},
                  {"iban", "DE02500105170137075030"},
                  {"bic", "INGDDEFFXXX"}}),
      member_row({{"member_number", numbered ? "1" : nullptr},
                  {"first_name", "Özlem"},
                  {"last_name", latin_name ? "Yilmaz" : "Yılmaz"},
                  {"email", "oezlem@example.org"},
                  {"date_of_birth", "1990-02-28"},
                  {"gender", "female"},
                  {"address_street", "Königstor 12"},
                  {"address_zip", "34117"},
                  {"address_city", "Kassel"},
                  {"join_date", "2019-09-01"},
                  {"status", "active"},
                  {"role", "member"},
                  {"notes", "Trainerin, Jugend"}}),
      member_row({{"member_number", "104"},
                  {"first_name", "Ludwig"},
                  {"last_name", "van Beethoven"},
                  {"date_of_birth", "1999-12-17"},
                  {"gender", "male"},
                  {"join_date", "2021-03-01"},
                  {"status", "inactive"},
                  {"role", "member"},
                  {"iban", "DE89 3704 0044 0532 0130 00"},
                  {"bic", "COBADEFFXXX"},
                  {"notes", "sagt \"Hallo\""}}),
  });
}

// Every list a club may bring, whatever program saved it, gives the same members.
class FixtureImport : public MemberFiles, public ::testing::WithParamInterface<const char*> {};

TEST_P(FixtureImport, ImportsTheFourCompleteMembersAndReportsTheIncompleteRows) {
  std::string name = GetParam();
  // Lists written by other programs than LibreOffice are kept in this repository.
  fs::path own = own_fixture("members/" + name);
  // A fixture kept in this repository takes precedence over the shared fixture of the same name.
  Json r = import_file(fs::exists(own) ? own : fixture("members/" + name));
  EXPECT_EQ(
      r.dump(),
      R"({"imported":4,"skipped":2,"errors":["Zeile 6: Vorname fehlt","Zeile 7: Nachname fehlt"]})");
  // Only the cp1252 and excel-de lists expect the plain-i spelling of Yılmaz; every other format
  // must keep the dotless ı.
  EXPECT_EQ(
      stored(club),
      fixture_members(name == "mitglieder-cp1252.csv" || name == "mitglieder-excel-de.csv", true));
}

// Each name becomes one instance of the test above, run against a fresh club.
INSTANTIATE_TEST_SUITE_P(AllFormats, FixtureImport,
                         ::testing::Values("mitglieder.csv", "mitglieder-bom.csv",
                                           "mitglieder-cp1252.csv", "mitglieder-utf16le.csv",
                                           "mitglieder-komma.csv", "mitglieder-excel-de.csv",
                                           "mitglieder.xlsx", "mitglieder.xls", "mitglieder.ods",
                                           // openpyxl: sheet named by an absolute path
                                           "mitglieder-openpyxl.xlsx", "mitglieder-xlsxwriter.xlsx",
                                           // every text an inline string
                                           "mitglieder-xlsxwriter-inline.xlsx",
                                           "mitglieder-inline.xlsx", "mitglieder-absolut.xlsx",
                                           // days counted from 1904, as Mac programs save them
                                           "mitglieder-1904.xlsx",
                                           // null date 1904: date cells are ISO text all the same
                                           "mitglieder-1904.ods"));

// An XLS workbook records its date system in its DATEMODE record (0x0022: 0 counts days from
// 1900, 1 from 1904). The same stored numbers in a 1904 workbook are days 4 years and 1 day later,
// as the spreadsheet program that saved it shows them.
TEST_F(MemberFiles, XlsInThe1904DateSystemCountsFrom1904) {
  // Starting from the 1900-based workbook, the test patches one value and expects every date to
  // shift by the 1904 offset.
  std::string bytes = read_bytes(fixture("members/mitglieder.xls"));
  // The pattern is the DATEMODE record as described in the comment above: its two-byte id, a
  // two-byte length of 2 and the value 0. The explicit length 6 keeps the embedded zero bytes in
  // the string.
  const std::string date_mode("\x22\x00\x02\x00\x00\x00", 6);
  size_t at = bytes.find(date_mode);
  ASSERT_NE(at, std::string::npos);
  // Requiring exactly one match ensures that the patch changes the date-mode record and no other
  // bytes that happen to look the same.
  ASSERT_EQ(bytes.find(date_mode, at + 1), std::string::npos);
  // Offset 4 is the low byte of the record's value, so writing 1 switches the workbook to the 1904
  // system.
  bytes[at + 4] = '\x01';
  fs::path p = dir.path() / "mitglieder-1904.xls";
  write_bytes(p, bytes);
  EXPECT_EQ(import_file(p)["imported"], 4);
  Json dates = db().query_records(
      "SELECT date_of_birth, join_date FROM club_members WHERE club_id = ?1 ORDER BY rowid",
      std::array<std::string_view, 2>{"b", "j"}, {club});
  // Worked example: the first member's birth date 1961-04-12 becomes 1965-04-13, four years and
  // one day later, and the join date 2004-05-01 becomes 2008-05-02.
  EXPECT_EQ(dates.dump(),
            R"([{"b":"1965-04-13","j":"2008-05-02"},{"b":"1979-12-01","j":"2014-01-16"},)"
            R"({"b":"1994-03-01","j":"2023-09-02"},{"b":"2003-12-18","j":"2025-03-02"}])");
}

// import_members_csv parses any path as CSV regardless of its extension. Unlike
// import_members_file, it leaves a member whose row has no number without one.
TEST_F(MemberFiles, CsvCommandAssignsNoNumbersAndIgnoresTheExtension) {
  fs::path p = dir.path() / "liste.txt";
  fs::copy_file(fixture("members/mitglieder.csv"), p);
  Json r = import_file(p, "import_members_csv");
  EXPECT_EQ(r["imported"], 4);
  // With numbered false, the third member, whose row has no number, is expected with a null member
  // number.
  EXPECT_EQ(stored(club), fixture_members(false, false));
}

// Extension matching ignores case, so .XLSX selects the XLSX reader.
TEST_F(MemberFiles, UpperCaseExtensionIsRecognised) {
  fs::path p = dir.path() / "LISTE.XLSX";
  fs::copy_file(fixture("members/mitglieder.xlsx"), p);
  EXPECT_EQ(import_file(p)["imported"], 4);
}

TEST_F(MemberFiles, MinimalListGetsDefaultsTodayAndTheNextNumber) {
  // A list holding only the two required columns still imports, with every other field taken from
  // defaults.
  Json r = import_file(csv("Vorname;Nachname\nAnna;Alt\n"));
  EXPECT_EQ(r.dump(), R"({"imported":1,"skipped":0,"errors":[]})");
  // Defaults traced: member number 1 as the first in an empty club, the join date from the fixed
  // clock, status active and role member; all other fields stay null.
  EXPECT_EQ(stored(club), Json::array({member_row({{"member_number", "1"},
                                                   {"first_name", "Anna"},
                                                   {"last_name", "Alt"},
                                                   {"join_date", "2026-03-01"},
                                                   {"status", "active"},
                                                   {"role", "member"}})}));
  // Both time columns carry the one import timestamp.
  Json times = db().query_record("SELECT created_at, updated_at FROM club_members",
                                 std::array<std::string_view, 2>{"c", "u"});
  // The timestamp is the fixed clock written with an explicit +00:00 offset rather than Z.
  EXPECT_EQ(times["c"], "2026-03-01T10:00:00+00:00");
  EXPECT_EQ(times["u"], times["c"]);
}

// A missing join date is the local day, as the form and the reports see it: just after midnight
// in Berlin the UTC day is still the one before.
TEST_F(MemberFiles, MissingJoinDateIsTheLocalDayAroundMidnight) {
  // TZ is saved and restored because the local day depends on the process time zone, and later
  // tests must see the same zone they started with.
  std::optional<std::string> saved_tz;
  if (const char* tz = std::getenv("TZ")) saved_tz = tz;
  setenv("TZ", "Europe/Berlin", 1);
  // tzset makes the C library reread TZ; without it, local time conversions could keep using the
  // previous zone.
  tzset();
  struct Case {
    const char* now_utc;
    const char* join_date;
  };
  // Berlin is UTC+1 in winter and UTC+2 in summer, so each case sits a second or a few minutes to
  // one side of local midnight.
  const Case cases[] = {
      {"2026-03-01T22:59:59Z", "2026-03-01"},  // 23:59:59 in winter time
      {"2026-03-01T23:00:00Z", "2026-03-02"},  // 00:00 local, UTC still on the 1st
      {"2026-03-01T23:30:00Z", "2026-03-02"},
      {"2026-06-30T21:59:59Z", "2026-06-30"},  // 23:59:59 in summer time (UTC+2)
      {"2026-06-30T22:15:00Z", "2026-07-01"},
      {"2026-12-31T23:05:00Z", "2027-01-01"},  // a new year locally
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.now_utc);
    set_now(c.now_utc);
    // A separate club per case keeps each stored() lookup down to the single member of that case.
    std::string target = make_club(std::string("Mitternacht ") + c.now_utc);
    Json r = call("import_members_file",
                  {{"clubId", target}, {"path", csv("Vorname;Nachname\nAnna;Alt\n").string()}});
    EXPECT_EQ(r["imported"], 1);
    EXPECT_EQ(stored(target)[0]["join_date"], c.join_date);
    // The date helper must give the same local day as the import, which ties this test's
    // expectations to that helper.
    EXPECT_EQ(local_iso_date(parse_utc(c.now_utc)), c.join_date);
  }
  if (saved_tz)
    setenv("TZ", saved_tz->c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
}

TEST_F(MemberFiles, NumbersContinueAfterTheHighestExistingOne) {
  // Existing numbers: 7, M-12 and abc in this club, and 500 in another club.
  make_member(club, "A", "Sieben", {{"member_number", "7"}});
  make_member(club, "B", "Zwoelf", {{"member_number", "M-12"}});
  make_member(club, "C", "Text", {{"member_number", "abc"}});
  std::string other = make_club("Anderer Verein");
  make_member(other, "D", "Fremd", {{"member_number", "500"}});

  // The second row carries its own number, 99; the first and third rows have none and get numbers
  // assigned.
  import_file(csv("Nr.;Vorname;Nachname\n;Anna;Alt\n99;Bert;Berg\n;Carl;Cee\n"));
  Json numbers = db().query_records(
      "SELECT member_number FROM club_members WHERE club_id = ?1 AND first_name IN ('Anna', "
      "'Bert', 'Carl') ORDER BY first_name",
      std::array<std::string_view, 1>{"n"}, {club});
  // Traced: the highest existing number in this club counts as 12, from M-12. abc adds nothing and
  // the other club's 500 is not considered, so Anna gets 13 and Carl 14. Bert's 99 from the file
  // does not move the counter.
  EXPECT_EQ(numbers.dump(), R"([{"n":"13"},{"n":"99"},{"n":"14"}])");
}

// Each case imports into its own club, so the row count checked per case counts only that case's
// members.
TEST_F(MemberFiles, RowOutcomes) {
  struct Case {
    const char* name;
    std::string content;
    // imported is the expected count of stored rows; errors holds the expected messages, and
    // skipped must equal their count.
    int imported;
    std::vector<std::string> errors;
  } cases[] = {
      {"comma separated", "Vorname,Nachname\r\nAnna,Alt\r\n", 1, {}},
      {"blank last name, then empty first name",
       "Vorname;Nachname\nAnna;   \n;Bert\n",
       0,
       {"Zeile 2: Nachname fehlt", "Zeile 3: Vorname fehlt"}},
      {"empty file", "", 0, {}},
      {"header only", "Vorname;Nachname\n", 0, {}},
      {"short row", "Vorname;Nachname;Ort\nAnna\n", 0, {"Zeile 2: Nachname fehlt"}},
      {"quoted line break is one row",
       "Vorname;Nachname;Notizen\nAnna;Alt;\"a\nb\"\n;Bert;x\n",
       1,
       {"Zeile 3: Vorname fehlt"}},
      {"unclosed quote",
       "Vorname;Nachname\nAnna;Alt\nBert;\"Bo\nCarl;Cee\n",
       1,
       {"Zeile 3: Anführungszeichen bis zum Dateiende nicht geschlossen"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string target = make_club(c.name);
    Json r = call("import_members_file", {{"clubId", target}, {"path", csv(c.content).string()}});
    EXPECT_EQ(r["imported"], c.imported);
    // Every skipped row produces one error message, so skipped equals errors.size().
    EXPECT_EQ(r["skipped"], c.errors.size());
    EXPECT_EQ(r["errors"], Json(c.errors));
    // The database count must match imported, so no reported success goes unstored and no failed
    // row gets stored.
    EXPECT_EQ(db().query_int("SELECT COUNT(*) FROM club_members WHERE club_id = ?1", {target}),
              c.imported);
  }
}

// The header cells carry surrounding spaces, mixed case and alias names. The rows carry German
// dates, a date-like note, a two-digit year and an impossible day.
TEST_F(MemberFiles, HeadersAliasesAndGermanDates) {
  import_file(
      csv("  E-MAIL ;Vorname;Nachname;Email Adresse;Geb;Eintritt;Austritt;Nr.;Ort;Wohnort;Notizen\n"
          " a@b.de ;Anna;Alt;nicht@gelesen;12.4.1961;01.05.2004;31.12.2025;M-3;Alt;Neu;1.5.2004\n"
          "x;Bert;Berg;;31.02.2020;2004-05-01;12.04.61;;;\n"));
  Json rows = stored(club);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0]["email"], "a@b.de");
  // German dates with or without leading zeros, like 12.4.1961, are stored in ISO form.
  EXPECT_EQ(rows[0]["date_of_birth"], "1961-04-12");
  EXPECT_EQ(rows[0]["join_date"], "2004-05-01");
  EXPECT_EQ(rows[0]["exit_date"], "2025-12-31");
  EXPECT_EQ(rows[0]["member_number"], "M-3");
  EXPECT_EQ(rows[0]["address_city"], "Neu");  // the later column wins
  EXPECT_EQ(rows[0]["notes"], "1.5.2004");    // only date columns are converted
  // Not a real day, or not in the German form: kept as found.
  EXPECT_EQ(rows[1]["date_of_birth"], "31.02.2020");
  // A two-digit year is not in the accepted form and also stays as written.
  EXPECT_EQ(rows[1]["exit_date"], "12.04.61");
  // Numbers in the file itself do not move the next free number.
  EXPECT_EQ(rows[1]["member_number"], "1");
}

// The first row fails validation before any insert is tried; the two complete rows reach the
// database and fail on the club reference.
TEST_F(MemberFiles, UnknownClubMakesEveryInsertFailAndStoresNothing) {
  Json r = call("import_members_file",
                {{"clubId", "kein-verein"},
                 {"path", csv("Vorname;Nachname\n;Ohne\nAnna;Alt\nBert;Berg\n").string()}});
  // Insert failures are reported as "first last: database message", in file order, after the
  // validation error.
  EXPECT_EQ(
      r.dump(),
      R"({"imported":0,"skipped":3,"errors":["Zeile 2: Vorname fehlt",)"
      R"("Anna Alt: FOREIGN KEY constraint failed","Bert Berg: FOREIGN KEY constraint failed"]})");
  EXPECT_EQ(count("club_members"), 0);
}

TEST_F(MemberFiles, AFailedRowDoesNotUndoTheOthers) {
  // A trigger refuses one name; the rows around it must stay.
  db().exec(
      "CREATE TRIGGER refuse BEFORE INSERT ON club_members WHEN NEW.last_name = 'Nein' "
      "BEGIN SELECT RAISE(ABORT, 'abgelehnt'); END");
  Json r = import_file(csv("Vorname;Nachname\nAnna;Alt\nBert;Nein\nCarl;Cee\n"));
  // Anna and Carl, the rows before and after the refused one, are both kept.
  EXPECT_EQ(r["imported"], 2);
  EXPECT_EQ(r["errors"], Json::array({"Bert Nein: abgelehnt"}));
  EXPECT_EQ(count("club_members"), 2);
  // The import must not leave a transaction open after a failing row, or later writes would run
  // inside it.
  EXPECT_FALSE(db().in_transaction());
}

TEST_F(MemberFiles, FilesThatCannotBeReadFailClearlyAndStoreNothing) {
  // The valid XLSX bytes are used to build a truncated copy below.
  fs::path xlsx = fixture("members/mitglieder.xlsx");
  std::string xlsx_bytes = read_bytes(xlsx);
  struct Case {
    const char* name;
    std::string file;
    // content doubles as a switch: an empty string means no file is written, which produces the
    // missing-file cases.
    std::string content;  // written to the file unless empty
    std::string error;
    // Set when the reader's detail text after the prefix is not fixed, so only the start of the
    // message is compared.
    bool prefix_only = false;
  } cases[] = {
      {"unknown extension", "liste.txt", "Vorname;Nachname\n",
       "Nicht unterstütztes Dateiformat: .txt"},
      {"no extension", "liste", "Vorname;Nachname\n", "Nicht unterstütztes Dateiformat: ."},
      {"csv named xlsx", "liste.xlsx", "Vorname;Nachname\nAnna;Alt\n",
       "Datei konnte nicht geöffnet werden: Die Datei ist keine gültige XLSX-Datei (kein lesbares "
       "ZIP-Archiv)"},
      {"csv named ods", "liste.ods", "Vorname;Nachname\nAnna;Alt\n",
       "Datei konnte nicht geöffnet werden: Die Datei ist keine gültige ODS-Datei (kein lesbares "
       "ZIP-Archiv)"},
      {"csv named xls", "liste.xls", "Vorname;Nachname\nAnna;Alt\n",
       "Datei konnte nicht geöffnet werden: keine XLS-Datei (kein Excel-97-2003-Format)"},
      {"truncated xlsx", "kaputt.xlsx", xlsx_bytes.substr(0, xlsx_bytes.size() / 2),
       "Datei konnte nicht geöffnet werden: Die Datei ist keine gültige XLSX-Datei (kein "
       "lesbares ZIP-Archiv)"},
      {"truncated xls", "kaputt.xls", read_bytes(fixture("members/mitglieder.xls")).substr(0, 4000),
       "Datei konnte nicht geöffnet werden: ", true},
      {"missing xlsx", "fehlt.xlsx", "",
       "Datei konnte nicht geöffnet werden: Datei oder Ordner nicht gefunden"},
      {"missing csv", "fehlt.csv", "",
       "Datei konnte nicht gelesen werden: Datei oder Ordner nicht gefunden"},
      {"csv header with unclosed quote", "kopf.csv", "\"Vorname;Nachname\nAnna;Alt\n",
       "Datei konnte nicht gelesen werden: Kopfzeile: Anführungszeichen bis zum Dateiende nicht "
       "geschlossen"},
  };
  // Every case reuses this fixture's club, and the final count proves that none of the failures
  // stored a member.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path p = dir.path() / c.file;
    // Files are written afresh per case; the missing-file cases rely on no earlier case having
    // created their names.
    if (!c.content.empty()) write_bytes(p, c.content);
    std::string error = import_error(p);
    if (c.prefix_only) {
      // The message is streamed on failure so that the actual text shows in the test output.
      EXPECT_TRUE(error.starts_with(c.error)) << error;
    } else {
      EXPECT_EQ(error, c.error);
    }
  }
  // An XLSX whose sheet has no header row is refused as empty rather than imported as zero
  // members.
  EXPECT_EQ(import_error(fixture("members/leer.xlsx")), "Datei ist leer (keine Kopfzeile)");
  EXPECT_EQ(count("club_members"), 0);
}

// An XLSX whose XML declares nested entities that would expand to gigabytes.
TEST_F(MemberFiles, EntityExpansionIsRefused) {
  // The shared strings part holds the header texts, so changing it changes what the reader sees as
  // the header.
  auto entry = zip_entry(fixture("members/mitglieder.xlsx"), "xl/sharedStrings.xml");
  ASSERT_TRUE(entry.has_value()) << "shared fixture missing: "
                                 << fixture("members/mitglieder.xlsx");
  std::string strings = *entry;
  // The DOCTYPE declares e0 as "lol" and each of e1 to e9 as ten references to the one before, so
  // e9 expands to 10^9 copies of "lol", about 3 GB of text.
  std::string dtd = "<!DOCTYPE sst [<!ENTITY e0 \"lol\">";
  for (int k = 1; k < 10; ++k) {
    dtd += "<!ENTITY e" + std::to_string(k) + " \"";
    for (int i = 0; i < 10; ++i) dtd += "&e" + std::to_string(k - 1) + ";";
    dtd += "\">";
  }
  dtd += "]>";
  // The DTD must follow the XML declaration, so it is inserted right after the declaration's
  // closing "?>".
  size_t decl_end = strings.find("?>") + 2;
  strings.insert(decl_end, dtd);
  size_t vorname = strings.find("Vorname");
  // Replacing the header text "Vorname" with a reference to e9 makes the reader meet the expansion
  // while reading the header.
  strings.replace(vorname, 7, "&e9;");

  fs::path bomb = dir.path() / "bombe.xlsx";
  fs::copy_file(fixture("members/mitglieder.xlsx"), bomb);
  int err = 0;
  // Flags 0 open the copy for writing; zip_close below writes the changed archive back to disk.
  zip_t* z = zip_open(bomb.string().c_str(), 0, &err);
  ASSERT_NE(z, nullptr);
  // With freep 0, libzip does not take ownership of the buffer, so strings must stay alive until
  // zip_close has written it, which it does as a local of this test.
  zip_source_t* src = zip_source_buffer(z, strings.data(), strings.size(), 0);
  // ZIP_FL_OVERWRITE replaces the existing entry of the same name instead of failing because the
  // name already exists.
  ASSERT_GE(zip_file_add(z, "xl/sharedStrings.xml", src, ZIP_FL_OVERWRITE), 0);
  ASSERT_EQ(zip_close(z), 0);

  std::string error = import_error(bomb);
  // The refusal may surface while opening the workbook or while reading the sheet, so either
  // message prefix passes.
  EXPECT_TRUE(error.starts_with("Tabellenblatt konnte nicht gelesen werden: ") ||
              error.starts_with("Datei konnte nicht geöffnet werden: "))
      << error;
  EXPECT_EQ(count("club_members"), 0);
}

// Members with everything an export must carry safely.
class MemberExport : public MemberFiles {
 protected:
  // Two members that stress an export. Zorn has left the club. Ahorn has an umlaut in the first
  // name, a semicolon in the street, quotes and a line break in the notes, a leading zero in the
  // postcode, and custom fields.
  MemberExport() {
    std::string zorn = make_member(
        club, "Bert", "Zorn",
        {{"member_number", "M-2"}, {"email", "bert@example.org"}, {"join_date", "2019-01-01"}});
    // Exit date and status are set through update_member after the member is created.
    call("update_member",
         {{"id", zorn}, {"data", {{"exit_date", "2025-12-31"}, {"status", "exited"}}}});
    make_member(club, "Änne", "Ahorn",
                {{"member_number", "17"},
                 {"phone", "0561 1"},
                 {"date_of_birth", "1980-02-29"},
                 {"gender", "female"},
                 {"address_street", "Weg 1; Hinterhaus"},
                 {"address_zip", "01067"},
                 {"address_city", "Dresden"},
                 {"role", "board"},
                 {"iban", "DE89 3704 0044 0532 0130 00"},
                 {"bic", "COBADEFFXXX"},
                 {"sepa_mandate_ref", "MANDAT-17"},
                 {"sepa_mandate_date", "2021-03-04"},
                 {"notes", "sagt \"Hallo\"\nzweite Zeile"},
                 {"custom_fields", "{\"Schuhgröße\":\"42\"}"}});
  }

  // The expected export rows, sorted by last name.
  static std::vector<std::vector<std::string>> expected_rows() {
    // German words and dates, as a reader of the list expects them.
    return {
        {"17",
         "Änne",
         "Ahorn",
         "",
         "0561 1",
         "29.02.1980",
         "weiblich",
         "Weg 1; Hinterhaus",
         "01067",
         "Dresden",
         "01.01.2020",
         "",
         "aktiv",
         "Vorstand",
         "DE89 3704 0044 0532 0130 00",
         "COBADEFFXXX",
         "MANDAT-17",
         "04.03.2021",
         "sagt \"Hallo\"\nzweite Zeile",
         ""},
        {"M-2",        "Bert",       "Zorn",        "bert@example.org", "", "", "", "", "", "",
         "01.01.2019", "31.12.2025", "ausgetreten", "Mitglied",         "", "", "", "", "", ""}};
  }
  // The twenty German headings of the export, in column order; the last one, Beitragskategorie, is
  // not among the stored fields.
  static std::vector<std::string> expected_header() {
    return {"Mitgliedsnr.",
            "Vorname",
            "Nachname",
            "E-Mail",
            "Telefon",
            "Geburtsdatum",
            "Geschlecht",
            "Straße",
            "PLZ",
            "Ort",
            "Eintrittsdatum",
            "Austrittsdatum",
            "Status",
            "Rolle",
            "IBAN",
            "BIC",
            "Mandatsreferenz",
            "Mandatsdatum",
            "Notizen",
            "Beitragskategorie"};
  }

  // Exports this fixture's club to a file in the test directory; the command is expected to return
  // null JSON, meaning success without a result.
  fs::path export_to(const std::string& name, const std::string& command = "export_members_file") {
    fs::path p = dir.path() / name;
    EXPECT_EQ(call(command, {{"clubId", club}, {"path", p.string()}}), Json());
    return p;
  }
};

// The bytes are compared whole, so any change to separators, quoting, line endings or column order
// shows up here.
TEST_F(MemberExport, CsvIsExactlyWhatSpreadsheetProgramsRead) {
  fs::path p = export_to("out.csv");
  // Traced: the street containing a semicolon is quoted, the quotes in the note are doubled, its
  // line break stays inside the quotes, and rows end with a bare LF.
  EXPECT_EQ(
      read_bytes(p),
      "Mitgliedsnr.;Vorname;Nachname;E-Mail;Telefon;Geburtsdatum;Geschlecht;Straße;PLZ;Ort;"
      "Eintrittsdatum;Austrittsdatum;Status;Rolle;IBAN;BIC;Mandatsreferenz;Mandatsdatum;Notizen;"
      "Beitragskategorie\n"
      "17;Änne;Ahorn;;0561 1;29.02.1980;weiblich;\"Weg 1; Hinterhaus\";01067;Dresden;"
      "01.01.2020;;aktiv;Vorstand;DE89 3704 0044 0532 0130 00;COBADEFFXXX;MANDAT-17;04.03.2021;"
      "\"sagt \"\"Hallo\"\"\nzweite Zeile\";\n"
      "M-2;Bert;Zorn;bert@example.org;;;;;;;01.01.2019;31.12.2025;ausgetreten;Mitglied;;;;;;\n");
  // The CSV command writes CSV whatever the extension; an existing file is replaced.
  write_bytes(dir.path() / "out.dat", std::string(100000, 'x'));
  // The 100000-byte file must be fully replaced; equal bytes prove it was truncated, not
  // overwritten in place.
  fs::path dat = export_to("out.dat", "export_members_csv");
  EXPECT_EQ(read_bytes(dat), read_bytes(p));
}

// Each written format, read back with our own readers, holds exactly the member table; and
// imported into another club it gives the same members again.
// The export of what the screen shows: the given members in the given order; ids of another
// club are left out.
TEST_F(MemberExport, ShownMembersOnlyInTheirOrder) {
  // list_members returns Ahorn before Zorn, which the names ahorn and zorn below rely on.
  Json all = call("list_members", {{"clubId", club}, {"filters", Json::object()}});
  ASSERT_EQ(all.size(), 2u);
  std::string ahorn = all[0]["id"], zorn = all[1]["id"];
  // A member of another club, whose id must not be exported through this club.
  std::string foreign = make_member(make_club("Fremd"), "Otto", "Fremd");
  fs::path p = dir.path() / "auswahl.csv";
  EXPECT_EQ(
      call("export_members_file",
           {{"clubId", club}, {"path", p.string()}, {"memberIds", {zorn, foreign, "unbekannt"}}}),
      Json());
  // Reading the file back with the app's own CSV reader: only Zorn remains, with his last name in
  // the third field.
  auto table = spreadsheet::read_csv(spreadsheet::decode_text(read_bytes(p)));
  ASSERT_EQ(table.rows.size(), 1u);
  EXPECT_EQ(table.rows[0].fields[2], "Zorn");
  // Exporting in reverse order and importing into a new club shows that each format keeps the
  // given order.
  for (const char* ext : {"xlsx", "ods", "csv"}) {
    SCOPED_TRACE(ext);
    fs::path q = dir.path() / (std::string("umgekehrt.") + ext);
    call("export_members_file",
         {{"clubId", club}, {"path", q.string()}, {"memberIds", {zorn, ahorn}}});
    std::string copy = make_club(std::string("Umgekehrt ") + ext);
    EXPECT_EQ(call("import_members_file", {{"clubId", copy}, {"path", q.string()}})["imported"], 2);
    // Imported in file order: Zorn first.
    EXPECT_EQ(stored(copy)[0]["last_name"], "Zorn");
    EXPECT_EQ(stored(copy)[1]["last_name"], "Ahorn");
  }
  // An empty list writes the header alone.
  call("export_members_file",
       {{"clubId", club}, {"path", p.string()}, {"memberIds", Json::array()}});
  EXPECT_EQ(spreadsheet::read_csv(spreadsheet::decode_text(read_bytes(p))).rows.size(), 0u);
}

// The words of the export and the codes are both read, in any case; other text stays as it is.
TEST_F(MemberFiles, ImportReadsGermanWordsAndCodes) {
  // Traced: German words such as aktiv, vorstand and Männlich, and the codes themselves, map to
  // codes whatever their case; ruhend, Trainer and W match nothing and are stored as written.
  import_file(
      csv("Vorname;Nachname;Status;Rolle;Geschlecht\n"
          "A;Eins;aktiv;Mitglied;weiblich\n"
          "B;Zwei;AUSGETRETEN;vorstand;Männlich\n"
          "C;Drei;inactive;treasurer;diverse\n"
          "D;Vier;Ausstehend;Ehrenmitglied;DIVERS\n"
          "E;Fünf;ruhend;Trainer;W\n"));
  Json rows = stored(club);
  std::vector<std::string> got;
  for (const auto& r : rows)
    got.push_back(r["status"].get<std::string>() + "|" + r["role"].get<std::string>() + "|" +
                  r["gender"].get<std::string>());
  EXPECT_EQ(got, (std::vector<std::string>{"active|member|female", "exited|board|male",
                                           "inactive|treasurer|diverse", "pending|honorary|diverse",
                                           "ruhend|Trainer|W"}));
}

TEST_F(MemberExport, RoundTripThroughEveryFormat) {
  // Each format is exported, read back with the app's readers, then imported into a new club and
  // compared column by column with the original.
  for (const char* ext : {"csv", "xlsx", "ods"}) {
    SCOPED_TRACE(ext);
    fs::path p = export_to(std::string("mitglieder.") + ext);

    std::vector<std::vector<std::string>> rows;
    // The CSV reader returns the header separately from the rows, so it is put in front to match
    // the expected table.
    if (std::string(ext) == "csv") {
      auto table = spreadsheet::read_csv(spreadsheet::decode_text(read_bytes(p)));
      rows.push_back(table.header);
      for (auto& r : table.rows) rows.push_back(r.fields);
    } else {
      auto kind = std::string(ext) == "xlsx" ? spreadsheet::WorkbookKind::xlsx
                                             : spreadsheet::WorkbookKind::ods;
      for (auto& r : spreadsheet::read_first_sheet(p, kind).rows) {
        // resize makes each read row exactly as long as the header, padding with empty strings, so
        // rows compare with the 20-column expectation whatever count of cells the reader returned.
        r.cells.resize(expected_header().size());
        rows.push_back(r.cells);
      }
    }
    auto expected = expected_rows();
    expected.insert(expected.begin(), expected_header());
    EXPECT_EQ(rows, expected);

    std::string copy = make_club(std::string("Kopie ") + ext);
    Json r = call("import_members_file", {{"clubId", copy}, {"path", p.string()}});
    EXPECT_EQ(r["imported"], 2);
    // Both clubs are read ordered by last name, since the comparison must not depend on insertion
    // order.
    Json original = db().query_records(
        "SELECT " + columns() + " FROM club_members WHERE club_id = ?1 ORDER BY last_name",
        kStoredFields, {club});
    Json again = db().query_records(
        "SELECT " + columns() + " FROM club_members WHERE club_id = ?1 ORDER BY last_name",
        kStoredFields, {copy});
    // Equality over all stored fields, dates included, means that no value is lost or altered by
    // writing and reading the format.
    EXPECT_EQ(again, original);
  }
}

TEST_F(MemberExport, XlsxHasTheMemberSheetBoldHeaderAndColumnWidths) {
  fs::path p = export_to("out.xlsx");
  // value_or("") turns a missing entry into an empty string, so the finds below fail instead of
  // the test crashing.
  std::string workbook = zip_entry(p, "xl/workbook.xml").value_or("");
  EXPECT_NE(workbook.find("<sheet name=\"Mitglieder\""), std::string::npos);
  std::string sheet = zip_entry(p, "xl/worksheets/sheet1.xml").value_or("");
  // The writer adds the usual padding of 0.7109375 to each width in character units.
  // Each column as wide as its heading, at least 10 and at most 30 characters.
  const int widths[] = {12, 10, 10, 10, 10, 12, 10, 10, 10, 10,
                        14, 14, 10, 10, 10, 10, 15, 12, 10, 17};
  for (int col = 1; col <= 20; ++col) {
    int width = widths[col - 1];
    std::string c = std::to_string(col);
    // Each column must appear as its own col element spanning only itself, with its width plus the
    // padding fraction.
    EXPECT_NE(sheet.find("<col min=\"" + c + "\" max=\"" + c + "\" width=\"" +
                         std::to_string(width) + ".7109375\""),
              std::string::npos)
        << "column " << col;
  }
  // Header cells carry format 1 (bold font), member cells none. The workbook is written in
  // constant-memory mode, which keeps text in the cells (inline strings), not in a shared table.
  EXPECT_NE(sheet.find("<c r=\"A1\" s=\"1\" t=\"inlineStr\"><is><t>Mitgliedsnr.</t></is></c>"),
            std::string::npos);
  // The first member cell has no s attribute, so member rows carry no bold format.
  EXPECT_NE(sheet.find("<c r=\"A2\" t=\"inlineStr\">"), std::string::npos);
  std::string styles = zip_entry(p, "xl/styles.xml").value_or("");
  EXPECT_NE(styles.find("<font><b/>"), std::string::npos);
}

TEST_F(MemberExport, OdsIsAValidOpenDocumentPackage) {
  fs::path p = export_to("out.ods");
  std::string bytes = read_bytes(p);
  // The first local header names "mimetype", stored without compression or extra field, so
  // that programs recognise the type from the first bytes.
  const std::string mime = "application/vnd.oasis.opendocument.spreadsheet";
  // The archive must be long enough to hold the header fields and the mime type read below.
  ASSERT_GT(bytes.size(), 38 + mime.size());
  // The offsets follow the ZIP local file header: signature at 0, compression method at 8, extra
  // field length at 28, name at 30, and the data right after the 8-byte name, at 38.
  EXPECT_EQ(bytes.substr(0, 4), std::string("PK\x03\x04", 4));
  EXPECT_EQ(bytes[8], 0);  // compression method 0: stored
  EXPECT_EQ(bytes[9], 0);
  EXPECT_EQ(bytes[28], 0);  // no extra field
  EXPECT_EQ(bytes[29], 0);
  EXPECT_EQ(bytes.substr(30, 8), "mimetype");
  EXPECT_EQ(bytes.substr(38, mime.size()), mime);

  std::string manifest = zip_entry(p, "META-INF/manifest.xml").value_or("");
  EXPECT_NE(manifest.find("manifest:full-path=\"/\""), std::string::npos);
  EXPECT_NE(manifest.find("manifest:media-type=\"" + mime + "\""), std::string::npos);
  EXPECT_NE(manifest.find("manifest:full-path=\"content.xml\""), std::string::npos);

  std::string content = zip_entry(p, "content.xml").value_or("");
  for (const std::string& xml : {manifest, content}) {
    // XML_PARSE_NONET keeps the parser from fetching anything over the network while it checks
    // well-formedness.
    xmlDocPtr doc =
        xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, nullptr, XML_PARSE_NONET);
    EXPECT_NE(doc, nullptr) << "not well-formed XML";
    // xmlFreeDoc also accepts null, so it is called even when parsing failed.
    xmlFreeDoc(doc);
  }
  // The header style must declare bold text, and the header cell must refer to that style by its
  // name.
  EXPECT_NE(content.find("<style:style style:name=\"bold_header\" style:family=\"table-cell\">"
                         "<style:text-properties fo:font-weight=\"bold\""),
            std::string::npos);
  EXPECT_NE(content.find("<table:table table:name=\"Mitglieder\">"), std::string::npos);
  EXPECT_NE(content.find("<table:table-cell table:style-name=\"bold_header\" "
                         "office:value-type=\"string\"><text:p>Mitgliedsnr.</text:p>"),
            std::string::npos);
  // The two lines of a note are two paragraphs of one cell.
  EXPECT_NE(content.find("<text:p>sagt &quot;Hallo&quot;</text:p><text:p>zweite Zeile</text:p>"),
            std::string::npos);
}

// Refused extensions are reported in lower case, and a missing target folder gives the same
// message for every writer.
TEST_F(MemberExport, RefusedFormatsAndUnwritablePaths) {
  struct Case {
    const char* command;
    std::string path;
    std::string error;
  } cases[] = {
      {"export_members_file", (dir.path() / "out.xls").string(),
       "Nicht unterstütztes Exportformat: .xls"},
      {"export_members_file", (dir.path() / "out").string(), "Nicht unterstütztes Exportformat: ."},
      {"export_members_file", (dir.path() / "out.PDF").string(),
       "Nicht unterstütztes Exportformat: .pdf"},
      {"export_members_file", (dir.path() / "fehlt" / "out.csv").string(),
       "Datei oder Ordner nicht gefunden"},
      {"export_members_csv", (dir.path() / "fehlt" / "out.csv").string(),
       "Datei oder Ordner nicht gefunden"},
      // The safe writer finds the missing folder before libxlsxwriter runs.
      {"export_members_file", (dir.path() / "fehlt" / "out.xlsx").string(),
       "Datei oder Ordner nicht gefunden"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(call_error(c.command, {{"clubId", club}, {"path", c.path}}), c.error);
  }
  // For ODS, only containment is checked, since the message may carry more text around the
  // expected phrase.
  std::string ods_error =
      call_error("export_members_file",
                 {{"clubId", club}, {"path", (dir.path() / "fehlt" / "out.ods").string()}});
  EXPECT_NE(ods_error.find("Datei oder Ordner nicht gefunden"), std::string::npos) << ods_error;
  // A refused format must not leave a file behind.
  EXPECT_FALSE(fs::exists(dir.path() / "out.xls"));
}

// The last column names the member's own fee category, "beitragsfrei", or nothing (by age).
TEST_F(MemberExport, FeeCategoryColumn) {
  // Jugend is given to one member and the other is made exempt; which of them is Ahorn is looked
  // up afterwards instead of assumed.
  Json cat = call("create_fee_category",
                  {{"category", {{"club_id", club}, {"name", "Jugend"}, {"amount", 3000}}}});
  std::vector<std::string> ids;
  for (auto& m : call("list_members", {{"clubId", club}, {"filters", Json::object()}})) {
    ids.push_back(m["id"]);
  }
  ASSERT_EQ(ids.size(), 2u);
  call("set_member_fee_category", {{"memberIds", {ids[0]}}, {"categoryId", cat["id"]}});
  call("set_member_fee_category", {{"memberIds", {ids[1]}}, {"exempt", true}});
  std::string csv = read_bytes(export_to("kat.csv"));
  std::map<std::string, std::string> last;
  for (auto& m : call("list_members", {{"clubId", club}, {"filters", Json::object()}})) {
    last[m["id"]] = m["last_name"];
  }
  // Ahorn's row ends with the quoted note, and Zorn's with empty IBAN, BIC, mandate and note
  // fields, so each expected ending is matched to whichever member got the category.
  std::string first_line_end = last[ids[0]] == "Ahorn" ? "Jugend" : "beitragsfrei";
  std::string second_line_end = last[ids[0]] == "Ahorn" ? "beitragsfrei" : "Jugend";
  EXPECT_NE(csv.find("zweite Zeile\";" + first_line_end + "\n"), std::string::npos) << csv;
  // After Mitglied come five empty fields (IBAN, BIC, mandate reference, mandate date and notes),
  // hence the six separators before the category.
  EXPECT_NE(csv.find("ausgetreten;Mitglied;;;;;;" + second_line_end + "\n"), std::string::npos)
      << csv;
}

TEST_F(MemberExport, EmptyClubWritesOnlyTheHeader) {
  // Switching the club makes the export target a new club with no members; the fixture's members
  // stay in the old one.
  club = make_club("Leer");
  EXPECT_EQ(read_bytes(export_to("leer.csv")),
            "Mitgliedsnr.;Vorname;Nachname;E-Mail;Telefon;Geburtsdatum;Geschlecht;Straße;PLZ;Ort;"
            "Eintrittsdatum;Austrittsdatum;Status;Rolle;IBAN;BIC;Mandatsreferenz;Mandatsdatum;"
            "Notizen;Beitragskategorie\n");
  auto sheet =
      spreadsheet::read_first_sheet(export_to("leer.xlsx"), spreadsheet::WorkbookKind::xlsx);
  // Even with no members, the XLSX holds the header row and nothing else.
  ASSERT_EQ(sheet.rows.size(), 1u);
  EXPECT_EQ(sheet.rows[0].cells, expected_header());
}

// A list names the member's own fee category by name (any case) or "beitragsfrei"; the file's
// mandate is checked by the rules of the member form, in the import as in the preview.
TEST_F(MemberFiles, FeeCategoryAndMandateColumns) {
  // youth is the category of this fixture's club; each case below uses its own club with its own
  // Jugend.
  Json youth = call("create_fee_category",
                    {{"category", {{"club_id", club}, {"name", "Jugend"}, {"amount", 3000}}}});
  // 35 characters is the longest accepted reference; one more is refused.
  const std::string ref35(35, 'R');
  struct Case {
    const char* name;
    std::string cells;  // Mandatsreferenz;Mandatsdatum;Beitragskategorie
    std::string error;  // part of the row's message; empty: imported
  } cases[] = {
      {"reference at 35 characters", ref35 + ";01.03.2026;", ""},
      {"reference at 36 characters", ref35 + "R;01.03.2026;", "1 bis 35 Zeichen"},
      {"umlaut in reference", "MÜLLER-1;;", "ohne Umlaute"},
      {"signed today", "A-1;2026-03-01;", ""},
      {"signed tomorrow", "A-2;02.03.2026;", "in der Zukunft"},
      {"no such day", "A-3;30.02.2026;", "kein gültiges Datum"},
      {"category in other case", ";; jugend ", ""},
      {"exempt", ";;Beitragsfrei", ""},
      {"unknown category", ";;Senioren",
       "„Senioren“ gibt es im Verein nicht (vorhanden: „Jugend“)"},
  };
  // Preview and import run on the same file, so each case checks that both apply the same rules.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string target = make_club(c.name);
    call("create_fee_category",
         {{"category", {{"club_id", target}, {"name", "Jugend"}, {"amount", 3000}}}});
    // The cells follow the two required names, so each case fills the last three columns.
    fs::path file =
        csv("Vorname;Nachname;Mandatsreferenz;Mandatsdatum;Beitragskategorie\nAnna;Alt;" + c.cells +
            "\n");
    Json preview = call("preview_members_import", {{"clubId", target}, {"path", file.string()}});
    Json r = call("import_members_file", {{"clubId", target}, {"path", file.string()}});
    if (c.error.empty()) {
      EXPECT_EQ(preview["failing"], 0) << preview.dump();
      EXPECT_EQ(r["imported"], 1) << r.dump();
    } else {
      EXPECT_EQ(preview["failing"], 1);
      EXPECT_EQ(r["imported"], 0);
      ASSERT_EQ(r["errors"].size(), 1u);
      EXPECT_NE(r["errors"][0].get<std::string>().find(c.error), std::string::npos)
          << r["errors"][0];
    }
  }

  // The stored values.
  Json r =
      import_file(csv("Vorname;Nachname;Mandatsreferenz;Mandatsdatum;Beitragskategorie\n"
                      "Anna;Alt;MAND-1;04.03.2021;JUGEND\n"
                      "Bert;Berg;MAND-1;04.03.2021;\n"
                      "Cem;Cay;;;beitragsfrei\n"));
  // Anna and Cem are imported; Bert is refused because Anna's row, earlier in the same file,
  // already took MAND-1.
  EXPECT_EQ(r["imported"], 2);
  // Unique within the club, also between two rows of one file.
  ASSERT_EQ(r["errors"].size(), 1u);
  EXPECT_EQ(r["errors"][0],
            "Bert Berg: Die Mandatsreferenz \"MAND-1\" ist im Verein bereits an "
            "Anna Alt vergeben.");
  // Traced: Anna's reference and date are stored, the date in ISO form, and JUGEND is matched to
  // the youth category; Cem is exempt and has no category.
  Json rows = db().query_records(
      "SELECT last_name, sepa_mandate_ref, sepa_mandate_date, fee_category_id, fee_exempt FROM "
      "club_members WHERE club_id = ?1 ORDER BY last_name",
      std::array<std::string_view, 5>{"last_name", "ref", "date", "category", "exempt"}, {club});
  EXPECT_EQ(rows, Json::parse(R"([
    {"last_name":"Alt","ref":"MAND-1","date":"2021-03-04","category":")" +
                              youth["id"].get<std::string>() + R"(","exempt":0},
    {"last_name":"Cay","ref":null,"date":null,"category":null,"exempt":1}])"));

  // An update import changes the category and the mandate of the member it names.
  fs::path update =
      csv("Vorname;Nachname;Mandatsreferenz;Beitragskategorie\n"
          "Anna;Alt;MAND-2;beitragsfrei\n"
          "Cem;Cay;;Jugend\n",
          "update.csv");
  // The preview counts both named members as changed before anything is written.
  Json preview = call("preview_members_import", {{"clubId", club}, {"path", update.string()}});
  EXPECT_EQ(preview["changed"], 2);
  EXPECT_EQ(preview["rows"][0]["changes"][1]["label"], "Beitragskategorie");
  // With mode update, the import changes the existing members named in the file instead of adding
  // new ones.
  r = call("import_members_file",
           {{"clubId", club}, {"path", update.string()}, {"mode", "update"}});
  EXPECT_EQ(r["updated"], 2) << r.dump();
  rows = db().query_records(
      "SELECT sepa_mandate_ref, fee_category_id, fee_exempt FROM club_members WHERE club_id = ?1 "
      "ORDER BY last_name",
      std::array<std::string_view, 3>{"ref", "category", "exempt"}, {club});
  // Anna becomes exempt with her category cleared and her reference changed to MAND-2; Cem takes
  // Jugend and loses his exemption.
  EXPECT_EQ(rows, Json::parse(R"([{"ref":"MAND-2","category":null,"exempt":1},
    {"ref":null,"category":")" +
                              youth["id"].get<std::string>() + R"(","exempt":0}])"));
}

}  // namespace
}  // namespace talmora::testing
