// Member lists from everywhere: files other programs write, files that are broken or hostile,
// paths that are no files, member numbers at the top of the range, and the CSV export that a
// spreadsheet program must not run as formulas.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "core/error.hpp"
#include "services/file_io.hpp"
#include "services/spreadsheet/csv.hpp"
#include "services/spreadsheet/sheet.hpp"
#include "test_app.hpp"

namespace talmora::testing {
namespace {

namespace fs = std::filesystem;

const std::string kNoMemberList =
    "Keine erkennbare Mitgliederliste: In der ersten Zeile fehlen die Überschriften „Vorname“ und "
    "„Nachname“ (erkannt werden für den Vornamen: vorname, first_name, firstname, first name; für "
    "den Nachnamen: nachname, last_name, lastname, last name, name)";

class MemberImport : public AppTest {
 protected:
  MemberImport() {
    set_now("2026-03-01T10:00:00Z");
    club = make_club();
  }
  Json import(const fs::path& path, const std::string& command = "import_members_file") {
    return call(command, {{"clubId", club}, {"path", path.string()}});
  }
  std::string import_error(const fs::path& path,
                           const std::string& command = "import_members_file") {
    return call_error(command, {{"clubId", club}, {"path", path.string()}});
  }
  // first name, last name and notes of the stored members, in import order.
  std::vector<std::string> names() {
    std::vector<std::string> out;
    Json rows = db().query_records(
        "SELECT first_name, last_name, COALESCE(notes, '') FROM club_members ORDER BY rowid",
        std::array<std::string_view, 3>{"f", "l", "n"});
    for (const auto& r : rows) {
      out.push_back(r["f"].get<std::string>() + "|" + r["l"].get<std::string>() + "|" +
                    r["n"].get<std::string>());
    }
    return out;
  }
  std::string club;
};

// Each file either gives exactly its members and row messages, or one German error and nothing
// stored.
TEST_F(MemberImport, FilesFromOtherProgramsAndBrokenFiles) {
  struct Case {
    const char* file;
    std::vector<std::string> members;  // first|last|notes
    std::vector<std::string> errors;   // row messages
    std::string error;                 // the command's error; empty when it succeeds
  } cases[] = {
      // A row stored once for two members; the empty rest of the sheet as one repeated row.
      {"wiederholte-zeilen.ods",
       {"Anna|Berg|doppelt", "Anna|Berg|doppelt", "Dora|Ende|"},
       {"Zeile 4: Nachname fehlt"},
       ""},
      {"leerzeichen.ods",
       {"Eva|Meier Schulz|a  b\tc\nd", "Jan-Ole|Groß|erste Zeile\nzweite Zeile"},
       {},
       ""},
      // Made liborcus 0.17 abort the whole program (an assertion in its style reader).
      {"column-properties-in-cell-style.ods", {"Anna|Berg|"}, {}, ""},
      {"ohne-ueberschriften.xlsx", {}, {}, kNoMemberList},
      // 20,000 random bytes renamed .csv: once 144 rows of "Vorname fehlt".
      {"binaer.csv", {}, {}, kNoMemberList},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    db().execute("DELETE FROM club_members");
    fs::path path = own_fixture(std::string("members/") + c.file);
    if (!c.error.empty()) {
      EXPECT_EQ(import_error(path), c.error);
      EXPECT_EQ(count("club_members"), 0);
      continue;
    }
    Json r = import(path);
    EXPECT_EQ(r["imported"], c.members.size());
    EXPECT_EQ(r["errors"], Json(c.errors));
    EXPECT_EQ(names(), c.members);
  }
}

TEST_F(MemberImport, ListsWithoutBothNameColumnsAreRefusedWithTheHeadingsLookedFor) {
  std::string tail =
      " (erkannt werden für den Vornamen: vorname, first_name, firstname, first name; für den "
      "Nachnamen: nachname, last_name, lastname, last name, name)";
  struct Case {
    const char* name;
    std::string content;
    std::string error;  // empty: accepted
  } cases[] = {
      {"no known heading", "Spalte1;Spalte2\nAnna;Alt\n", kNoMemberList},
      {"only first names", "Vorname;Ort\nAnna;Kassel\n",
       "Keine erkennbare Mitgliederliste: In der ersten Zeile fehlt die Überschrift „Nachname“" +
           tail},
      {"only last names", "Name;Ort\nAlt;Kassel\n",
       "Keine erkennbare Mitgliederliste: In der ersten Zeile fehlt die Überschrift „Vorname“" +
           tail},
      {"both, in English", "First Name,Last Name\nAnna,Alt\n", ""},
      {"empty file", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path p = dir.path() / "liste.csv";
    write_bytes(p, c.content);
    for (const char* command : {"import_members_file", "import_members_csv"}) {
      if (c.error.empty()) {
        import(p, command);
      } else {
        EXPECT_EQ(import_error(p, command), c.error);
      }
    }
  }
}

// Paths that name no regular file are refused by every command that reads a user's file, at
// once and naming the path: a FIFO used to block for ever while holding the database.
TEST_F(MemberImport, FifosDevicesAndFoldersAreRefusedByEveryReadingCommand) {
  fs::path fifo = dir.path() / "liste.csv";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  fs::path fifo_xlsx = dir.path() / "liste.xlsx";
  ASSERT_EQ(::mkfifo(fifo_xlsx.c_str(), 0600), 0);
  fs::path fifo_zip = dir.path() / "sicherung.zip";
  ASSERT_EQ(::mkfifo(fifo_zip.c_str(), 0600), 0);
  // Reading /dev/zero never ends; the link lives in the test's own folder.
  fs::path zero = dir.path() / "null.csv";
  fs::create_symlink("/dev/zero", zero);
  const std::string not_regular =
      " ist keine gewöhnliche Datei (sondern ein Gerät, eine Pipe oder ein Socket) und wird nicht "
      "gelesen";
  struct Case {
    const char* command;
    Json args;
    std::string error;
  } cases[] = {
      {"import_members_file",
       {{"clubId", club}, {"path", fifo.string()}},
       "Datei konnte nicht gelesen werden: " + fifo.string() + not_regular},
      {"import_members_csv",
       {{"clubId", club}, {"path", zero.string()}},
       "Datei konnte nicht gelesen werden: " + zero.string() + not_regular},
      {"import_members_file",
       {{"clubId", club}, {"path", fifo_xlsx.string()}},
       "Datei konnte nicht geöffnet werden: " + fifo_xlsx.string() + not_regular},
      {"import_members_file",
       {{"clubId", club}, {"path", (dir.path() / "ordner.ods").string()}},
       "Datei konnte nicht geöffnet werden: Das ist ein Ordner, keine Datei"},
      {"restore_backup", {{"backupPath", fifo_zip.string()}}, fifo_zip.string() + not_regular},
      {"restore_backup", {{"backupPath", fifo.string()}}, fifo.string() + not_regular},
      {"copy_receipt_file", {{"sourcePath", fifo.string()}}, fifo.string() + not_regular},
      {"create_document",
       {{"doc", {{"club_id", club}, {"title", "T"}, {"file_name", "liste.csv"}, {"file_size", 1}}},
        {"sourcePath", zero.string()}},
       "Datei konnte nicht kopiert werden: " + zero.string() + not_regular},
  };
  fs::create_directory(dir.path() / "ordner.ods");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    EXPECT_EQ(call_error(c.command, c.args), c.error);
  }
  EXPECT_EQ(count("club_members"), 0);
  EXPECT_EQ(count("documents"), 0);
  EXPECT_FALSE(fs::exists(data_dir / "receipts") && !fs::is_empty(data_dir / "receipts"));
}

// The size limit of member lists, also for CSV: exactly at it is read, one byte more is not.
TEST(InputFileLimit, BothSidesOfTheLimit) {
  TempDir dir;
  fs::path p = dir.path() / "f.csv";
  write_bytes(p, "0123456789");
  EXPECT_EQ(InputFile::open(p, 10).read_all(), "0123456789");
  try {
    InputFile::open(p, 9, "X: ");
    ADD_FAILURE() << "a file over the limit was opened";
  } catch (const CommandError& e) {
    EXPECT_EQ(std::string(e.what()),
              "X: " + p.string() + " ist größer als 0 MB und wird nicht gelesen");
  }
}

TEST_F(MemberImport, ListsOverTheSizeLimitAreNotRead) {
  for (const char* name : {"gross.csv", "gross.xlsx"}) {
    SCOPED_TRACE(name);
    fs::path p = dir.path() / name;
    write_bytes(p, "Vorname;Nachname\n");
    // Sparse: no disk space is used, and nothing is read.
    fs::resize_file(p, kMaxListBytes + 1);
    std::string error = import_error(p);
    EXPECT_TRUE(error.ends_with(p.string() + " ist größer als 256 MB und wird nicht gelesen"))
        << error;
  }
}

// Whatever the reading process does, the program gets one German error and stores nothing.
TEST_F(MemberImport, AReaderThatCrashesHangsOrTalksNonsenseGivesAGermanError) {
  const std::string broken =
      "Datei konnte nicht geöffnet werden: Die Datei ist beschädigt oder manipuliert; das "
      "Leseprogramm ist an ihr gescheitert";
  struct Case {
    const char* name;
    std::string script;  // empty: no such program
    std::string error;
  } cases[] = {
      {"segmentation fault", "kill -SEGV $$", broken},
      {"abort", "kill -ABRT $$", broken},
      {"exit without result", "exit 3", broken},
      {"garbage", "printf 'TSR1\\000\\377\\377\\377\\377'", broken},
      // Ended from outside (another program, the system short of memory): not the file's fault.
      {"killed from outside", "kill -KILL $$",
       "Datei konnte nicht geöffnet werden: Das Leseprogramm für Tabellen wurde von außen beendet "
       "(Signal 9, zum Beispiel durch ein anderes Programm oder weil der Arbeitsspeicher knapp "
       "war). Bitte erneut versuchen."},
      {"terminated", "kill -TERM $$",
       "Datei konnte nicht geöffnet werden: Das Leseprogramm für Tabellen wurde von außen beendet "
       "(Signal 15, zum Beispiel durch ein anderes Programm oder weil der Arbeitsspeicher knapp "
       "war). Bitte erneut versuchen."},
      {"processor time", "kill -XCPU $$",
       "Datei konnte nicht geöffnet werden: Das Lesen der Datei brauchte mehr als 30 Sekunden "
       "Rechenzeit und wurde abgebrochen"},
      {"error text", "printf 'TSR1\\003\\006\\000\\000\\000kaputt'",
       "Tabellenblatt konnte nicht gelesen werden: kaputt"},
      {"missing program", "",
       "Datei konnte nicht geöffnet werden: Das Leseprogramm für Tabellen (" +
           (dir.path() / "missing").string() +
           ") konnte nicht gestartet werden: Datei oder Ordner nicht gefunden"},
  };
  fs::path list = fixture("members/mitglieder.xlsx");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path program = dir.path() / (c.script.empty() ? "missing" : c.name);
    if (!c.script.empty()) {
      write_bytes(program, "#!/bin/sh\n" + c.script + "\n");
      fs::permissions(program, fs::perms::owner_all);
    }
    app->sheet_reader = program;
    EXPECT_EQ(import_error(list), c.error);
  }
  EXPECT_EQ(count("club_members"), 0);
}

// A reader that never answers is stopped at the deadline.
// An ODS whose first sheet holds `rows` (table:table-row elements).
void write_ods_rows(const fs::path& path, const std::string& rows) {
  std::string content =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content "
      "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
      "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
      "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body>"
      "<office:spreadsheet><table:table table:name=\"A\">" +
      rows + "</table:table></office:spreadsheet></office:body></office:document-content>";
  static const std::string mimetype = "application/vnd.oasis.opendocument.spreadsheet";
  int error = 0;
  zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  ASSERT_NE(z, nullptr);
  for (const auto& [name, data] :
       {std::pair<std::string, const std::string*>{"mimetype", &mimetype},
        {"content.xml", &content}}) {
    zip_source_t* src = zip_source_buffer(z, data->data(), data->size(), 0);
    ASSERT_GE(zip_file_add(z, name.c_str(), src, ZIP_FL_OVERWRITE), 0);
  }
  ASSERT_EQ(zip_close(z), 0);
}

// An ODS of `rows` rows, each one cell holding `text`, written as one row repeated.
void write_repeated_ods(const fs::path& path, int rows, const std::string& text) {
  write_ods_rows(path, "<table:table-row table:number-rows-repeated=\"" + std::to_string(rows) +
                           "\"><table:table-cell office:value-type=\"string\"><text:p>" + text +
                           "</text:p></table:table-cell></table:table-row>");
}

// The cell limit at its edge and one past it, the cells given as repeated rows and as repeated
// cells: each cell counts once.
TEST(SheetReaderProcess, TwoMillionCellsAreReadOneMoreIsRefused) {
  TempDir dir;
  ASSERT_EQ(spreadsheet::kMaxCells, 2'000'000u);
  auto cell = [](const char* text, int repeated = 1) {
    return std::string("<table:table-cell office:value-type=\"string\"") +
           (repeated > 1 ? " table:number-columns-repeated=\"" + std::to_string(repeated) + "\""
                         : std::string()) +
           "><text:p>" + text + "</text:p></table:table-cell>";
  };
  auto row = [](const std::string& cells, int repeated = 1) {
    return std::string("<table:table-row") +
           (repeated > 1 ? " table:number-rows-repeated=\"" + std::to_string(repeated) + "\""
                         : std::string()) +
           ">" + cells + "</table:table-row>";
  };
  struct Case {
    const char* name;
    std::string rows;
    size_t read_rows;  // 0: refused
  } cases[] = {
      {"2,000,000 cells in repeated rows", row(cell("a") + cell("b"), 1'000'000), 1'000'000},
      {"2,000,001 cells", row(cell("a") + cell("b"), 1'000'000) + row(cell("c")), 0},
      // 122 rows of 16,384 cells: 1,998,848, under the limit however the rows are written.
      {"repeated cells in repeated rows", row(cell("x", 16384), 122), 122},
      {"one row of repeated cells more", row(cell("x", 16384), 123), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path file = dir.path() / "grenze.ods";
    write_ods_rows(file, c.rows);
    InputFile input = InputFile::open(file, kMaxListBytes);
    try {
      spreadsheet::Sheet sheet = spreadsheet::read_first_sheet_isolated(
          input, spreadsheet::WorkbookKind::ods, default_sheet_reader());
      EXPECT_EQ(sheet.rows.size(), c.read_rows);
    } catch (const spreadsheet::SheetReadError& e) {
      EXPECT_EQ(c.read_rows, 0u) << e.what();
      EXPECT_STREQ(e.what(), "Das Tabellenblatt hat mehr als 2 Millionen Zellen");
    }
  }
}

// Content in the last row spreadsheet programs know is read; content after it is refused, not
// left out.
TEST(SheetReaderProcess, ContentAfterTheLastSpreadsheetRowIsRefused) {
  TempDir dir;
  auto with_content_at = [](int row) {
    return "<table:table-row table:number-rows-repeated=\"" + std::to_string(row - 1) +
           "\"><table:table-cell/></table:table-row><table:table-row><table:table-cell "
           "office:value-type=\"string\"><text:p>Zuletzt</text:p></table:table-cell>"
           "</table:table-row>";
  };
  fs::path file = dir.path() / "zeilen.ods";
  write_ods_rows(file, with_content_at(1'048'576));
  InputFile last = InputFile::open(file, kMaxListBytes);
  spreadsheet::Sheet sheet = spreadsheet::read_first_sheet_isolated(
      last, spreadsheet::WorkbookKind::ods, default_sheet_reader());
  ASSERT_EQ(sheet.rows.size(), 1u);
  EXPECT_EQ(sheet.rows[0].number, 1'048'576);

  write_ods_rows(file, with_content_at(1'048'577));
  InputFile past = InputFile::open(file, kMaxListBytes);
  try {
    spreadsheet::read_first_sheet_isolated(past, spreadsheet::WorkbookKind::ods,
                                           default_sheet_reader());
    ADD_FAILURE() << "content after row 1,048,576 was read";
  } catch (const spreadsheet::SheetReadError& e) {
    EXPECT_STREQ(e.what(),
                 "Das Tabellenblatt hat Inhalt nach Zeile 1.048.576, der letzten Zeile, die "
                 "Tabellenprogramme kennen; die Datei ist beschädigt");
  }
}

// A few kilobytes that repeat one long text: the reader counts the text as expanded and stops
// before it holds it, whatever the number of cells.
TEST(SheetReaderProcess, RepeatedTextIsCountedAsExpanded) {
  TempDir dir;
  const std::string text(32 * 1024, 'x');
  const size_t limit_rows = spreadsheet::kMaxCellTextBytes / text.size();
  struct Case {
    size_t rows;
    bool read;
  };
  for (const Case& c : {Case{limit_rows, true}, Case{limit_rows + 1, false}}) {
    SCOPED_TRACE(c.rows);
    fs::path file = dir.path() / ("wiederholt-" + std::to_string(c.rows) + ".ods");
    write_repeated_ods(file, static_cast<int>(c.rows), text);
    EXPECT_LT(fs::file_size(file), 64u * 1024);
    InputFile input = InputFile::open(file, kMaxListBytes);
    try {
      spreadsheet::Sheet sheet = spreadsheet::read_first_sheet_isolated(
          input, spreadsheet::WorkbookKind::ods, default_sheet_reader());
      EXPECT_TRUE(c.read);
      EXPECT_EQ(sheet.rows.size(), c.rows);
    } catch (const spreadsheet::SheetReadError& e) {
      EXPECT_FALSE(c.read);
      EXPECT_EQ(std::string(e.what()), "Das Tabellenblatt enthält mehr als 64 MB Text");
    }
  }
}

TEST(SheetReaderProcess, AReaderThatNeverAnswersIsStoppedAtTheDeadline) {
  TempDir dir;
  fs::path program = dir.path() / "schlaeft";
  write_bytes(program, "#!/bin/sh\nexec sleep 30\n");
  fs::permissions(program, fs::perms::owner_all);
  InputFile file = InputFile::open(own_fixture("members/rechenzeit.xls"), kMaxListBytes);
  try {
    spreadsheet::read_first_sheet_isolated(file, spreadsheet::WorkbookKind::xls, program, 1);
    ADD_FAILURE() << "the reader was not stopped";
  } catch (const spreadsheet::OpenError& e) {
    EXPECT_EQ(std::string(e.what()),
              "Das Lesen der Datei dauerte länger als 1 Sekunden und wurde abgebrochen");
  }
}

// A damaged XLS on which libfreexl computes for a minute or grows without end ends in the
// reader's limits (time or memory), never in the program: a German error either way.
TEST(SheetReaderProcess, AFileThatKeepsTheReaderBusyEndsInItsLimits) {
  InputFile file = InputFile::open(own_fixture("members/rechenzeit.xls"), kMaxListBytes);
  try {
    spreadsheet::read_first_sheet_isolated(file, spreadsheet::WorkbookKind::xls,
                                           default_sheet_reader(), 1);
    ADD_FAILURE() << "the reader was not stopped";
  } catch (const spreadsheet::OpenError& e) {
    std::string text = e.what();
    EXPECT_TRUE(text == "Das Lesen der Datei dauerte länger als 1 Sekunden und wurde abgebrochen" ||
                text == "nicht genug Arbeitsspeicher")
        << text;
  }
}

// While one import reads its file, other commands go on: the database is not held meanwhile.
TEST_F(MemberImport, OtherCallsRunWhileAnImportReadsItsFile) {
  fs::path program = dir.path() / "langsam";
  fs::path started = dir.path() / "gestartet";
  fs::path release = dir.path() / "weiter";
  write_bytes(program, "#!/bin/sh\ntouch '" + started.string() + "'\nwhile [ ! -e '" +
                           release.string() + "' ]; do sleep 0.01; done\nexit 1\n");
  fs::permissions(program, fs::perms::owner_all);
  app->sheet_reader = program;
  std::string error;
  std::atomic<bool> finished = false;
  std::thread importer([&] {
    auto r = dispatch(*app, "import_members_file",
                      {{"clubId", club}, {"path", fixture("members/mitglieder.xlsx").string()}});
    error = r.value.get<std::string>();
    finished = true;
  });
  // An import that fails before its reader starts (a missing fixture) ends the wait as well.
  while (!fs::exists(started) && !finished)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  if (!fs::exists(started)) {
    importer.join();
    FAIL() << "the reader never started: " << error;
  }
  // Would wait for ever if the import held the mutex while its reader runs.
  auto other = dispatch(*app, "list_clubs", Json::object());
  write_bytes(release, "");
  importer.join();
  EXPECT_TRUE(other.ok) << other.value;
  EXPECT_TRUE(error.starts_with("Datei konnte nicht geöffnet werden: ")) << error;
}

TEST_F(MemberImport, MemberNumbersAtTheTopOfTheRange) {
  const std::string refused =
      "Mitgliedsnummern können nicht weitergezählt werden: Die höchste vorhandene Nummer liegt an "
      "der Grenze von 9223372036854775807. Bitte tragen Sie die Mitgliedsnummern in der Datei "
      "selbst ein oder ändern Sie die zu große Nummer.";
  struct Case {
    const char* name;
    std::string highest;  // an existing member's number
    std::string list;
    std::vector<std::string> numbers;  // assigned, in file order; empty when refused
  } cases[] = {
      {"one below the top, one row",
       "9223372036854775806",
       "Vorname;Nachname\nA;B\n",
       {"9223372036854775807"}},
      {"one below the top, two rows", "9223372036854775806", "Vorname;Nachname\nA;B\nC;D\n", {}},
      {"at the top", "9223372036854775807", "Vorname;Nachname\nA;B\n", {}},
      {"beyond 64 bits", "99999999999999999999", "Vorname;Nachname\nA;B\n", {}},
      {"at the top, rows bring their numbers",
       "9223372036854775807",
       "Nr;Vorname;Nachname\n5;A;B\n99999999999999999999;C;D\n",
       {"5", "99999999999999999999"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string target = make_club(c.name);
    make_member(target, "Alt", "Mitglied", {{"member_number", c.highest}});
    fs::path p = dir.path() / "liste.csv";
    write_bytes(p, c.list);
    Json args = {{"clubId", target}, {"path", p.string()}};
    if (c.numbers.empty()) {
      EXPECT_EQ(call_error("import_members_file", args), refused);
      EXPECT_EQ(db().query_int("SELECT COUNT(*) FROM club_members WHERE club_id = ?1", {target}),
                1);
      continue;
    }
    call("import_members_file", args);
    Json rows = db().query_records(
        "SELECT member_number FROM club_members WHERE club_id = ?1 AND first_name <> 'Alt' "
        "ORDER BY rowid",
        std::array<std::string_view, 1>{"n"}, {target});
    std::vector<std::string> got;
    for (const auto& r : rows) got.push_back(r["n"]);
    EXPECT_EQ(got, c.numbers);
  }
}

TEST(CsvFormulaGuard, FormulaStartsGetAnApostrophePhonesAndNumbersStay) {
  struct Case {
    std::string field;
    std::string written;
  } cases[] = {
      {"=HYPERLINK(\"http://x\";\"y\")", "'=HYPERLINK(\"http://x\";\"y\")"},
      {"@SUM(A1)", "'@SUM(A1)"},
      {"+SUM(A1)", "'+SUM(A1)"},
      {"-2+3+cmd|' /C calc'!A0", "'-2+3+cmd|' /C calc'!A0"},
      {"\t=1", "'\t=1"},
      {"\r=1", "'\r=1"},
      {"+49 561 123-45", "+49 561 123-45"},
      {"+49 (0)561 / 12.34", "+49 (0)561 / 12.34"},
      {"-12,50", "-12,50"},
      {"-", "-"},
      {"+49 561 1234x", "'+49 561 1234x"},
      {"a=1", "a=1"},
      {"", ""},
      {"'=schon", "''=schon"},
      {"''=zwei", "'''=zwei"},
      {"'Zitat", "'Zitat"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    EXPECT_EQ(spreadsheet::guard_csv_formula(c.field), c.written);
    std::string back = c.written;
    spreadsheet::unguard_csv_formula(back);
    EXPECT_EQ(back, c.field);
  }
}

TEST_F(MemberImport, CsvExportNeutralisesFormulasAndImportsThemBackUnchanged) {
  make_member(club, "=HYPERLINK(\"http://boese.example\";\"Klick\")", "Formel",
              {{"notes", "@SUM(1+1)*cmd|' /C calc'!A0"},
               {"phone", "+49 561 12345"},
               {"address_street", "-Weg 1; Hinterhaus"}});
  fs::path out = dir.path() / "export.csv";
  call("export_members_file", {{"clubId", club}, {"path", out.string()}});
  std::ifstream in(out, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(text.find(";\"'=HYPERLINK(\"\"http://boese.example\"\";\"\"Klick\"\")\";Formel;"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find(";'@SUM(1+1)*cmd|' /C calc'!A0;\n"), std::string::npos) << text;
  EXPECT_NE(text.find(";+49 561 12345;"), std::string::npos) << text;
  EXPECT_NE(text.find(";\"'-Weg 1; Hinterhaus\";"), std::string::npos) << text;

  std::string target = make_club("Ziel");
  call("import_members_file", {{"clubId", target}, {"path", out.string()}});
  Json back = db().query_record(
      "SELECT first_name, notes, phone, address_street FROM club_members WHERE club_id = ?1",
      std::array<std::string_view, 4>{"f", "n", "p", "s"}, {target});
  EXPECT_EQ(back["f"], "=HYPERLINK(\"http://boese.example\";\"Klick\")");
  EXPECT_EQ(back["n"], "@SUM(1+1)*cmd|' /C calc'!A0");
  EXPECT_EQ(back["p"], "+49 561 12345");
  EXPECT_EQ(back["s"], "-Weg 1; Hinterhaus");
}

}  // namespace
}  // namespace talmora::testing
