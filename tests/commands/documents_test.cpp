/*
 * Tests how create_document copies a user's file into the app's document store and records it,
 * plus list, path lookup and delete. DocumentsTest gives every test one club and a private source
 * folder. store and store_error build a default document record that per-test fields override key
 * by key, then return the created record or the error text. stored_files and read inspect what
 * actually landed in data_dir/documents, so each test can check the database row and the stored
 * file together.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "test_app.hpp"

namespace talmora {
namespace {

namespace fs = std::filesystem;

class DocumentsTest : public testing::AppTest {
 protected:
  // Each test starts with one club, which store and store_error use as the default club_id.
  DocumentsTest() { club = make_club(); }

  fs::path write_source(const std::string& name, const std::string& content) {
    fs::path p = sources.path() / name;
    std::ofstream(p, std::ios::binary) << content;
    return p;
  }

  // file_size defaults to 0, and keys in extra replace the defaults, so a test can swap club_id,
  // title or file_name without rebuilding the record.
  Json store(const fs::path& source, Json extra = Json::object()) {
    Json doc = {{"club_id", club},
                {"title", "Protokoll"},
                {"file_name", source.filename().string()},
                {"file_size", 0}};
    for (auto& [k, v] : extra.items()) doc[k] = v;
    return call("create_document", {{"doc", doc}, {"sourcePath", source.string()}});
  }

  // Same shape as store, with a fixed title and file_name, but it returns call_error's message for
  // tests that expect failure.
  std::string store_error(const fs::path& source, Json extra = Json::object()) {
    Json doc = {{"club_id", club}, {"title", "T"}, {"file_name", "x"}, {"file_size", 0}};
    for (auto& [k, v] : extra.items()) doc[k] = v;
    return call_error("create_document", {{"doc", doc}, {"sourcePath", source.string()}});
  }

  fs::path store_dir() const { return data_dir / "documents"; }

  // Names of the files in the storage folder (none when it does not exist yet).
  std::vector<std::string> stored_files() const {
    std::vector<std::string> out;
    if (!fs::exists(store_dir())) return out;
    // directory_iterator gives no fixed order, so callers compare only counts or an empty list.
    for (const auto& e : fs::directory_iterator(store_dir())) {
      out.push_back(e.path().filename().string());
    }
    return out;
  }

  // Reads the whole file in binary mode so copies can be compared byte for byte.
  static std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  std::string club;
  // Source files live here, apart from data_dir, so a stored copy can never be mistaken for its
  // source.
  testing::TempDir sources;
};

TEST_F(DocumentsTest, StoredCopyIsNamedAfterTheIdentifierWithTheSourceExtension) {
  // Where the copy lands must not depend on APPDATA or the working directory.
  testing::TempDir elsewhere;
  // The third argument 1 overwrites any existing value; pointing APPDATA at an empty folder lets
  // the test later prove nothing was written there.
  ASSERT_EQ(setenv("APPDATA", elsewhere.path().c_str(), 1), 0);

  struct Case {
    const char* source_name;
    const char* extension;
  };
  // Only the last suffix counts and its case is kept. A name with no suffix, or one that is only a
  // leading dot, gets "bin": "archiv.tar.gz" gives "gz" and ".versteckt" gives "bin".
  std::vector<Case> cases = {
      {"Protokoll 2025.PDF", "PDF"}, {"vertrag.docx", "docx"}, {"LIESMICH", "bin"},
      {"archiv.tar.gz", "gz"},       {".versteckt", "bin"},
  };
  for (const auto& c : cases) {
    fs::path source = write_source(c.source_name, std::string("Inhalt von ") + c.source_name);
    // The display name differs from the source name, showing that the stored name takes its
    // extension from the source path, not from file_name.
    Json doc = store(source, {{"file_name", "Anzeigename.pdf"}});
    std::string id = doc["id"];
    fs::path stored = store_dir() / (id + "." + c.extension);
    EXPECT_EQ(doc["file_path"], stored.string()) << c.source_name;
    EXPECT_EQ(call("get_document_path", {{"documentId", id}}), stored.string());
    EXPECT_EQ(read(stored), read(source)) << c.source_name;
    EXPECT_EQ(doc["file_name"], "Anzeigename.pdf");
    // The user's own file stays.
    EXPECT_TRUE(fs::exists(source));
  }
  // One stored file per case means no copy overwrote another.
  EXPECT_EQ(stored_files().size(), cases.size());
  EXPECT_TRUE(fs::is_empty(elsewhere.path()));
  EXPECT_FALSE(fs::exists(fs::current_path() / "de.talmora.app" / "documents"));
  // Cleared so later tests in the process do not inherit the redirected APPDATA.
  unsetenv("APPDATA");
}

TEST_F(DocumentsTest, RecordCarriesTheGivenValuesAndListMatchesIt) {
  set_now("2026-03-01T10:00:00Z");
  std::string uploader = make_member(club, "Ulla", "Upload");
  Json doc = store(write_source("satzung.pdf", "%PDF"), {{"description", "Fassung 2026"},
                                                         {"file_size", 123456},
                                                         {"mime_type", "application/pdf"},
                                                         {"category", "Verträge"},
                                                         {"tags", "satzung,2026"},
                                                         {"visibility", "board"},
                                                         {"uploaded_by", uploader}});
  EXPECT_EQ(doc["club_id"], club);
  EXPECT_EQ(doc["title"], "Protokoll");
  EXPECT_EQ(doc["file_size"], 123456);
  EXPECT_EQ(doc["visibility"], "board");
  EXPECT_EQ(doc["created_at"], "2026-03-01T10:00:00+00:00");
  EXPECT_EQ(doc["updated_at"], doc["created_at"]);
  // The list entry must equal the returned record exactly, field for field.
  EXPECT_EQ(call("list_documents", {{"clubId", club}}), Json::array({doc}));

  Json plain = store(write_source("notiz.txt", "x"));
  // With the optional fields left out, visibility falls back to "all" and the rest come back as
  // null.
  EXPECT_EQ(plain["visibility"], "all");
  for (auto f : {"description", "mime_type", "category", "tags", "uploaded_by"}) {
    EXPECT_TRUE(plain[f].is_null()) << f;
  }
}

TEST_F(DocumentsTest, SizeIsTheCallersOrMeasuredFromTheCopyWhenUnknown) {
  // 1536 bytes is a size that cannot be confused with any value the cases pass in.
  const std::string content(1536, 'x');
  fs::path source = write_source("bericht.pdf", content);
  fs::path empty = write_source("leer.txt", "");
  struct Case {
    const char* what;
    fs::path source;
    Json size;  // null: the field is left out
    int64_t stored;
  };
  // A file_size of 0 or an absent one means "measure the stored copy"; any other value is stored
  // as given and never checked. For example, 99999 is kept although the file holds 1536 bytes.
  std::vector<Case> cases = {
      {"0 from the interface", source, 0, 1536},
      {"no size given", source, nullptr, 1536},
      {"a given size is kept", source, 1, 1},
      {"a given size is kept even when wrong", source, 99999, 99999},
      {"an empty file measures 0", empty, 0, 0},
  };
  for (const auto& c : cases) {
    Json doc = {{"club_id", club}, {"title", c.what}, {"file_name", "bericht.pdf"}};
    if (!c.size.is_null()) doc["file_size"] = c.size;
    Json made = call("create_document", {{"doc", doc}, {"sourcePath", c.source.string()}});
    EXPECT_EQ(made["file_size"], c.stored) << c.what;
    // Checks the database column as well, so the returned JSON cannot differ from what was stored.
    EXPECT_EQ(db().query_int("SELECT file_size FROM documents WHERE id = ?1",
                             {made["id"].get<std::string>()}),
              c.stored)
        << c.what;
  }
  // An explicit null counts as not given.
  Json doc = {{"club_id", club}, {"title", "null"}, {"file_name", "b.pdf"}, {"file_size", nullptr}};
  EXPECT_EQ(call("create_document", {{"doc", doc}, {"sourcePath", source.string()}})["file_size"],
            1536);
}

TEST_F(DocumentsTest, SameSourceTwiceGivesTwoCopies) {
  fs::path source = write_source("bild.JPG", "jpeg");
  Json first = store(source);
  Json second = store(source);
  // Each call gets a fresh id, and since the stored name is built from the id, the second copy
  // cannot overwrite the first.
  EXPECT_NE(first["id"], second["id"]);
  EXPECT_NE(first["file_path"], second["file_path"]);
  EXPECT_EQ(count("documents"), 2);
  EXPECT_EQ(stored_files().size(), 2u);
}

TEST_F(DocumentsTest, FailuresLeaveNoRowAndNoFile) {
  // German prefix of every copy failure; the reason follows it.
  std::string copy_failed = "Datei konnte nicht kopiert werden: ";
  fs::path good = write_source("gut.pdf", "x");
  struct Case {
    const char* what;
    fs::path source;
    Json doc;
    std::string error;
  };
  // The first two cases fail while copying and the last two when inserting the row. In all four,
  // neither a row nor a file may remain, so a copy made before a failed insert must be removed
  // again.
  std::vector<Case> cases = {
      {"missing source", sources.path() / "fehlt.pdf", Json::object(),
       copy_failed + "Datei oder Ordner nicht gefunden"},
      {"a folder as source", sources.path(), Json::object(),
       copy_failed + "Das ist ein Ordner, keine Datei"},
      {"unknown club", good, {{"club_id", "kein-verein"}}, "FOREIGN KEY constraint failed"},
      {"unknown uploader", good, {{"uploaded_by", "niemand"}}, "FOREIGN KEY constraint failed"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(store_error(c.source, c.doc), c.error) << c.what;
    EXPECT_EQ(count("documents"), 0) << c.what;
    EXPECT_EQ(stored_files(), std::vector<std::string>{}) << c.what;
  }
  // A missing required field is rejected while the arguments are parsed, and the message names
  // both the argument and the field.
  EXPECT_EQ(call_error("create_document", {{"doc", {{"club_id", club}, {"title", "T"}}},
                                           {"sourcePath", good.string()}}),
            "invalid args `doc` for command `create_document`: missing field `file_name`");
}

TEST_F(DocumentsTest, ListShowsOneClubNewestFirst) {
  std::string other = make_club("Anderer");
  fs::path source = write_source("a.pdf", "a");
  // Documents are created January, March, then February, so the expected order Neu, Mitte, Alt can
  // only come from sorting by created_at, not from insertion order.
  set_now("2026-01-01T10:00:00Z");
  store(source, {{"title", "Alt"}});
  set_now("2026-03-01T10:00:00Z");
  store(source, {{"title", "Neu"}});
  set_now("2026-02-01T10:00:00Z");
  store(source, {{"title", "Mitte"}});
  store(source, {{"title", "Fremd"}, {"club_id", other}});

  std::vector<std::string> titles;
  for (const auto& d : call("list_documents", {{"clubId", club}})) titles.push_back(d["title"]);
  EXPECT_EQ(titles, (std::vector<std::string>{"Neu", "Mitte", "Alt"}));
  EXPECT_EQ(call("list_documents", {{"clubId", other}}).size(), 1u);
  EXPECT_EQ(call("list_documents", {{"clubId", "kein-verein"}}), Json::array());
}

TEST_F(DocumentsTest, DeleteRemovesRowAndFileAndToleratesAMissingFile) {
  fs::path source = write_source("weg.pdf", "x");
  Json gone = store(source);
  Json kept = store(source);
  Json lost = store(source);
  // Removing one copy by hand sets up a row whose file is already gone.
  fs::remove(lost["file_path"].get<std::string>());

  EXPECT_TRUE(call("delete_document", {{"documentId", gone["id"]}}).is_null());
  EXPECT_FALSE(fs::exists(gone["file_path"].get<std::string>()));
  // get_document_path prefixes the no-rows message with "Dokument nicht gefunden: ".
  EXPECT_EQ(call_error("get_document_path", {{"documentId", gone["id"]}}),
            "Dokument nicht gefunden: Query returned no rows");

  // The file was already gone: the row still goes.
  EXPECT_TRUE(call("delete_document", {{"documentId", lost["id"]}}).is_null());
  EXPECT_EQ(call_error("get_document_path", {{"documentId", lost["id"]}}),
            "Dokument nicht gefunden: Query returned no rows");

  // Deleting an unknown id is also a silent success returning null.
  EXPECT_TRUE(call("delete_document", {{"documentId", "unbekannt"}}).is_null());
  // Only "kept" survives, with both its row and its file.
  EXPECT_EQ(count("documents"), 1);
  EXPECT_TRUE(fs::exists(kept["file_path"].get<std::string>()));
  EXPECT_EQ(stored_files().size(), 1u);
}

}  // namespace
}  // namespace talmora
