/*
 * Exercises create_backup and restore_backup end to end on a real database and data folder. A path
 * ending in lower-case ".zip" gets an archive holding fennick.db followed by the files of the
 * receipts, documents and donation_receipts stores; any other path gets a bare SQLite copy. The
 * tests read archives back with libzip, build unusual ones with make_archive, altered_copy and
 * database_from, and restore into a second installation (OtherInstall) or into the fixture's own.
 * Most refused restores must leave clubs, store files and the temporary and restore_previous.db
 * files as they were; an archive without a database still writes its store files. The last tests
 * cover what the program's start does with leftovers of an interrupted run.
 */
#include <sqlite3.h>
#include <sys/stat.h>
#include <zip.h>

#include <ctime>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <sstream>

#include "core/ids.hpp"
#include "migrations.hpp"
#include "schema.hpp"
#include "services/pdf_reader.hpp"
#include "test_app.hpp"

namespace talmora::testing {
namespace {

namespace fs = std::filesystem;

// The fixed answers of restore_backup, compared word for word.
constexpr const char* kNotSqlite = "Ungültige Backup-Datei (kein SQLite-Format)";
constexpr const char* kNotOurs = "Ungültige Backup-Datei (keine Talmora-Datenbank)";
constexpr const char* kRestored = "Backup erfolgreich wiederhergestellt.";

// Every SQLite file begins with the 16 bytes "SQLite format 3" and a NUL; the explicit length
// keeps the NUL in both strings.
bool has_sqlite_header(const std::string& bytes) {
  return bytes.size() >= 16 && bytes.compare(0, 16, std::string("SQLite format 3\0", 16)) == 0;
}

// One archive entry as read back: its compression method, modification time in local calendar
// fields, the system and attribute bits of its external attributes, and its uncompressed content.
struct EntryInfo {
  std::string name;
  uint16_t method;
  std::tm modified;
  uint8_t opsys;
  uint32_t attributes;
  std::string content;
};

// Entries are read in index order, so the vector keeps the archive's order; a file that is not an
// archive fails the test and yields an empty list.
std::vector<EntryInfo> read_archive(const fs::path& p) {
  int code = 0;
  zip_t* za = zip_open(p.string().c_str(), ZIP_RDONLY, &code);
  EXPECT_NE(za, nullptr) << "not an archive: " << p;
  if (za == nullptr) return {};
  std::vector<EntryInfo> out;
  for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) {
    zip_stat_t st;
    zip_stat_index(za, i, 0, &st);
    EntryInfo e{st.name, st.comp_method, {}, 0, 0, {}};
    // Turned into local calendar fields so tests can compare year, month, day and time of day
    // directly.
    localtime_r(&st.mtime, &e.modified);
    // For a Unix entry the upper 16 bits of the attributes hold its file mode.
    zip_file_get_external_attributes(za, i, 0, &e.opsys, &e.attributes);
    zip_file_t* f = zip_fopen_index(za, i, 0);
    e.content.resize(st.size);
    // The content is already sized to st.size; empty entries skip the read.
    if (st.size > 0) zip_fread(f, e.content.data(), st.size);
    zip_fclose(f);
    out.push_back(std::move(e));
  }
  zip_discard(za);
  return out;
}

// With symlink set, content is the link target and the entry is marked as a link in its
// attributes.
struct NewEntry {
  std::string name;
  std::string content;
  bool symlink = false;
};

// Builds an archive the way another (or a hostile) program might.
void make_archive(const fs::path& p, const std::vector<NewEntry>& entries) {
  // ZIP_TRUNCATE replaces an archive already at p.
  int code = 0;
  zip_t* za = zip_open(p.string().c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  ASSERT_NE(za, nullptr);
  for (const auto& e : entries) {
    // zip_source_buffer with freep 1 takes the malloc'd copy and frees it itself, so the copy
    // outlives this loop pass; the extra byte keeps the request above zero for empty content.
    char* copy = static_cast<char*>(std::malloc(e.content.size() + 1));
    std::memcpy(copy, e.content.data(), e.content.size());
    zip_source_t* src = zip_source_buffer(za, copy, e.content.size(), 1);
    // ZIP_FL_ENC_RAW keeps the name bytes as given, so names with "..", backslashes or absolute
    // paths reach the archive unchanged.
    zip_int64_t idx = zip_file_add(za, e.name.c_str(), src, ZIP_FL_ENC_RAW);
    ASSERT_GE(idx, 0) << e.name << ": " << zip_strerror(za);
    if (e.symlink) {
      // 0120000 is the POSIX file-type bits of a symbolic link; with mode 0777 it is shifted into
      // the upper 16 bits where Unix archivers keep the mode.
      zip_file_set_external_attributes(za, idx, 0, ZIP_OPSYS_UNIX, (0120000 | 0777) << 16);
    }
  }
  // Nothing is written until zip_close; on failure its reason comes from the archive handle.
  ASSERT_EQ(zip_close(za), 0) << zip_strerror(za);
}

// A second installation with its own, fresh data folder.
struct OtherInstall {
  // Members are initialised in declaration order: the temporary folder, the data folder inside it,
  // then the app opened on it, which creates the database.
  TempDir dir;
  fs::path data_dir = dir.path() / "de.talmora.app";
  std::unique_ptr<AppDb> app = open_app_db(data_dir);

  // Dispatches directly and fails the test on any error, returning the value either way.
  Json call(std::string_view name, const Json& args) {
    CallResult r = dispatch(*app, name, args);
    EXPECT_TRUE(r.ok) << name << ": " << r.value.dump();
    return r.value;
  }
  std::vector<std::string> club_names() {
    std::vector<std::string> names;
    for (const auto& c : call("list_clubs", Json::object())) names.push_back(c["name"]);
    return names;
  }
};

class BackupTest : public AppTest {
 protected:
  // The fixture's own club names, in the order list_clubs returns them.
  std::vector<std::string> club_names() {
    std::vector<std::string> names;
    for (const auto& c : call("list_clubs")) names.push_back(c["name"]);
    return names;
  }

  // A receipt and a document stored the way the cash book and the document store do it.
  std::pair<fs::path, fs::path> store_receipt_and_document(const std::string& club) {
    // The receipt is named after a fresh UUID plus "_Beleg.pdf", the document after a UUID plus
    // ".pdf"; the full path under data_dir is what the rows store, so a restore elsewhere has to
    // repoint them.
    fs::path receipt = data_dir / "receipts" / (new_uuid() + "_Beleg.pdf");
    fs::path document = data_dir / "documents" / (new_uuid() + ".pdf");
    write_bytes(receipt, "%PDF-1.4 Beleg");
    write_bytes(document, "%PDF-1.4 Protokoll");
    db().execute(
        "INSERT INTO cashbook_entries (id, club_id, entry_number, date, description, category, "
        "amount, entry_type, receipt_path, fiscal_year) VALUES (?1, ?2, 1, '2026-01-05', "
        "'Hallenmiete', 'Miete', 35000, 'expense', ?3, 2026)",
        {new_uuid(), club, receipt.string()});
    db().execute(
        "INSERT INTO documents (id, club_id, title, file_path, file_name, file_size) VALUES (?1, "
        "?2, 'Protokoll', ?3, 'Protokoll.pdf', 18)",
        {new_uuid(), club, document.string()});
    return {receipt, document};
  }

  // Returns the answer text whether the restore succeeded or not, so callers compare it with
  // kRestored or with an error.
  std::string restore(const fs::path& p) {
    CallResult r = dispatch(*app, "restore_backup", {{"backupPath", p.string()}});
    return r.value.get<std::string>();
  }
};

TEST_F(BackupTest, ArchiveHoldsDatabaseThenReceiptsThenDocuments) {
  std::string club = make_club("Archivverein e.V.");
  auto [receipt, document] = store_receipt_and_document(club);
  // Neither sub-folders nor links are part of the store.
  write_bytes(data_dir / "receipts" / "alt" / "versteckt.pdf", "x");
  fs::create_symlink(receipt, data_dir / "documents" / "verweis.pdf");

  // The lower-case ".zip" ending asks for an archive rather than a bare copy.
  fs::path target = dir.path() / "sicherung.zip";
  EXPECT_EQ(call("create_backup", {{"path", target.string()}}),
            "Backup erstellt: " + target.string());

  auto entries = read_archive(target);
  // Three entries only: the file in the sub-folder and the link were left out.
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].name, "fennick.db");
  EXPECT_EQ(entries[1].name, "receipts/" + receipt.filename().string());
  EXPECT_EQ(entries[2].name, "documents/" + document.filename().string());
  EXPECT_TRUE(has_sqlite_header(entries[0].content));
  EXPECT_EQ(entries[1].content, "%PDF-1.4 Beleg");
  EXPECT_EQ(entries[2].content, "%PDF-1.4 Protokoll");
  // The database is deflated; the PDFs are compressed already and stored as they are.
  EXPECT_EQ(entries[0].method, ZIP_CM_DEFLATE);
  EXPECT_EQ(entries[1].method, ZIP_CM_STORE);
  EXPECT_EQ(entries[2].method, ZIP_CM_STORE);
  // Every entry carries the zip format's earliest representable time (year field 80, first of
  // January, midnight) and the mode of a regular file with 0644, whatever the files' own times and
  // modes.
  for (const auto& e : entries) {
    SCOPED_TRACE(e.name);
    EXPECT_EQ(e.modified.tm_year, 80);
    EXPECT_EQ(e.modified.tm_mon, 0);
    EXPECT_EQ(e.modified.tm_mday, 1);
    EXPECT_EQ(e.modified.tm_hour * 3600 + e.modified.tm_min * 60 + e.modified.tm_sec, 0);
    EXPECT_EQ(e.opsys, ZIP_OPSYS_UNIX);
    EXPECT_EQ(e.attributes >> 16, static_cast<uint32_t>(S_IFREG | 0644));
  }
  // The snapshot the archive was built from is gone once the backup is done.
  EXPECT_FALSE(fs::exists(data_dir / "backup_temp.db"));

