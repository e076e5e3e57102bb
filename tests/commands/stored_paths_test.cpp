// Stored receipt and document paths stay inside the data folder: a restored backup whose rows
// point elsewhere cannot make the program open or delete a file outside it.
#include <sqlite3.h>

#include "services/archive/zip_archive.hpp"
#include "test_app.hpp"

namespace talmora::testing {
namespace {

namespace fs = std::filesystem;

class StoredPaths : public AppTest {
 protected:
  StoredPaths() {
    set_now("2026-03-01T10:00:00Z");
    club = make_club();
    victim = dir.path() / "fremd" / "wichtig.txt";
    write_bytes(victim, "nicht anfassen");
    fs::path source = dir.path() / "Protokoll.pdf";
    write_bytes(source, "%PDF-1.4 Protokoll");
    for (int i = 0; i < 5; ++i) {
      docs.push_back(call("create_document", {{"doc",
                                               {{"club_id", club},
                                                {"title", "Dokument " + std::to_string(i)},
                                                {"file_name", "Protokoll.pdf"},
                                                {"file_size", 0}}},
                                              {"sourcePath", source.string()}})["id"]);
    }
    std::string receipt = call("copy_receipt_file", {{"sourcePath", source.string()}});
    entry = call("create_cashbook_entry", {{"entry",
                                            {{"club_id", club},
                                             {"date", "2025-06-01"},
                                             {"description", "Porto"},
                                             {"category", "Büro"},
                                             {"amount", 85},
                                             {"entry_type", "expense"},
                                             {"receipt_path", receipt},
                                             {"fiscal_year", 2025}}}})["id"];
  }

  // Paths that lead to the victim, each in another way.
  std::vector<std::string> hostile_paths() {
    fs::path link = data_dir / "documents" / "verweis.pdf";
    fs::create_symlink(victim, link);
    return {
        victim.string(),  // plainly elsewhere
        (data_dir / "documents" / ".." / ".." / "fremd" / "wichtig.txt").string(),  // climbing out
        fs::relative(victim, fs::current_path()).string(),                          // relative
        link.string(),                                                              // a link inside
        (data_dir / "documents").string(),  // the folder itself
    };
  }

  // Sets the paths in a file of the database outside the program, as a forged backup would.
  void forge(const fs::path& file, const std::vector<std::string>& paths) {
    sqlite3* conn = nullptr;
    ASSERT_EQ(sqlite3_open(file.string().c_str(), &conn), SQLITE_OK);
    Db forged(conn);
    for (size_t i = 0; i < paths.size(); ++i) {
      forged.execute("UPDATE documents SET file_path = ?1 WHERE id = ?2", {paths[i], docs[i]});
    }
    forged.execute("UPDATE cashbook_entries SET receipt_path = ?1", {paths[0]});
    sqlite3_close(conn);
  }

  void expect_victim_untouched() {
    EXPECT_EQ(read_bytes(victim), "nicht anfassen");
    EXPECT_TRUE(fs::is_regular_file(victim));
  }

