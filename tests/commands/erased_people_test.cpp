// An erased person does not come back unasked: imports hold back their rows, refuse the
// placeholder names of erased members, apply an update import against the data as it is when
// the write starts, and the due-for-erasure list reads exit dates as dates.
#include <sqlite3.h>

#include <chrono>
#include <set>
#include <thread>

#include "test_app.hpp"

namespace talmora::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* kHeader = "Mitgliedsnr.;Vorname;Nachname;Geburtsdatum;E-Mail;IBAN\n";

class ErasedPeople : public AppTest {
 protected:
  ErasedPeople() {
    set_now("2026-03-01T10:00:00Z");
    club = make_club();
    anna = make_member(club, "Annabella", "Zwiebelmeier",
                       {{"member_number", "1042"},
                        {"date_of_birth", "1980-05-17"},
                        {"email", "annabella@example.org"},
                        {"iban", "DE89370400440532013000"}});
    call("update_member",
         {{"id", anna}, {"data", {{"status", "exited"}, {"exit_date", "2020-12-31"}}}});
  }

  fs::path list(const std::string& rows) {
    fs::path p = dir.path() / ("liste" + std::to_string(files++) + ".csv");
    write_bytes(p, std::string(kHeader) + rows);
    return p;
  }
  Json import(const fs::path& p, Json extra = Json::object()) {
    Json args = {{"clubId", club}, {"path", p.string()}};
    for (auto& [k, v] : extra.items()) args[k] = v;
    return call("import_members_file", args);
  }
  int64_t named(const std::string& first) {
    return db().query_int("SELECT COUNT(*) FROM club_members WHERE first_name = ?1", {first});
  }

  std::string club, anna;
  int files = 0;
};

TEST_F(ErasedPeople, AnOldListDoesNotBringAnErasedPersonBack) {
  call("anonymize_member", {{"id", anna}});
  // The same person as an old list writes them: without number, other case and blanks, the
  // birth date in German form; every import mode.
  const char* rows[] = {
      ";Annabella;Zwiebelmeier;17.05.1980;annabella@example.org;DE89370400440532013000\n",
      "; ANNABELLA ;zwiebelmeier ;1980-05-17;;\n",
  };
  for (const char* row : rows) {
    for (Json mode : {Json(nullptr), Json("insert"), Json("new"), Json("update")}) {
      SCOPED_TRACE(std::string(row) + " mode " + mode.dump());
      fs::path p = list(row);
      Json extra = mode.is_null() ? Json::object() : Json{{"mode", mode}};
      Json preview = call("preview_members_import", {{"clubId", club}, {"path", p.string()}});
      ASSERT_EQ(preview["rows"].size(), 1u);
      EXPECT_EQ(preview["rows"][0]["kind"], "error");
      EXPECT_EQ(preview["rows"][0]["held_back"], true);
      EXPECT_NE(
          preview["rows"][0]["text"].get<std::string>().find("gehört zu einem gelöschten Mitglied"),
          std::string::npos);
      Json result = import(p, extra);
      EXPECT_EQ(result["imported"], 0);
      ASSERT_EQ(result["errors"].size(), 1u);
      EXPECT_NE(result["errors"][0].get<std::string>().find("gehört zu einem gelöschten Mitglied"),
                std::string::npos);
      EXPECT_EQ(named("Annabella") + named("ANNABELLA"), 0);
    }
  }
  // Someone else with the same name but another birth date is a new person.
  EXPECT_EQ(import(list(";Annabella;Zwiebelmeier;1981-05-17;;\n"))["imported"], 1);
  // Confirmed by the user as a new person: imported.
  fs::path p = list(";Annabella;Zwiebelmeier;17.05.1980;;\n");
  EXPECT_EQ(
      call("preview_members_import",
           {{"clubId", club}, {"path", p.string()}, {"confirmedRows", "2"}})["rows"][0]["kind"],
      "new");
  EXPECT_EQ(import(p, {{"confirmedRows", "2"}})["imported"], 1);
  EXPECT_EQ(named("Annabella"), 2);
}

TEST_F(ErasedPeople, OnlyErasedMembersLeaveAFingerprintAndItNamesNobody) {
  make_member(club, "Bert", "Berg", {{"date_of_birth", "1970-01-01"}});
  EXPECT_EQ(count("erased_people"), 0);
  // Not erased: a list with Annabella in it is matched as usual, not held back.
  Json preview = call("preview_members_import",
                      {{"clubId", club}, {"path", list(";Annabella;Zwiebelmeier;1980-05-17;;\n")}});
  EXPECT_EQ(preview["rows"][0]["held_back"], false);

  call("anonymize_member", {{"id", anna}});
  EXPECT_EQ(count("erased_people"), 1);
  Stmt st = db().prepare("SELECT * FROM erased_people");
  ASSERT_TRUE(st.step());
  for (int c = 0; c < st.columns(); ++c) {
    std::string cell = st.is_null(c) ? "" : st.text(c);
    for (const char* trace : {"Annabella", "annabella", "Zwiebelmeier", "zwiebelmeier", "1980"}) {
      EXPECT_EQ(cell.find(trace), std::string::npos) << cell;
    }
  }
}