  // The archived database is a full copy: restored elsewhere it holds the club.
  OtherInstall other;
  // The archived database, restored into a fresh installation, holds the one club.
  EXPECT_EQ(other.call("restore_backup", {{"backupPath", target.string()}}), kRestored);
  EXPECT_EQ(other.club_names(), std::vector<std::string>{"Archivverein e.V."});
}

TEST_F(BackupTest, IssuedDonationReceiptsTravelWithTheArchive) {
  std::string club = make_club("Spendenverein e.V.");
  for (auto [key, value] : {std::pair{"tax_office", "Musterstadt"},
                            {"tax_number", "1/2/3"},
                            {"tax_notice_kind", "exemption_notice"},
                            {"tax_notice_date", "2025-06-01"},
                            {"tax_purposes", "Sport"},
                            {"tax_fees_confirmable", "false"}}) {
    call("set_setting", {{"clubId", club}, {"key", key}, {"value", value}});
  }
  std::string member = make_member(club, "Eva", "Muster");
  fs::path issued = dir.path() / "quittung.pdf";
  // The clock is fixed before the donation receipt is issued.
  set_now("2026-10-20T10:00:00Z");
  Json row = call("export_donation_receipt_pdf", {{"clubId", club},
                                                  {"memberId", member},
                                                  {"amountCents", 5000},
                                                  {"donationDate", "2026-10-10"},
                                                  {"isMembershipFee", false},
                                                  {"path", issued.string()}});
  const std::string name = row["file_name"];

  fs::path target = dir.path() / "sicherung.zip";
  call("create_backup", {{"path", target.string()}});
  auto entries = read_archive(target);
  // Only the database and the issued receipt: the exported copy at `issued` lies outside the data
  // folder, while the store's own copy in donation_receipts holds the same bytes.
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[1].name, "donation_receipts/" + name);
  EXPECT_EQ(entries[1].content, read_bytes(issued));

  // On another computer the register and its copies come back: the duplicate is the original.
  OtherInstall other;
  EXPECT_EQ(other.call("restore_backup", {{"backupPath", target.string()}}), kRestored);
  fs::path duplicate = dir.path() / "duplikat.pdf";
  other.call("export_donation_receipt_duplicate",
             {{"receiptId", row["id"]}, {"path", duplicate.string()}});
  // After restoring on the other installation, the duplicate export returns the archived file byte
  // for byte.
  EXPECT_EQ(read_bytes(duplicate), read_bytes(issued));
}

TEST_F(BackupTest, RestoredDataKnowWhenTheyWereBackedUp) {
  std::string club = make_club("Notizverein e.V.");
  set_now("2026-11-02T09:30:00Z");
  // Both forms, archive and bare copy, are checked; last_backup_at is read from the live database
  // right after each backup.
  for (const char* name : {"mit-notiz.zip", "mit-notiz.db"}) {
    SCOPED_TRACE(name);
    fs::path target = dir.path() / name;
    call("create_backup", {{"path", target.string()}});
    std::string noted = call("get_setting", {{"clubId", club}, {"key", "last_backup_at"}});
    OtherInstall other;
    EXPECT_EQ(other.call("restore_backup", {{"backupPath", target.string()}}), kRestored);
    // The copy carries the time of its own making, the same as the live data got.
    EXPECT_EQ(other.call("get_setting", {{"clubId", club}, {"key", "last_backup_at"}}), noted);
    // Compared to the minute only, since the stored time may carry seconds and a fraction.
    EXPECT_EQ(noted.substr(0, 16), "2026-11-02T09:30");
    // The note in the copy is one row per club with a well-formed identifier.
    auto id = other.app->db().query_opt_text(
        "SELECT id FROM settings WHERE club_id = ?1 AND key = 'last_backup_at'", {club});
    ASSERT_TRUE(id);
    EXPECT_EQ(id->size(), 36u);
    EXPECT_EQ((*id)[14], '4');
  }
  // The live database has no copy attached after the backups.
  EXPECT_EQ(db().query_int("SELECT COUNT(*) FROM pragma_database_list WHERE name = 'backup_copy'"),
            0);
}