  std::string club, entry;
  std::vector<std::string> docs;
  fs::path victim;
};

TEST_F(StoredPaths, AHostileBackupIsRestoredWithoutItsForeignPaths) {
  std::vector<std::string> paths = hostile_paths();
  for (const char* form : {"sicherung.db", "sicherung.zip"}) {
    SCOPED_TRACE(form);
    fs::path backup = dir.path() / form;
    fs::path staged = dir.path() / "staged.db";
    fs::remove(staged);
    call("create_backup", {{"path", staged.string()}});
    forge(staged, paths);
    if (std::string(form).ends_with(".zip")) {
      // A ZIP holding the forged database, with a document entry of its own.
      fs::path extra = dir.path() / "x.pdf";
      write_bytes(extra, "%PDF-1.4 x");
      archive::ZipWriter zip(backup);
      ASSERT_TRUE(zip.add_file("fennick.db", staged));
      ASSERT_TRUE(zip.add_file("documents/x.pdf", extra));
      zip.close();
    } else {
      fs::copy_file(staged, backup, fs::copy_options::overwrite_existing);
    }

    std::string text = call("restore_backup", {{"backupPath", backup.string()}});
    EXPECT_NE(text.find("Backup erfolgreich wiederhergestellt. 6 Dateiverweise zeigten aus dem "
                        "Datenordner hinaus"),
              std::string::npos)
        << text;
    for (int i = 0; i < 5; ++i) {
      EXPECT_NE(text.find("Dokument „Dokument " + std::to_string(i) + "“"), std::string::npos);
    }
    EXPECT_NE(text.find("Beleg der Buchung 1/2025"), std::string::npos) << text;
    EXPECT_EQ(db().query_int("SELECT COUNT(*) FROM documents WHERE file_path <> ''"), 0);
    EXPECT_EQ(db().query_int("SELECT COUNT(*) FROM cashbook_entries WHERE receipt_path IS NULL"),
              1);

    for (const std::string& id : docs) {
      EXPECT_NE(
          call_error("get_document_path", {{"documentId", id}}).find("nicht im Dokumentordner"),
          std::string::npos);
    }
    EXPECT_NE(call_error("get_receipt_path", {{"entryId", entry}}).find("kein Beleg"),
              std::string::npos);
    expect_victim_untouched();
    // Put the rows back for the next form.
    call("restore_backup", {{"backupPath", (data_dir / "restore_previous.db").string()}});
  }
  for (const std::string& id : docs) call("delete_document", {{"documentId", id}});
  expect_victim_untouched();
}

// Rows changed behind the program's back (not through a restore): open and delete still refuse
// every path outside the folders; the row of a deleted document goes, the file it names stays.
TEST_F(StoredPaths, OpenAndDeleteRefuseForeignPathsInAnyCase) {
  std::vector<std::string> paths = hostile_paths();
  for (size_t i = 0; i < paths.size(); ++i) {
    db().execute("UPDATE documents SET file_path = ?1 WHERE id = ?2", {paths[i], docs[i]});
  }
  db().execute("UPDATE cashbook_entries SET receipt_path = ?1", {victim.string()});
  for (size_t i = 0; i < paths.size(); ++i) {
    SCOPED_TRACE(paths[i]);
    EXPECT_NE(call_error("get_document_path", {{"documentId", docs[i]}})
                  .find("nicht im Dokumentordner von Talmora"),
              std::string::npos);
    EXPECT_EQ(call("delete_document", {{"documentId", docs[i]}}), nullptr);
    expect_victim_untouched();
  }
  EXPECT_EQ(count("documents"), 0);
  EXPECT_TRUE(fs::is_symlink(data_dir / "documents" / "verweis.pdf"));
  EXPECT_NE(call_error("get_receipt_path", {{"entryId", entry}}).find("nicht im Belegordner"),
            std::string::npos);
}

TEST_F(StoredPaths, ABookingNamesOnlyACopyInTheReceiptsFolder) {
  Json e = {{"club_id", club},    {"date", "2025-06-02"}, {"description", "Miete"},
            {"category", "Raum"}, {"amount", 10000},      {"entry_type", "expense"},
            {"fiscal_year", 2025}};
  for (const std::string& path :
       {victim.string(), (data_dir / "receipts" / ".." / "fennick.db").string(),
        std::string("beleg.pdf")}) {
    e["receipt_path"] = path;
    EXPECT_NE(call_error("create_cashbook_entry", {{"entry", e}}).find("nicht im Belegordner"),
              std::string::npos)
        << path;
  }
  EXPECT_EQ(count("cashbook_entries"), 1);
  // The copy the program made is accepted, and opens.
  std::string receipt = call("get_receipt_path", {{"entryId", entry}});
  EXPECT_EQ(read_bytes(receipt), "%PDF-1.4 Protokoll");
}

}  // namespace
}  // namespace talmora::testing