TEST_F(ErasedPeople, PlaceholderNamesAreRefused) {
  const char* rows[] = {
      ";Ehemaliges Mitglied;1042;;;\n",
      ";Ehemaliges Mitglied;Gelöscht;;;\n",
      ";Max;Gelöscht;;;\n",
      ";  ehemaliges   mitglied ;Berg;;;\n",
      ";gelöschtes Mitglied;X;;;\n",
  };
  for (const char* row : rows) {
    for (Json mode : {Json("insert"), Json("new"), Json("update")}) {
      SCOPED_TRACE(std::string(row) + " mode " + mode.dump());
      Json result = import(list(row), {{"mode", mode}});
      EXPECT_EQ(result["imported"], 0);
      ASSERT_EQ(result["errors"].size(), 1u);
      EXPECT_NE(result["errors"][0].get<std::string>().find("Name eines gelöschten Mitglieds"),
                std::string::npos)
          << result["errors"][0];
    }
  }
  // Names that only contain the words are people.
  EXPECT_EQ(import(list(";Gelöschter;Meier;;;\n;Max;Ehemaliges-Mitglied-Str;;;\n"))["imported"], 2);
}

// An update import in one program while a second program erases the member: the import must
// match against the erased row once it may write, never apply a plan made before the erasure.
TEST_F(ErasedPeople, AnUpdateImportNeverAppliesAPlanMadeBeforeAnErasure) {
  fs::path p = list("1042;Annabella;Zwiebelmeier;1980-05-17;neu@example.org;\n");
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open((data_dir / "fennick.db").string().c_str(), &other), SQLITE_OK);
  sqlite3_busy_timeout(other, 10000);
  // The second program's erasure, held open while the import starts.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other,
                         ("UPDATE club_members SET first_name = 'Ehemaliges Mitglied', "
                          "last_name = 'Gelöscht', email = NULL, date_of_birth = NULL, iban = "
                          "NULL, erased_at = '2026-03-01' WHERE id = '" +
                          anna + "'")
                             .c_str(),
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  Json result;
  std::thread importer([&] { result = import(p, {{"mode", "update"}}); });
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
  importer.join();
  sqlite3_close(other);

  EXPECT_EQ(result["updated"], 0) << result.dump();
  EXPECT_EQ(result["imported"], 0) << result.dump();
  Json m = call("get_member", {{"id", anna}});
  EXPECT_EQ(m["first_name"], "Ehemaliges Mitglied");
  EXPECT_EQ(m["email"], nullptr);
}

TEST_F(ErasedPeople, ExitDatesAreReadAsDatesAndUnreadableOnesAreShown) {
  // Today is 2026-03-01; with the default of two years the limit is 2024-03-01.
  struct Case {
    const char* exit_date;
    bool listed;
    const char* note;  // nullptr: a readable date
  };
  const Case cases[] = {
      {"2019-12-31", true, nullptr},
      {"31.12.2019", true, nullptr},
      {"1.3.2024", false, nullptr},  // exactly two years back: not yet due
      {"29.2.2024", true, nullptr},  // one day more
      {"2024-02-29T00:00:00", true, nullptr},
      {" 2025-12-31 ", false, nullptr},
      {"31.12.2025", false, nullptr},
      {"", true, "Austrittsdatum fehlt"},
      {"irgendwann 2019", true, "Austrittsdatum „irgendwann 2019“ ist kein lesbares Datum"},
      {"31.02.2019", true, "Austrittsdatum „31.02.2019“ ist kein lesbares Datum"},
  };
  call("update_member", {{"id", anna}, {"data", {{"status", "active"}}}});
  std::map<std::string, const Case*> by_id;
  int n = 0;
  for (const Case& c : cases) {
    std::string id = make_member(club, "Ex", "Mitglied " + std::to_string(n++));
    call("update_member",
         {{"id", id}, {"data", {{"status", "exited"}, {"exit_date", c.exit_date}}}});
    by_id[id] = &c;
  }
  std::set<std::string> listed;
  for (const Json& m : call("list_members_due_for_erasure", {{"clubId", club}})) {
    std::string id = m["id"];
    listed.insert(id);
    ASSERT_TRUE(by_id.count(id)) << id;
    const Case& c = *by_id[id];
    SCOPED_TRACE(c.exit_date);
    EXPECT_TRUE(c.listed);
    if (c.note) {
      EXPECT_EQ(m["exit_date_note"], c.note);
    } else {
      EXPECT_EQ(m["exit_date_note"], nullptr);
    }
  }
  for (const auto& [id, c] : by_id) EXPECT_EQ(listed.count(id) == 1, c->listed) << c->exit_date;
}

}  // namespace
}  // namespace talmora::testing