TEST_F(BackupTest, CompressedFilesAreStoredAndArchivesOfBothKindsRestoreThem) {
  std::string club = make_club("Fotoverein e.V.");
  // Photos and scans do not compress: random bytes behind each format's signature.
  std::mt19937 gen(18);
  auto noise = [&](size_t n) {
    std::string bytes(n, '\0');
    for (auto& b : bytes) b = static_cast<char>(gen());
    return bytes;
  };
  // method is the compression a new backup must choose: stored for JPEG and PDF signatures even
  // without a known extension, as for the file named "_scan", and deflated for compressible plain
  // text.
  struct StoredFile {
    std::string rel;  // below the data folder
    std::string content;
    uint16_t method;  // in a new backup
  } files[] = {
      {"receipts/" + new_uuid() + "_Quittung.JPG", "\xFF\xD8\xFF\xE0" + noise(40000), ZIP_CM_STORE},
      {"receipts/" + new_uuid() + "_scan", "\xFF\xD8\xFF\xE1" + noise(30000), ZIP_CM_STORE},
      {"documents/" + new_uuid() + ".pdf", "%PDF-1.5\n" + noise(20000), ZIP_CM_STORE},
      {"documents/" + new_uuid() + ".txt", std::string(20000, 'a'), ZIP_CM_DEFLATE},
  };
  for (const auto& f : files) write_bytes(data_dir / f.rel, f.content);

  fs::path target = dir.path() / "fotos.zip";
  EXPECT_EQ(call("create_backup", {{"path", target.string()}}),
            "Backup erstellt: " + target.string());
  auto entries = read_archive(target);
  ASSERT_EQ(entries.size(), 5u);
  EXPECT_EQ(entries[0].method, ZIP_CM_DEFLATE);  // fennick.db
  for (const auto& f : files) {
    SCOPED_TRACE(f.rel);
    // Store files are looked up by name rather than position.
    auto e = std::find_if(entries.begin(), entries.end(),
                          [&](const EntryInfo& e) { return e.name == f.rel; });
    ASSERT_NE(e, entries.end());
    EXPECT_EQ(e->method, f.method);
    EXPECT_EQ(e->content, f.content);
  }

  // The same archive as backups made before files were stored: every entry deflated.
  fs::path older = dir.path() / "alt.zip";
  // make_archive leaves every entry at libzip's default compression, so this archive holds the
  // same files with every entry deflated, as read back below.
  std::vector<NewEntry> all;
  for (const auto& e : entries) all.push_back({e.name, e.content});
  make_archive(older, all);
  for (const auto& e : read_archive(older)) EXPECT_EQ(e.method, ZIP_CM_DEFLATE) << e.name;

  // Both archives must restore the club and every store file byte for byte into a fresh
  // installation.
  for (const fs::path& archive : {target, older}) {
    SCOPED_TRACE(archive.filename().string());
    OtherInstall other;
    EXPECT_EQ(other.call("restore_backup", {{"backupPath", archive.string()}}), kRestored);
    EXPECT_EQ(other.club_names(), std::vector<std::string>{"Fotoverein e.V."});
    for (const auto& f : files) EXPECT_EQ(read_bytes(other.data_dir / f.rel), f.content) << f.rel;
  }
}

// Info-ZIP's unzip, as a user or another program would open the backup, finds every entry sound
// and sees the methods the program chose: a photo and a PDF stored, the database and a text
// deflated at the default level ("Defl:N"; libzip's own default would be the best, "Defl:X").
TEST_F(BackupTest, InfoZipFindsTheArchiveSoundWithTheSameMethods) {
  // The photo bytes are random noise behind a JPEG signature, so deflating them gains nothing.
  make_club("Fotoverein e.V.");
  std::mt19937 gen(7);
  std::string photo = "\xFF\xD8\xFF\xE0";
  for (int i = 0; i < 30000; ++i) photo += static_cast<char>(gen());
  const std::map<std::string, std::pair<std::string, std::string>> files = {
      {"receipts/" + new_uuid() + "_Quittung.jpg", {photo, "Stored"}},
      {"documents/" + new_uuid() + ".pdf", {"%PDF-1.5\n" + photo, "Stored"}},
      {"documents/" + new_uuid() + ".txt", {std::string(20000, 'a'), "Defl:N"}},
  };
  for (const auto& [rel, file] : files) write_bytes(data_dir / rel, file.first);
  fs::path target = dir.path() / "fotos.zip";
  call("create_backup", {{"path", target.string()}});

  // unzip -tq tests every entry's checksum and prints "No errors detected" only when all pass.
  EXPECT_NE(run_output("unzip -tq " + shell_quote(target.string())).find("No errors detected"),
            std::string::npos);
  std::string listing = run_output("unzip -v " + shell_quote(target.string()));
  std::map<std::string, std::string> listed;  // entry name -> method column
  std::istringstream rows(listing);
  // Entry rows of unzip -v split into these eight fields; summary rows fail the extraction and are
  // skipped, and the header row may parse but adds a name no check looks up.
  for (std::string row; std::getline(rows, row);) {
    std::istringstream cells(row);
    std::string length, method, size, ratio, date, time, crc, name;
    if (cells >> length >> method >> size >> ratio >> date >> time >> crc >> name) {
      listed[name] = method;
    }
  }
  // "Defl:N" is unzip's mark for deflate at the normal level.
  EXPECT_EQ(listed["fennick.db"], "Defl:N") << listing;
  for (const auto& [rel, file] : files) EXPECT_EQ(listed[rel], file.second) << rel;
}

// With no receipts or documents folder, the archive holds the database alone.
TEST_F(BackupTest, ArchiveWithoutStoreFoldersHoldsOnlyTheDatabase) {
  make_club();
  fs::path target = dir.path() / "leer.zip";
  call("create_backup", {{"path", target.string()}});
  auto entries = read_archive(target);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, "fennick.db");
}

// Only the exact lower-case ".zip" ending makes an archive; upper case, a further suffix or no
// extension give a plain SQLite file, opened read-only here to find the club.
TEST_F(BackupTest, EveryNameNotEndingInLowerCaseZipMakesABareCopy) {
  make_club("Kopie e.V.");
  for (std::string name : {"sicherung.db", "SICHERUNG.ZIP", "sicherung.zip.bak", "sicherung"}) {
    SCOPED_TRACE(name);
    fs::path target = dir.path() / name;
    call("create_backup", {{"path", target.string()}});
    std::string bytes = read_bytes(target);
    ASSERT_TRUE(has_sqlite_header(bytes));
    sqlite3* copy = nullptr;
    ASSERT_EQ(sqlite3_open_v2(target.string().c_str(), &copy, SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    EXPECT_EQ(Db(copy).query_opt_text("SELECT name FROM clubs"), "Kopie e.V.");
    sqlite3_close(copy);
  }
}

// A second backup to the same path is refused and the first file's bytes stay as they were.
TEST_F(BackupTest, BareCopyNeverOverwritesAnEarlierOne) {
  make_club();
  fs::path target = dir.path() / "sicherung.db";
  call("create_backup", {{"path", target.string()}});
  std::string first = read_bytes(target);
  EXPECT_EQ(
      call_error("create_backup", {{"path", target.string()}}),
      "Backup fehlgeschlagen: die Zieldatei gibt es schon (eine Sicherung wird nie überschrieben)");
  EXPECT_EQ(read_bytes(target), first);
}

// For a bare copy the message starts with the German prefix; for an archive, the missing folder
// gives the file-system message alone; either way no snapshot is left behind.
TEST_F(BackupTest, BackupFailuresNameTheCause) {
  make_club();
  fs::path missing_folder = dir.path() / "fehlt" / "x";
  EXPECT_EQ(call_error("create_backup", {{"path", (missing_folder.string() + ".db")}})
                .rfind("Backup fehlgeschlagen: ", 0),
            0u);
  EXPECT_EQ(call_error("create_backup", {{"path", missing_folder.string() + ".zip"}}),
            "Datei oder Ordner nicht gefunden");
  EXPECT_FALSE(fs::exists(data_dir / "backup_temp.db"));
}

// Names SQLite would otherwise take for a temporary, in-memory or URI database are plain files.
TEST_F(BackupTest, SpecialNamesAreWrittenAsFilesOrRefused) {
  // InFolder makes the temporary folder the working directory for the rest of the test and
  // restores the previous one in its destructor, so relative names land there.
  make_club();
  struct InFolder {
    fs::path previous = fs::current_path();
    explicit InFolder(const fs::path& p) { fs::current_path(p); }
    ~InFolder() { fs::current_path(previous); }
  } in_folder(dir.path());
#ifdef _WIN32
  constexpr bool kColonInNames = false;  // Windows refuses such names with a German text
#else
  constexpr bool kColonInNames = true;
#endif
  // Where colons are allowed in names, both strings must become ordinary files in the working
  // folder, holding a SQLite header.
  const std::vector<std::pair<std::string, bool>> names = {
      {":memory:", kColonInNames}, {"file:kopie.db?mode=memory", kColonInNames}};
  for (const auto& [name, a_file_name] : names) {
    SCOPED_TRACE(name);
    if (a_file_name) {
      call("create_backup", {{"path", name}});
      EXPECT_TRUE(has_sqlite_header(read_bytes(dir.path() / name)));
    } else {
      EXPECT_NE(call_error("create_backup", {{"path", name}}).find("nicht erlaubt"),
                std::string::npos);
    }
  }
  // An empty path is refused with the bare-copy prefix.
  EXPECT_EQ(call_error("create_backup", {{"path", ""}}).rfind("Backup fehlgeschlagen: ", 0), 0u);
}

// A leftover backup_temp.db that is not a database does not get in the way: the archive's first
// entry is a real SQLite file and the leftover is removed.
TEST_F(BackupTest, StaleSnapshotOfAnInterruptedRunDoesNotBlockBackups) {
  make_club();
  write_bytes(data_dir / "backup_temp.db", "Rest eines abgebrochenen Laufs");
  fs::path target = dir.path() / "sicherung.zip";
  call("create_backup", {{"path", target.string()}});
  EXPECT_TRUE(has_sqlite_header(read_archive(target).at(0).content));
  EXPECT_FALSE(fs::exists(data_dir / "backup_temp.db"));
}

TEST_F(BackupTest, ApostropheInFolderNameWorksInBothForms) {
  // Apostrophes appear in the club name, the folder and the file name; each form is written by a
  // separate installation and restored into the fixture's own.
  for (std::string name : {"sicherung.db", "sicherung.zip"}) {
    SCOPED_TRACE(name);
    OtherInstall source;
    source.call("create_club",
                {{"club", {{"name", "O'Brien Sportfreunde"}, {"club_type", "verein"}}}});
    fs::path target = dir.path() / "Vereins'ablage" / ("d'" + name);
    fs::create_directories(target.parent_path());
    EXPECT_EQ(source.call("create_backup", {{"path", target.string()}}),
              "Backup erstellt: " + target.string());
    ASSERT_TRUE(fs::exists(target));

    EXPECT_EQ(restore(target), kRestored);
    EXPECT_EQ(club_names(), std::vector<std::string>{"O'Brien Sportfreunde"});
  }
}

// The club added after the backup is gone as soon as the restore answers, without reopening the
// app, and no restore_temp.db remains.
TEST_F(BackupTest, RestoreShowsTheBackupAtOnceAndDropsLaterRows) {
  for (std::string name : {"stand.zip", "stand.db"}) {
    SCOPED_TRACE(name);
    OtherInstall install;
    install.call("create_club", {{"club", {{"name", "Vorher e.V."}, {"club_type", "verein"}}}});
    fs::path target = install.dir.path() / name;
    install.call("create_backup", {{"path", target.string()}});
    install.call("create_club", {{"club", {{"name", "Nachher e.V."}, {"club_type", "verein"}}}});
    ASSERT_EQ(install.club_names().size(), 2u);

    EXPECT_EQ(install.call("restore_backup", {{"backupPath", target.string()}}), kRestored);
    EXPECT_EQ(install.club_names(), std::vector<std::string>{"Vorher e.V."});
    EXPECT_FALSE(fs::exists(install.data_dir / "restore_temp.db"));
    // The connection stays fully usable for writing.
    install.call("create_club", {{"club", {{"name", "Danach e.V."}, {"club_type", "verein"}}}});
    // The club written after the restore makes two, since the one added after the backup was
    // dropped.
    EXPECT_EQ(install.club_names().size(), 2u);
  }
}

TEST_F(BackupTest, BackupWithAnotherPageSizeRestores) {
  OtherInstall source;
  source.call("create_club", {{"club", {{"name", "Kleinseiten e.V."}, {"club_type", "verein"}}}});
  fs::path copy = dir.path() / "alt.db";
  source.call("create_backup", {{"path", copy.string()}});
  {
    sqlite3* c = nullptr;
    sqlite3_open(copy.string().c_str(), &c);
    // page_size changes only through VACUUM and not in WAL mode, hence the switch to DELETE first;
    // after restoring, the live database is back in WAL mode and accepts writes.
    Db(c).exec("PRAGMA journal_mode = DELETE; PRAGMA page_size = 1024; VACUUM;");
    EXPECT_EQ(Db(c).query_int("PRAGMA page_size"), 1024);
    sqlite3_close(c);
  }
  EXPECT_EQ(restore(copy), kRestored);
  EXPECT_EQ(club_names(), std::vector<std::string>{"Kleinseiten e.V."});
  EXPECT_EQ(db().query_opt_text("PRAGMA journal_mode"), "wal");
  make_club("Danach e.V.");
  EXPECT_EQ(club_names().size(), 2u);
}

// Each case is a file the restore must refuse; after every case the club, the stored receipt and
// the absence of the temporary and previous files are checked.
TEST_F(BackupTest, RefusedRestoresLeaveEverythingAsItWas) {
  make_club("Bestand e.V.");
  write_bytes(data_dir / "receipts" / "alt.pdf", "alter Beleg");

  fs::path text = dir.path() / "notiz.db";
  write_bytes(text, "Dies ist keine Datenbank, sondern eine Notiz.");
  fs::path text_zip = dir.path() / "notiz.zip";
  // The database entry is text, so the archive is refused with the same message as a text file.
  make_archive(text_zip, {{"fennick.db", "keine Datenbank"}, {"receipts/alt.pdf", "neu"}});
  fs::path not_zip = dir.path() / "kaputt.zip";
  write_bytes(not_zip, "PK kein Archiv");
  fs::path tiny = dir.path() / "kurz.db";
  // Only 15 bytes of the header, too short for a SQLite file.
  write_bytes(tiny, std::string("SQLite format 3", 15));

  // Another program's SQLite database: valid SQLite, but not ours.
  fs::path foreign = dir.path() / "fremd.db";
  {
    sqlite3* c = nullptr;
    sqlite3_open(foreign.string().c_str(), &c);
    Db(c).exec("CREATE TABLE kunden (name TEXT); INSERT INTO kunden VALUES ('Meier');");
    sqlite3_close(c);
  }
  fs::path foreign_zip = dir.path() / "fremd.zip";
  make_archive(foreign_zip, {{"fennick.db", read_bytes(foreign)}, {"receipts/alt.pdf", "neu"}});

  // Our own backup, damaged: header intact, pages overwritten or cut off.
  OtherInstall source;
  std::string club =
      source.call("create_club", {{"club", {{"name", "Quelle"}, {"club_type", "verein"}}}})["id"];
  // 300 members make the file larger than eight 4096-byte pages, so damage after the first page
  // hits data.
  for (int i = 0; i < 300; ++i) {
    source.app->db().execute(
        "INSERT INTO club_members (id, club_id, first_name, last_name, join_date) VALUES (?1, "
        "?2, 'Vorname', 'Nachname', '2020-01-01')",
        {new_uuid(), club});
  }
  fs::path good = dir.path() / "gut.db";
  source.call("create_backup", {{"path", good.string()}});
  std::string bytes = read_bytes(good);
  ASSERT_GT(bytes.size(), 8u * 4096);
  fs::path scrambled = dir.path() / "verdorben.db";
  std::string damaged = bytes;
  // From byte 4096 on, every 7th byte is overwritten, leaving the first page and its header
  // intact.
  for (size_t i = 4096; i < damaged.size(); i += 7) damaged[i] = static_cast<char>(0xA5);
  write_bytes(scrambled, damaged);
  fs::path truncated = dir.path() / "abgeschnitten.db";
  write_bytes(truncated, bytes.substr(0, bytes.size() / 2));
  // Readable, but an index no longer matches its table: only the integrity check sees it.
  fs::path bad_index = dir.path() / "index.db";
  write_bytes(bad_index, bytes);
  {
    sqlite3* c = nullptr;
    sqlite3_open(bad_index.string().c_str(), &c);
    // writable_schema lets the stored CREATE INDEX text be edited, so the declared column order no
    // longer matches what the index holds.
    Db(c).exec(
        "PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = replace(sql, 'last_name, "
        "first_name', 'first_name, last_name') WHERE name = 'idx_members_name';");
    sqlite3_close(c);
  }
  fs::path scrambled_zip = dir.path() / "verdorben.zip";
  make_archive(scrambled_zip, {{"fennick.db", damaged}, {"receipts/alt.pdf", "neu"}});

  struct Case {
    fs::path path;
    std::string error;  // empty: the archive reader's own text
  };
  // Missing files of either form give one message; a ".zip" that is not an archive gives libzip's
  // own text, checked only to be non-empty.
  const Case cases[] = {
      {dir.path() / "gibt-es-nicht.zip", "Backup-Datei nicht gefunden"},
      {dir.path() / "gibt-es-nicht.db", "Backup-Datei nicht gefunden"},
      {text, kNotSqlite},
      {tiny, kNotSqlite},
      {text_zip, kNotSqlite},
      {not_zip, ""},
      {foreign, kNotOurs},
      {foreign_zip, kNotOurs},
      {scrambled, kNotOurs},
      {truncated, kNotOurs},
      {bad_index, kNotOurs},
      {scrambled_zip, kNotOurs},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.filename().string());
    std::string error = call_error("restore_backup", {{"backupPath", c.path.string()}});
    if (c.error.empty()) {
      EXPECT_FALSE(error.empty());
    } else {
      EXPECT_EQ(error, c.error);
    }
    EXPECT_EQ(club_names(), std::vector<std::string>{"Bestand e.V."});
    EXPECT_EQ(read_bytes(data_dir / "receipts" / "alt.pdf"), "alter Beleg");
    EXPECT_FALSE(fs::exists(data_dir / "restore_previous.db"));
    EXPECT_FALSE(fs::exists(data_dir / "restore_temp.db"));
  }
  // The undamaged original of the damaged copies restores fine.
  EXPECT_EQ(restore(good), kRestored);
  // All 300 members come back from the undamaged copy.
  EXPECT_EQ(count("club_members"), 300);
}

// The archive holds only two receipts: they are written, then the missing database is reported,
// and the clubs stay untouched.
TEST_F(BackupTest, ArchiveWithoutDatabaseWritesItsFilesOnly) {
  make_club("Bestand e.V.");
  fs::path archive = dir.path() / "belege.zip";
  make_archive(archive, {{"receipts/a_Beleg.pdf", "A"}, {"receipts/b_Beleg.pdf", "B"}});
  EXPECT_EQ(call_error("restore_backup", {{"backupPath", archive.string()}}),
            "Kein Datenbankfile im Backup gefunden");
  EXPECT_EQ(read_bytes(data_dir / "receipts" / "a_Beleg.pdf"), "A");
  EXPECT_EQ(read_bytes(data_dir / "receipts" / "b_Beleg.pdf"), "B");
  EXPECT_EQ(club_names(), std::vector<std::string>{"Bestand e.V."});
}

// Each entry tries another route out of the store: parent steps, an absolute name, a backslash, a
// folder that is a link, and an entry that is itself a link; only the two plain names inside the
// store may be written.
TEST_F(BackupTest, EntriesLeadingOutOfTheStoreAreNotWritten) {
  make_club("Bestand e.V.");
  fs::path outside = dir.path() / "draussen";
  fs::create_directories(outside);
  fs::create_directories(data_dir / "documents");
  // A folder inside the store that is a link to somewhere else.
  fs::create_symlink(outside, data_dir / "documents" / "ausgang");

  fs::path archive = dir.path() / "feindlich.zip";
  make_archive(archive, {
                            {"documents/../x1.txt", "1"},
                            {"receipts/../../x2.txt", "2"},
                            {"documents/a/../../x3.txt", "3"},
                            {(outside / "x4.txt").string(), "4"},
                            {"documents/" + (outside / "x5.txt").string(), "5"},
                            {"documents/..\\x6.txt", "6"},
                            {"documents/ausgang/x7.txt", "7"},
                            {"documents/verweis", outside.string(), true},
                            {"documents/ok.txt", "gut"},
                            {"receipts/unter/ok.txt", "auch gut"},
                        });
  // No database in the archive, so this is the answer once the files have been dealt with.
  EXPECT_EQ(call_error("restore_backup", {{"backupPath", archive.string()}}),
            "Kein Datenbankfile im Backup gefunden");

  EXPECT_EQ(read_bytes(data_dir / "documents" / "ok.txt"), "gut");
  EXPECT_EQ(read_bytes(data_dir / "receipts" / "unter" / "ok.txt"), "auch gut");
  EXPECT_FALSE(fs::exists(fs::symlink_status(data_dir / "documents" / "verweis")));
  // Nothing else was written anywhere below the test's folder.
  std::vector<std::string> stray;
  // Any file whose name starts with 'x' below the temporary folder would be one of the entries
  // that left the store.
  for (auto it = fs::recursive_directory_iterator(dir.path());
       it != fs::recursive_directory_iterator(); ++it) {
    if (it->is_regular_file() && it->path().filename().string().rfind('x', 0) == 0) {
      stray.push_back(it->path().string());
    }
  }
  EXPECT_EQ(stray, std::vector<std::string>{});
  EXPECT_TRUE(fs::is_empty(outside));
}

TEST_F(BackupTest, ArchiveRestoresOnAFreshInstallationAndPointsPathsAtItsFolders) {
  std::string club = make_club("Umzug e.V.");
  auto [receipt, document] = store_receipt_and_document(club);
  // A receipt recorded on a Windows computer, its file carried along in the store.
  write_bytes(data_dir / "receipts" / "w_Beleg.pdf", "Windows-Beleg");
  // The Windows path names a file present in the store and is repointed at the new folder; the
  // lost path names no store file and is cleared, reported by entry number and fiscal year.
  const std::string windows_path =
      "C:\\Users\\Kasse\\AppData\\Roaming\\de.talmora.app\\receipts\\w_Beleg.pdf";
  const std::string lost_path = "/nirgendwo/receipts/fehlt.pdf";
  for (const std::string& p : {windows_path, lost_path}) {
    db().execute(
        "INSERT INTO cashbook_entries (id, club_id, entry_number, date, description, category, "
        "amount, entry_type, receipt_path, fiscal_year) VALUES (?1, ?2, 2, '2026-01-06', 'x', "
        "'y', 100, 'income', ?3, 2026)",
        {new_uuid(), club, p});
  }
  fs::path archive = dir.path() / "umzug.zip";
  call("create_backup", {{"path", archive.string()}});

  OtherInstall laptop;
  // A fresh installation's store folders hold nothing yet.
  for (const char* folder : {"receipts", "documents"}) {
    fs::path p = laptop.data_dir / folder;
    // The store folders may be missing or empty.
    ASSERT_TRUE(!fs::exists(p) || fs::is_empty(p)) << folder;
  }
  // A path that names no file of this data folder is cleared, and the answer says so: no
  // restored row may make the program open or delete a file elsewhere.
  EXPECT_EQ(laptop.call("restore_backup", {{"backupPath", archive.string()}}),
            std::string(kRestored) +
                " 1 Dateiverweis zeigte aus dem Datenordner hinaus und wurde entfernt (die "
                "Einträge bleiben, ohne Datei): Beleg der Buchung 2/2026 (" +
                lost_path + ").");
  EXPECT_EQ(laptop.club_names(), std::vector<std::string>{"Umzug e.V."});

  fs::path new_receipt = laptop.data_dir / "receipts" / receipt.filename();
  fs::path new_document = laptop.data_dir / "documents" / document.filename();
  EXPECT_EQ(read_bytes(new_receipt), "%PDF-1.4 Beleg");
  EXPECT_EQ(read_bytes(new_document), "%PDF-1.4 Protokoll");

  Db ldb = laptop.app->db();
  std::vector<std::string> receipts;
  // NULL becomes "" so the cleared row compares with the empty expected path; both lists are
  // sorted because two rows share the description 'x' and their order is not fixed.
  Stmt rows = ldb.prepare("SELECT receipt_path FROM cashbook_entries ORDER BY description");
  while (rows.step()) receipts.push_back(rows.is_null(0) ? "" : rows.text(0));
  std::vector<std::string> expected = {new_receipt.string(),
                                       (laptop.data_dir / "receipts" / "w_Beleg.pdf").string(), ""};
  std::sort(receipts.begin(), receipts.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(receipts, expected);
  // The document path is repointed at the new data folder as well.
  EXPECT_EQ(ldb.query_opt_text("SELECT file_path FROM documents"), new_document.string());
}

// A restore keeps the data it replaces as restore_previous.db, so restoring that file undoes it,
// and restoring it again swaps the two states back.
TEST_F(BackupTest, PreviousDataIsKeptSoARestoreCanBeUndone) {
  make_club("Alt e.V.");
  fs::path old_state = dir.path() / "alt.zip";
  call("create_backup", {{"path", old_state.string()}});
  make_club("Neu e.V.");

  EXPECT_EQ(restore(old_state), kRestored);
  EXPECT_EQ(club_names(), std::vector<std::string>{"Alt e.V."});
  fs::path previous = data_dir / "restore_previous.db";
  ASSERT_TRUE(fs::exists(previous));

  // Undo: the state just before the restore comes back, and the undo can itself be undone.
  EXPECT_EQ(restore(previous), kRestored);
  EXPECT_EQ(club_names(), (std::vector<std::string>{"Alt e.V.", "Neu e.V."}));
  EXPECT_EQ(restore(previous), kRestored);
  EXPECT_EQ(club_names(), std::vector<std::string>{"Alt e.V."});
}

// A copy of `source` changed by `sql` (run with the schema writable, as a hostile tool could).
fs::path altered_copy(const fs::path& source, const fs::path& target, const std::string& sql) {
  // Opened with plain sqlite3 and no checks of the program, so writable_schema statements in sql
  // take effect on the copy.
  fs::copy_file(source, target);
  sqlite3* c = nullptr;
  sqlite3_open(target.string().c_str(), &c);
  Db(c).exec(sql);
  sqlite3_close(c);
  return target;
}

// A new database file made from `sql` alone.
fs::path database_from(const fs::path& target, const std::string& sql) {
  // sqlite3_open creates the file when it does not exist yet.
  sqlite3* c = nullptr;
  sqlite3_open(target.string().c_str(), &c);
  Db(c).exec(sql);
  sqlite3_close(c);
  return target;
}

TEST_F(BackupTest, OnlyADatabaseWithTheProgramsSchemaIsRestored) {
  std::string club = make_club("Bestand e.V.");
  store_receipt_and_document(club);
  write_bytes(data_dir / "receipts" / "alt.pdf", "alter Beleg");

  OtherInstall source;
  std::string other = source.call(
      "create_club", {{"club", {{"name", "Quelle e.V."}, {"club_type", "verein"}}}})["id"];
  fs::path good = dir.path() / "gut.db";
  source.call("create_backup", {{"path", good.string()}});

  // The schema script written by someone else: other white space, comments, quoted names.
  std::string reformatted(kSchemaScript);
  // Every newline plus four spaces becomes a comment and a tab; the search restarts from the
  // start, which ends because the replacement holds no newline.
  for (size_t at; (at = reformatted.find("\n    ")) != std::string::npos;) {
    reformatted.replace(at, 5, " /* Spalte */\t");
  }
  // Lower-case keywords and a quoted upper-case name still create the same table in SQLite; this
  // case restores, so the check does not compare the script text.
  for (size_t at = 0;
       (at = reformatted.find("TABLE IF NOT EXISTS clubs", at)) != std::string::npos;) {
    reformatted.replace(at, 25, "table if not exists \"CLUBS\"");
  }

  const fs::path d = dir.path();
  struct Case {
    std::string name;
    fs::path file;
    bool restores;
  };
  // The v0 case holds the schema up to club_members, an empty schema_version and one club; it
  // restores, so missing later tables and no recorded version count as an older database to
  // migrate.
  const Case cases[] = {
      {"good", good, true},
      {"older version: no version recorded, tables missing",
       database_from(
           d / "v0.db",
           std::string(kSchemaScript.substr(0, kSchemaScript.find("CREATE TABLE IF NOT "
                                                                  "EXISTS club_members"))) +
               "CREATE TABLE schema_version (version INTEGER PRIMARY KEY, applied_at "
               "TEXT NOT NULL DEFAULT (datetime('now')));"
               "INSERT INTO clubs (id, name) VALUES ('c0', 'Alt e.V.');"),
       true},
      {"reformatted schema", database_from(d / "anders.db", reformatted), true},
      {"schema_version without version column",
       altered_copy(good, d / "version.db",
                    "DROP TABLE schema_version; CREATE TABLE schema_version (v INTEGER, "
                    "applied_at TEXT); INSERT INTO schema_version VALUES (1, 'x');"),
       false},
      {"cash book table missing",
       altered_copy(good, d / "ohne-kasse.db", "DROP TABLE cashbook_entries;"), false},
      {"only clubs and schema_version",
       database_from(d / "zwei.db",
                     "CREATE TABLE clubs (id TEXT PRIMARY KEY, name TEXT NOT NULL);"
                     "CREATE TABLE schema_version (version INTEGER PRIMARY KEY, applied_at TEXT "
                     "NOT NULL DEFAULT (datetime('now'))); INSERT INTO schema_version (version) "
                     "VALUES (1);"),
       false},
      {"trigger emptying the cash book",
       altered_copy(good, d / "trigger.db",
                    "CREATE TRIGGER leeren AFTER INSERT ON club_members BEGIN DELETE FROM "
                    "cashbook_entries; END;"),
       false},
      // The program's own triggers are let in only as the program writes them.
      {"the program's trigger under its name, doing something else",
       altered_copy(good, d / "eigener-trigger.db",
                    "DROP TRIGGER members_search_text_changed; CREATE TRIGGER "
                    "members_search_text_changed AFTER UPDATE OF first_name ON club_members "
                    "BEGIN DELETE FROM cashbook_entries; END;"),
       false},
      {"one of the program's triggers missing",
       altered_copy(good, d / "ohne-trigger.db", "DROP TRIGGER members_club_for_fees_deleted;"),
       false},
      {"view in place of a table",
       altered_copy(good, d / "sicht.db",
                    "DROP TABLE settings; CREATE VIEW settings AS SELECT id, id AS club_id, name "
                    "AS key, name AS value FROM clubs;"),
       false},
      {"extra column", altered_copy(good, d / "spalte.db", "ALTER TABLE clubs ADD COLUMN x TEXT;"),
       false},
      {"extra table", altered_copy(good, d / "tabelle.db", "CREATE TABLE fremd (a);"), false},
      {"index missing", altered_copy(good, d / "index.db", "DROP INDEX idx_members_name;"), false},
      // A backup made before the indexes added at start-up existed gets them when restored.
      {"made before the added indexes",
       altered_copy(good, d / "vor-index.db",
                    "DROP INDEX idx_members_id_club; DROP INDEX idx_fees_status_member;"),
       true},
      {"constraint dropped",
       altered_copy(good, d / "check.db",
                    "PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = replace(sql, "
                    "'CHECK(entry_type IN (''income'', ''expense''))', '') WHERE name = "
                    "'cashbook_entries';"),
       false},
      {"UTF-16 file",
       database_from(d / "utf16.db", "PRAGMA encoding = 'UTF-16le';" + std::string(kSchemaScript)),
       false},
  };
  for (const auto& c : cases) {
    // Each case runs as a bare file and zipped with a receipt beside it, so refusals must also
    // leave the stored receipt alone.
    for (bool zipped : {false, true}) {
      SCOPED_TRACE(c.name + (zipped ? " (zip)" : " (db)"));
      fs::path file = c.file;
      if (zipped) {
        file = d / (c.file.stem().string() + ".zip");
        make_archive(file, {{"fennick.db", read_bytes(c.file)}, {"receipts/alt.pdf", "neu"}});
      }
      // The club names before the call, compared after a refusal.
      std::string before = db().query_opt_text("SELECT group_concat(name) FROM clubs").value();
      CallResult r = dispatch(*app, "restore_backup", {{"backupPath", file.string()}});
      if (!c.restores) {
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.value, kNotOurs);
        EXPECT_EQ(db().query_opt_text("SELECT group_concat(name) FROM clubs"), before);
        // The one cash book row stored by store_receipt_and_document must still be there.
        EXPECT_EQ(count("cashbook_entries"), 1);
        EXPECT_EQ(read_bytes(data_dir / "receipts" / "alt.pdf"), "alter Beleg");
        EXPECT_FALSE(fs::exists(data_dir / "restore_previous.db"));
      } else {
        EXPECT_TRUE(r.ok) << r.value;
        EXPECT_EQ(schema_version(db()), latest_schema_version());
        EXPECT_TRUE(has_program_schema(db()));
        // Put the original data back for the next case.
        EXPECT_EQ(restore(data_dir / "restore_previous.db"), kRestored);
        fs::remove(data_dir / "restore_previous.db");
        write_bytes(data_dir / "receipts" / "alt.pdf", "alter Beleg");
        EXPECT_EQ(club_names(), std::vector<std::string>{"Bestand e.V."});
      }
      EXPECT_FALSE(fs::exists(data_dir / "restore_temp.db"));
      EXPECT_FALSE(fs::exists(data_dir / "restore_files.tmp"));
    }
  }
  // The program starts on what is left.
  app.reset();
  // Closing and reopening on the data left by all cases must not fail.
  EXPECT_NO_THROW(app = open_app_db(data_dir));
}

// A newer program may have changed what the same tables mean: its version alone refuses it.
TEST_F(BackupTest, ABackupFromANewerVersionIsRefusedEvenWithTheSameTables) {
  make_club("Bestand e.V.");
  OtherInstall source;
  source.call("create_club", {{"club", {{"name", "Quelle e.V."}, {"club_type", "verein"}}}});
  fs::path good = dir.path() / "gut.db";
  source.call("create_backup", {{"path", good.string()}});
  // One past the latest version known, stamped into an otherwise good copy.
  const int newer = latest_schema_version() + 1;
  fs::path stamped =
      altered_copy(good, dir.path() / "neuer.db",
                   "INSERT INTO schema_version (version) VALUES (" + std::to_string(newer) + ");");
  fs::path zipped = dir.path() / "neuer.zip";
  make_archive(zipped, {{"fennick.db", read_bytes(stamped)}});
  const std::string refused =
      "Die Sicherung stammt aus einer neueren Talmora-Version (Schema-Version " +
      std::to_string(newer) + "); dieses Programm kennt Schema-Version " +
      std::to_string(latest_schema_version()) + ". Es wurde nichts ersetzt.";
  // Both forms are refused with the version text, and neither the data nor the schema version
  // changes.
  for (const fs::path& file : {stamped, zipped}) {
    SCOPED_TRACE(file.filename().string());
    CallResult r = dispatch(*app, "restore_backup", {{"backupPath", file.string()}});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.value, refused);
    EXPECT_EQ(club_names(), std::vector<std::string>{"Bestand e.V."});
    EXPECT_EQ(schema_version(db()), latest_schema_version());
    EXPECT_FALSE(fs::exists(data_dir / "restore_previous.db"));
  }
  // The same file at the program's own version is restored.
  CallResult r = dispatch(*app, "restore_backup", {{"backupPath", good.string()}});
  EXPECT_TRUE(r.ok) << r.value;
  EXPECT_EQ(club_names(), std::vector<std::string>{"Quelle e.V."});
}

TEST_F(BackupTest, AFileThatCannotBeReadInTheArchiveChangesNothing) {
  make_club("Bestand e.V.");
  OtherInstall source;
  source.call("create_club", {{"club", {{"name", "Quelle e.V."}, {"club_type", "verein"}}}});
  fs::path good = dir.path() / "gut.db";
  source.call("create_backup", {{"path", good.string()}});

  // The receipt is stored uncompressed, so one byte of it can be spoilt: its checksum fails.
  fs::path archive = dir.path() / "kaputt.zip";
  const std::string receipt = "BELEG-" + std::string(4000, 'x') + "-ENDE";
  {
    int code = 0;
    // Built directly to choose the compression per entry; with freep 0 the buffers stay owned by
    // db_bytes and receipt, both alive until zip_close.
    zip_t* za = zip_open(archive.string().c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    std::string db_bytes = read_bytes(good);
    zip_file_add(za, "fennick.db", zip_source_buffer(za, db_bytes.data(), db_bytes.size(), 0), 0);
    zip_int64_t idx = zip_file_add(za, "receipts/b.pdf",
                                   zip_source_buffer(za, receipt.data(), receipt.size(), 0), 0);
    zip_set_file_compression(za, idx, ZIP_CM_STORE, 0);
    ASSERT_EQ(zip_close(za), 0);
  }
  std::string bytes = read_bytes(archive);
  size_t at = bytes.find("BELEG-");
  ASSERT_NE(at, std::string::npos);
  // One byte inside the stored receipt is changed, breaking its checksum while the archive's
  // structure stays readable.
  bytes[at + 100] = 'y';
  write_bytes(archive, bytes);

  // The restore fails and neither the database, the receipt nor a previous copy was written.
  EXPECT_FALSE(call_error("restore_backup", {{"backupPath", archive.string()}}).empty());
  EXPECT_EQ(club_names(), std::vector<std::string>{"Bestand e.V."});
  EXPECT_FALSE(fs::exists(data_dir / "receipts" / "b.pdf"));
  EXPECT_FALSE(fs::exists(data_dir / "restore_previous.db"));
}

TEST_F(BackupTest, LeftoversOfAnInterruptedRunAreRemovedAtStart) {
  make_club("Bestand e.V.");
  // Temporary names of backup and restore, their SQLite side files and a file in the restore files
  // folder; opening the app removes them all but keeps restore_previous.db, the copy that undoes a
  // restore.
  const char* leftovers[] = {"backup_temp.db",          "backup_temp.db-journal",
                             "restore_temp.db",         "restore_temp.db-wal",
                             "restore_previous.db.tmp", "restore_files.tmp/0"};
  for (const char* name : leftovers) write_bytes(data_dir / name, "halb");
  write_bytes(data_dir / "restore_previous.db", "bleibt");
  app.reset();
  app = open_app_db(data_dir);
  for (const char* name : leftovers) EXPECT_FALSE(fs::exists(data_dir / name)) << name;
  EXPECT_FALSE(fs::exists(data_dir / "restore_files.tmp"));
  EXPECT_EQ(read_bytes(data_dir / "restore_previous.db"), "bleibt");
  EXPECT_EQ(club_names(), std::vector<std::string>{"Bestand e.V."});
}

TEST_F(BackupTest, AStartThatFailsNamesTheDataFromBeforeTheRestore) {
  TempDir other;
  fs::path folder = other.path() / "daten";
  fs::create_directories(folder);
  // A schema_version table without a version column makes the migrations fail at start.
  database_from(folder / "fennick.db",
                "CREATE TABLE schema_version (v INTEGER); INSERT INTO schema_version VALUES (1);");
  std::string without;
  try {
    open_app_db(folder);
    FAIL() << "start succeeded";
  } catch (const StartupError& e) {
    // Without restore_previous.db the text is the migration error alone; once the file exists, the
    // same text continues with its full path and the instruction to rename it to fennick.db.
    without = startup_failure_text(e, folder);
    EXPECT_EQ(without.rfind("Konnte Migrationen nicht ausführen: ", 0), 0u) << without;
    EXPECT_EQ(without.find("restore_previous.db"), std::string::npos) << without;
    write_bytes(folder / "restore_previous.db", "vorher");
    std::string with = startup_failure_text(e, folder);
    EXPECT_EQ(with.rfind(without, 0), 0u);
    EXPECT_NE(with.find((folder / "restore_previous.db").string()), std::string::npos) << with;
    EXPECT_NE(with.find("in \"fennick.db\" umbenennen"), std::string::npos) << with;
  }
}

}  // namespace
}  // namespace talmora::testing
