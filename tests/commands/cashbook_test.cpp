/*
 * Tests the cashbook and finance commands through the app fixture: creating, listing, updating and
 * deleting entries, entry numbers per club and fiscal year, year totals, copying and discarding
 * receipt files, and the finance statistics. CashbookTest adds helpers that book an entry from a
 * few parameters, read the book back, write source files into a scratch folder outside the data
 * directory and count the receipt copies. Tests compare results and error strings exactly, and
 * after a failure many also check that no row, open transaction or file was left behind.
 * FinanceTest reuses the same helpers for get_finance_statistics and the fee sums.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <sstream>

#include "core/money.hpp"
#include "test_app.hpp"

namespace talmora {
namespace {

namespace fs = std::filesystem;

class CashbookTest : public testing::AppTest {
 protected:
  // Books one entry with the fixed description "Buchung" and returns the created entry; with no
  // date given it books on May 1 of the fiscal year, so year 2025 gives "2025-05-01".
  Json entry(const std::string& club, int year, const std::string& type, int64_t amount,
             const std::string& category = "Sonstiges", const std::string& date = "") {
    return call("create_cashbook_entry",
                {{"entry",
                  {{"club_id", club},
                   {"date", date.empty() ? std::to_string(year) + "-05-01" : date},
                   {"description", "Buchung"},
                   {"category", category},
                   {"amount", amount},
                   {"entry_type", type},
                   {"fiscal_year", year}}}});
  }

  // Books an income of 100 and returns the number it was given, so each call uses up the next free
  // number; tests use it to see which number comes next.
  int number(const std::string& club, int year) {
    return entry(club, year, "income", 100)["entry_number"];
  }

  Json book(const std::string& club, int year) {
    return call("get_cashbook", {{"clubId", club}, {"year", year}});
  }

  // Entry numbers of the year in the order get_cashbook lists them, for comparing whole sequences
  // such as {1, 3, 4}.
  std::vector<int> numbers(const std::string& club, int year) {
    std::vector<int> out;
    Json all = book(club, year);
    for (auto& e : all["entries"]) out.push_back(e["entry_number"]);
    return out;
  }

  // Sources go under the test directory's "quelle" folder, apart from the data directory, so a
  // copy can never be its own source; binary mode keeps the bytes unchanged.
  fs::path write_file(const std::string& name, const std::string& content) {
    fs::path p = dir.path() / "quelle" / name;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << content;
    return p;
  }

  static std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // Zero when the receipts folder has not been created yet, so a test where every copy fails still
  // gets a count.
  size_t receipt_count() {
    fs::path folder = data_dir / "receipts";
    if (!fs::exists(folder)) return 0;
    return static_cast<size_t>(std::distance(fs::directory_iterator(folder), {}));
  }
};

TEST_F(CashbookTest, CreateReturnsTheWrittenEntry) {
  set_now("2026-03-01T10:00:00Z");
  std::string club = make_club();
  // The extra "unknown" field is accepted and dropped; the key list below does not contain it.
  Json created = call("create_cashbook_entry", {{"entry",
                                                 {{"club_id", club},
                                                  {"date", "2025-06-01"},
                                                  {"description", "Hallenmiete Juni"},
                                                  {"category", "Miete"},
                                                  {"amount", 30000},
                                                  {"entry_type", "expense"},
                                                  {"fiscal_year", 2025},
                                                  {"tax_category", "ideeller Bereich"},
                                                  {"unknown", 1}}}});
  // The result's keys come out in a fixed order, with member_id and member_name last.
  std::vector<std::string> keys;
  for (auto& [k, v] : created.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "club_id", "entry_number", "date", "description",
                                            "category", "amount", "entry_type", "receipt_path",
                                            "fiscal_year", "tax_category", "created_at",
                                            "updated_at", "member_id", "member_name"}));
  EXPECT_EQ(created["entry_number"], 1);
  EXPECT_TRUE(created["member_id"].is_null());
  EXPECT_TRUE(created["receipt_path"].is_null());
  // The timestamp comes from set_now and is written with an explicit +00:00 offset.
  EXPECT_EQ(created["created_at"], "2026-03-01T10:00:00+00:00");
  // The listing returns an object equal to the one the create returned, field for field.
  EXPECT_EQ(book(club, 2025)["entries"], Json::array({created}));
  // member_fee_id and created_by are columns not in the result; an entry booked directly leaves
  // both null.
  EXPECT_EQ(count("cashbook_entries WHERE member_fee_id IS NULL AND created_by IS NULL"), 1);
}

TEST_F(CashbookTest, CreateFailuresWriteNothing) {
  std::string club = make_club();
  Json good = {{"club_id", club}, {"date", "2025-01-01"},   {"description", "x"}, {"category", "y"},
               {"amount", 1},     {"entry_type", "income"}, {"fiscal_year", 2025}};
  struct Case {
    std::string key;
    Json value;
    std::string error;
  };
  // Database refusals come back verbatim; type errors come from argument decoding, for example
  // 4294967296 does not fit an i32 fiscal year and 1.5 is not an integer amount.
  const Case cases[] = {
      {"entry_type", "transfer", "CHECK constraint failed: entry_type IN ('income', 'expense')"},
      {"club_id", "kein-verein", "FOREIGN KEY constraint failed"},
      {"fiscal_year", 4294967296LL,
       "invalid args `entry` for command `create_cashbook_entry`: invalid value: integer "
       "`4294967296`, expected i32"},
      {"amount", 1.5,
       "invalid args `entry` for command `create_cashbook_entry`: invalid type: floating point "
       "`1.5`, expected i64"},
  };
  for (const auto& c : cases) {
    Json e = good;
    e[c.key] = c.value;
    EXPECT_EQ(call_error("create_cashbook_entry", {{"entry", e}}), c.error) << c.key;
  }
  Json missing = good;
  missing.erase("fiscal_year");
  EXPECT_EQ(call_error("create_cashbook_entry", {{"entry", missing}}),
            "invalid args `entry` for command `create_cashbook_entry`: missing field "
            "`fiscal_year`");
  // Across all refused attempts not one row was written and no transaction was left open.
  EXPECT_EQ(count("cashbook_entries"), 0);
  EXPECT_FALSE(db().in_transaction());
  // The failed attempts took no number.
  EXPECT_EQ(number(club, 2025), 1);
}

TEST_F(CashbookTest, NumbersRunPerClubAndFiscalYear) {
  std::string club = make_club();
  std::string other = make_club("Anderer Verein");
  EXPECT_EQ(number(club, 2025), 1);
  EXPECT_EQ(number(club, 2025), 2);
  EXPECT_EQ(number(club, 2026), 1);
  EXPECT_EQ(number(other, 2025), 1);
  // The fiscal year is the caller's, not the date's.
  Json late = entry(club, 2025, "income", 100, "Spenden", "2024-12-30");
  EXPECT_EQ(late["entry_number"], 3);
  EXPECT_EQ(numbers(club, 2025), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(numbers(club, 2024), std::vector<int>{});
}

TEST_F(CashbookTest, DeletingTheLastNumberFreesItOthersLeaveAGap) {
  struct Case {
    int deleted;
    int next;
    std::vector<int> listed;
  };
  // Deleting the highest number 3 frees it for the next entry; deleting 2 or 1 leaves a gap and
  // the next entry gets 4, one past the highest left.
  const Case cases[] = {{3, 3, {1, 2, 3}}, {2, 4, {1, 3, 4}}, {1, 4, {2, 3, 4}}};
  for (const auto& c : cases) {
    std::string club = make_club("Verein " + std::to_string(c.deleted));
    std::vector<std::string> ids;
    for (int i = 0; i < 3; ++i) ids.push_back(entry(club, 2025, "income", 100)["id"]);
    EXPECT_TRUE(call("delete_cashbook_entry", {{"id", ids[c.deleted - 1]}}).is_null());
    EXPECT_EQ(number(club, 2025), c.next) << "deleted " << c.deleted;
    EXPECT_EQ(numbers(club, 2025), c.listed) << "deleted " << c.deleted;
  }
  // Deleting an unknown id is no error and returns null.
  EXPECT_TRUE(call("delete_cashbook_entry", {{"id", "unbekannt"}}).is_null());
}

TEST_F(CashbookTest, YearTotalsAndBalance) {
  std::string club = make_club();
  // Income 6000 + 4000 = 10000, expense 2500, balance 10000 - 2500 = 7500; the 99999 of 2024
  // counts nowhere here.
  entry(club, 2025, "income", 6000);
  entry(club, 2025, "expense", 2500);
  entry(club, 2025, "income", 4000);
  entry(club, 2024, "expense", 99999);  // another year does not carry over
  Json y = book(club, 2025);
  EXPECT_EQ(y["total_income"], 10000);
  EXPECT_EQ(y["total_expense"], 2500);
  EXPECT_EQ(y["balance"], 7500);
  std::vector<std::string> keys;
  for (auto& [k, v] : y.items()) keys.push_back(k);
  // Keys appear in this order, entries first and balance before the two sums.
  EXPECT_EQ(keys,
            (std::vector<std::string>{"entries", "balance", "total_income", "total_expense"}));

  // A year with no entries gives an empty list and zero sums, not an error.
  Json empty = book(club, 2030);
  EXPECT_EQ(
      empty,
      Json(
          {{"entries", Json::array()}, {"balance", 0}, {"total_income", 0}, {"total_expense", 0}}));
}

// An amount restored from a damaged backup is no reason to lose the year: the entry is listed,
// marked with what is stored, left out of the sums, and can be corrected; the PDF report refuses
// until then instead of leaving it out of the totals.
TEST_F(CashbookTest, ABadStoredAmountIsAMarkedRowThatCanBeCorrected) {
  std::string club = make_club();
  entry(club, 2025, "income", 6000);
  std::string bad = entry(club, 2025, "income", 100)["id"];
  // A text amount, a real amount and a blob; the first two are echoed as text in stored_amount,
  // the blob's stored value is not checked.
  const std::pair<const char*, const char*> cases[] = {
      {"'zwölf'", "zwölf"}, {"12.5", "12.5"}, {"x'00'", nullptr}};
  for (const auto& [stored, shown] : cases) {
    SCOPED_TRACE(stored);
    // Written straight into the database, past the command's type checks, to stand in for restored
    // data.
    db().execute(std::string("UPDATE cashbook_entries SET amount = ") + stored + " WHERE id = ?1",
                 {bad});
    Json y = book(club, 2025);
    ASSERT_EQ(y["entries"].size(), 2u);
    const Json& marked = y["entries"][1];
    EXPECT_EQ(marked["amount_invalid"], true);
    // The marked row reports amount 0 and adds nothing, so both sums stay at the 6000 of the good
    // entry.
    EXPECT_EQ(marked["amount"], 0);
    if (shown) {
      EXPECT_EQ(marked["stored_amount"], shown);
    }
    EXPECT_FALSE(y["entries"][0].contains("amount_invalid"));
    EXPECT_EQ(y["total_income"], 6000);
    EXPECT_EQ(y["balance"], 6000);
    fs::path pdf = dir.path() / "bericht.pdf";
    // The refusal names the entry by its number, 2, and no PDF file is created.
    EXPECT_EQ(call_error("export_cashbook_pdf",
                         {{"clubId", club}, {"year", 2025}, {"path", pdf.string()}}),
              "Der Kassenbericht wurde nicht erstellt: Buchung Nr. 2 hat einen ungültigen "
              "Betrag. Bitte den Betrag im Kassenbuch korrigieren.");
    EXPECT_FALSE(fs::exists(pdf));
  }
  // A valid amount through the normal update clears the mark: 6000 + 1250 = 7250.
  call("update_cashbook_entry", {{"id", bad}, {"data", {{"amount", 1250}}}});
  Json mended = book(club, 2025);
  EXPECT_FALSE(mended["entries"][1].contains("amount_invalid"));
  EXPECT_EQ(mended["total_income"], 7250);
}

TEST_F(CashbookTest, UpdateAppliesFieldsInOrderAndStopsAtARefusedOne) {
  set_now("2026-03-01T10:00:00Z");
  std::string club = make_club();
  std::string id = call("create_cashbook_entry", {{"entry",
                                                   {{"club_id", club},
                                                    {"date", "2025-01-10"},
                                                    {"description", "Alt"},
                                                    {"category", "Sonstiges"},
                                                    {"amount", 1000},
                                                    {"entry_type", "income"},
                                                    {"fiscal_year", 2025},
                                                    {"tax_category", "Zweckbetrieb"}}}})["id"];
  // Reads the only entry of 2025 back from the listing rather than trusting the update's result.
  auto stored = [&] { return book(club, 2025)["entries"][0]; };

  set_now("2026-03-02T10:00:00Z");
  // An empty data object changes nothing, not even updated_at, which keeps the creation time.
  EXPECT_TRUE(call("update_cashbook_entry", {{"id", id}, {"data", Json::object()}}).is_null());
  EXPECT_EQ(stored()["updated_at"], "2026-03-01T10:00:00+00:00");

  call(
      "update_cashbook_entry",
      {{"id", id}, {"data", {{"amount", 2000}, {"tax_category", nullptr}, {"category", "Miete"}}}});
  Json changed = stored();
  EXPECT_EQ(changed["amount"], 2000);
  EXPECT_EQ(changed["category"], "Miete");
  EXPECT_EQ(changed["tax_category"], "Zweckbetrieb");
  EXPECT_EQ(changed["updated_at"], "2026-03-02T10:00:00+00:00");

  // An unknown entry type is refused by the database; the fields before it stay changed, the ones
  // after it are not reached.
  set_now("2026-03-03T10:00:00Z");
  // Fields are written one by one in the given order: date and description land, the entry type is
  // refused, tax_category is never reached.
  EXPECT_EQ(call_error("update_cashbook_entry", {{"id", id},
                                                 {"data",
                                                  {{"date", "2025-02-01"},
                                                   {"description", "Neu"},
                                                   {"entry_type", "transfer"},
                                                   {"tax_category", "Vermögen"}}}}),
            "CHECK constraint failed: entry_type IN ('income', 'expense')");
  Json partial = stored();
  EXPECT_EQ(partial["date"], "2025-02-01");
  EXPECT_EQ(partial["description"], "Neu");
  EXPECT_EQ(partial["entry_type"], "income");
  EXPECT_EQ(partial["tax_category"], "Zweckbetrieb");
  // updated_at moved to the time of the refused call, since earlier fields of that call were
  // written.
  EXPECT_EQ(partial["updated_at"], "2026-03-03T10:00:00+00:00");
  EXPECT_FALSE(db().in_transaction());

  // A mistyped field is refused before anything is written.
  EXPECT_NE(call_error("update_cashbook_entry",
                       {{"id", id}, {"data", {{"date", "2025-09-09"}, {"amount", "viel"}}}}),
            "");
  EXPECT_EQ(stored()["date"], "2025-02-01");
  // Updating an unknown id returns null, like the delete.
  EXPECT_TRUE(
      call("update_cashbook_entry", {{"id", "unbekannt"}, {"data", {{"amount", 5}}}}).is_null());
}

TEST_F(CashbookTest, ReceiptCopiesGetUniqueNamesInTheReceiptsFolder) {
  fs::path source = write_file("Beleg.pdf", "%PDF-1.4 Beleg");
  Json first = call("copy_receipt_file", {{"sourcePath", source.string()}});
  Json second = call("copy_receipt_file", {{"sourcePath", source.string()}});
  ASSERT_TRUE(first.is_string());
  ASSERT_TRUE(second.is_string());
  EXPECT_NE(first, second);
  for (const auto& copy :
       {fs::path(first.get<std::string>()), fs::path(second.get<std::string>())}) {
    EXPECT_EQ(copy.parent_path(), data_dir / "receipts");
    std::string name = copy.filename().string();
    // A copy's name is a 36-character prefix, an underscore and the source's file name, here 36 +
    // 1 + 9 for "Beleg.pdf".
    EXPECT_EQ(name.size(), 36u + 1 + 9) << name;
    EXPECT_EQ(name.substr(36), "_Beleg.pdf");
    EXPECT_EQ(read(copy), "%PDF-1.4 Beleg");
  }
  // The copy no longer depends on the source.
  fs::remove(source);
  EXPECT_EQ(read(first.get<std::string>()), "%PDF-1.4 Beleg");

  // The returned path is what the entry stores; deleting the entry keeps the file.
  std::string club = make_club();
  Json e = call("create_cashbook_entry", {{"entry",
                                           {{"club_id", club},
                                            {"date", "2025-01-10"},
                                            {"description", "Mit Beleg"},
                                            {"category", "Material"},
                                            {"amount", 1999},
                                            {"entry_type", "expense"},
                                            {"receipt_path", first},
                                            {"fiscal_year", 2025}}}});
  // The entry stores the copy's path as given, and deleting the entry leaves that file in place.
  EXPECT_EQ(e["receipt_path"], first);
  call("delete_cashbook_entry", {{"id", e["id"]}});
  EXPECT_TRUE(fs::exists(first.get<std::string>()));
}

// A file named as a folder: Linux says a part is no folder, Windows that the name is invalid.
#ifdef _WIN32
constexpr const char* kFileAsFolder = "Der Datei- oder Ordnername ist ungültig";
#else
// Error text for a source path that runs through a regular file as if it were a folder.
constexpr const char* kFileAsFolder = "Ein Teil des Pfads ist kein Ordner";
#endif

TEST_F(CashbookTest, ReceiptCopyFailures) {
  fs::path folder = write_file("Beleg.pdf", "x").parent_path();
  struct Case {
    std::string source;
    std::string error;
  };
  // Paths that end in "..", "." or are empty or the root have no file name to copy; a trailing
  // separator names a folder instead.
  const Case cases[] = {
      {"", "Ungültiger Dateiname"},
      {"/", "Ungültiger Dateiname"},
      {(folder / "..").string(), "Ungültiger Dateiname"},
      {(folder / ".." / "").string(), "Ungültiger Dateiname"},
      {".", "Ungültiger Dateiname"},
      {(folder / "fehlt.pdf").string(), "Datei oder Ordner nicht gefunden"},
      // A trailing separator names the last folder, which cannot be copied as a file.
      {(folder / "").string(), "Das ist ein Ordner, keine Datei"},
      {(folder / "Beleg.pdf" / "").string(), kFileAsFolder},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(call_error("copy_receipt_file", {{"sourcePath", c.source}}), c.error) << c.source;
  }
  // No half copies are left behind.
  EXPECT_EQ(receipt_count(), 0u);
}

TEST_F(CashbookTest, ReceiptNameAfterTrailingSeparatorsAndDotComponents) {
  fs::path source = write_file("Quittung 12.png", "png");
  struct Case {
    std::string source;
  };
  // Each names the same file in a different spelling.
  const Case cases[] = {{source.string()},
                        {(source.parent_path() / "." / "Quittung 12.png").string()},
                        {(source.parent_path() / ".." / "quelle" / "Quittung 12.png").string()}};
  // Each spelling ends in the same file name, so each copy carries "_Quittung 12.png" after its
  // prefix.
  for (const auto& c : cases) {
    std::string copy = call("copy_receipt_file", {{"sourcePath", c.source}});
    EXPECT_EQ(fs::path(copy).filename().string().substr(36), "_Quittung 12.png") << c.source;
  }
  // Three calls give three separate copies, none replacing another.
  EXPECT_EQ(receipt_count(), 3u);
}

// After a failed booking the interface hands back the copy it made; only such a copy may go.
TEST_F(CashbookTest, DiscardRemovesOnlyUnbookedReceiptCopies) {
  fs::path source = write_file("Beleg.pdf", "beleg");
  std::string unbooked = call("copy_receipt_file", {{"sourcePath", source.string()}});
  std::string booked = call("copy_receipt_file", {{"sourcePath", source.string()}});
  std::string club = make_club();
  call("create_cashbook_entry", {{"entry",
                                  {{"club_id", club},
                                   {"date", "2025-01-10"},
                                   {"description", "Mit Beleg"},
                                   {"category", "Material"},
                                   {"amount", 1999},
                                   {"entry_type", "expense"},
                                   {"receipt_path", booked},
                                   {"fiscal_year", 2025}}}});

  // The unbooked copy is removed and the call returns null; a second call on the same path is also
  // no error.
  EXPECT_TRUE(call("discard_receipt_file", {{"path", unbooked}}).is_null());
  EXPECT_FALSE(fs::exists(unbooked));
  // Already gone: nothing to do.
  EXPECT_TRUE(call("discard_receipt_file", {{"path", unbooked}}).is_null());
  // A copy that an entry refers to is refused and its contents stay intact.
  EXPECT_EQ(call_error("discard_receipt_file", {{"path", booked}}),
            "Der Beleg gehört zu einer Buchung und bleibt erhalten.");
  EXPECT_EQ(read(booked), "beleg");

  // Files the caller might name that are no unbooked copy in the receipts folder; each survives.
  fs::path receipts = data_dir / "receipts";
  // A name shaped like a copy, placed where it should not count as one.
  const std::string copy_name = "0f0e0d0c-0b0a-4908-8706-050403020100_x.pdf";
  // Same name in the scratch source folder, outside the data directory.
  fs::path outside = write_file(copy_name, "fremd");
  // Same name directly in the data directory, next to the receipts folder.
  fs::path beside = data_dir / copy_name;
  std::ofstream(beside) << "daneben";
  fs::path plain = receipts / "Beleg.pdf";
  std::ofstream(plain) << "ohne uuid";
  // The prefix in upper-case letters.
  fs::path upper = receipts / "0F0E0D0C-0B0A-4908-8706-050403020100_x.pdf";
  std::ofstream(upper) << "gross";
  // A symbolic link in the receipts folder pointing at the outside file.
  fs::path link = receipts / "1f0e0d0c-0b0a-4908-8706-050403020100_x.pdf";
  fs::create_symlink(outside, link);
  // A folder, not a file, with a copy-like name.
  fs::path folder = receipts / "2f0e0d0c-0b0a-4908-8706-050403020100_ordner";
  fs::create_directory(folder);
  // Nothing after the underscore.
  fs::path bare = receipts / "3f0e0d0c-0b0a-4908-8706-050403020100_";
  std::ofstream(bare) << "ohne namen";

  const std::string refused =
      "Nur eine nicht verbuchte Belegkopie im Belegordner kann entfernt werden.";
  struct Case {
    std::string path;
    fs::path survivor;
  };
  // Each path is refused with the same message; the survivor is the file, link or folder that must
  // still exist afterwards, and a relative path is refused too.
  const Case cases[] = {
      {outside.string(), outside},
      {(receipts / ".." / copy_name).string(), beside},
      {(fs::path("receipts") / copy_name).string(), outside},
      {plain.string(), plain},
      {upper.string(), upper},
      {link.string(), link},
      {folder.string(), folder},
      {bare.string(), bare},
      {receipts.string(), receipts},
      {(data_dir / "fennick.db").string(), data_dir / "fennick.db"},
      {"", data_dir},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(call_error("discard_receipt_file", {{"path", c.path}}), refused) << c.path;
    // symlink_status checks the link itself, so a removed link is noticed even though its target
    // survives.
    EXPECT_TRUE(fs::exists(fs::symlink_status(c.survivor))) << c.path;
  }
  // The link's target keeps its contents.
  EXPECT_EQ(read(outside), "fremd");
}

class FinanceTest : public CashbookTest {};

TEST_F(FinanceTest, YearFiguresAndCategoryNets) {
  std::string club = make_club();
  std::string other = make_club("Anderer Verein");
  // For 2025: income 5000 + 1000 = 6000, expense 30000 + 400 = 30400, balance -24400; 2024, 2023
  // and the other club's 888 are left out.
  entry(club, 2025, "income", 5000, "Spenden");
  entry(club, 2025, "expense", 30000, "Miete");
  entry(club, 2025, "income", 1000, "Veranstaltungen");
  entry(club, 2025, "expense", 400, "Veranstaltungen");
  entry(club, 2024, "income", 777, "Spenden");
  entry(other, 2025, "income", 888, "Spenden");
  entry(club, 2023, "expense", 100, "Miete");
  entry(club, 2023, "expense", 50, "Material");

  Json s = call("get_finance_statistics", {{"clubId", club}, {"year", 2025}});
  EXPECT_EQ(s["total_income"], 6000);
  EXPECT_EQ(s["total_expense"], 30400);
  EXPECT_EQ(s["balance"], -24400);
  std::map<std::string, int64_t> nets;
  // by_category is a list of [category, net] pairs; Veranstaltungen nets 1000 - 400 = 600, and
  // expense categories go negative.
  for (auto& pair : s["by_category"]) {
    ASSERT_EQ(pair.size(), 2u);
    nets[pair[0]] = pair[1];
  }
  EXPECT_EQ(nets, (std::map<std::string, int64_t>{
                      {"Miete", -30000}, {"Spenden", 5000}, {"Veranstaltungen", 600}}));
  std::vector<std::string> keys;
  for (auto& [k, v] : s.items()) keys.push_back(k);
  // Keys appear in this order, with the fee sums between balance and by_category.
  EXPECT_EQ(keys, (std::vector<std::string>{"total_income", "total_expense", "balance", "open_fees",
                                            "paid_fees", "by_category"}));

  // Only expenses: negative balance and only negative nets.
  Json expenses = call("get_finance_statistics", {{"clubId", club}, {"year", 2023}});
  // Only expenses in 2023: -100 - 50 = -150, with both categories negative.
  EXPECT_EQ(expenses["balance"], -150);
  for (auto& pair : expenses["by_category"]) EXPECT_LT(pair[1].get<int64_t>(), 0);
  EXPECT_EQ(expenses["by_category"].size(), 2u);

  // An unknown club gives all zeros and an empty category list, not an error.
  Json none = call("get_finance_statistics", {{"clubId", "unbekannt"}, {"year", 2025}});
  EXPECT_EQ(none, Json({{"total_income", 0},
                        {"total_expense", 0},
                        {"balance", 0},
                        {"open_fees", 0},
                        {"paid_fees", 0},
                        {"by_category", Json::array()}}));
}

TEST_F(FinanceTest, FeeSumsCoverAllYears) {
  std::string club = make_club();
  std::string other = make_club("Anderer Verein");
  // Three members and one 12000 category make three fees per fee run, six over 2024 and 2025; the
  // other club's fee is not in this club's sums.
  for (auto n : {"A", "B", "C"}) make_member(club, n, "Mitglied");
  make_member(other, "Fremd", "Mitglied");
  for (const auto& c : {club, other}) {
    call("create_fee_category",
         {{"category", {{"club_id", c}, {"name", "Erwachsene"}, {"amount", 12000}}}});
  }
  call("generate_fee_run", {{"clubId", club}, {"year", 2024}});
  call("generate_fee_run", {{"clubId", club}, {"year", 2025}});
  call("generate_fee_run", {{"clubId", other}, {"year", 2025}});
  Json fees = call("list_member_fees", {{"clubId", club}});
  ASSERT_EQ(fees.size(), 6u);
  // One fee paid in part with 5000; which fee is first does not matter since all are 12000.
  call("record_payment", {{"feeId", fees[0]["id"]}, {"amount", 5000}, {"method", "bank"}});
  call("update_fee_status", {{"feeId", fees[1]["id"]}, {"status", "waived"}});
  // A paid item without an amount adds nothing.
  call("update_fee_status", {{"feeId", fees[2]["id"]}, {"status", "paid"}});

  // The same fee sums for every year asked, including years with no fee run: fee sums ignore the
  // year.
  for (int year : {2020, 2024, 2025, 2030}) {
    Json s = call("get_finance_statistics", {{"clubId", club}, {"year", year}});
    // The part payment of 50 € leaves 70 € of its item open.
    EXPECT_EQ(s["open_fees"], 3 * 12000 + 7000) << year;
    EXPECT_EQ(s["paid_fees"], 5000) << year;
  }
}

TEST_F(FinanceTest, SumsThatOverflowAreReportedNotWrapped) {
  std::string club = make_club();
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  struct Case {
    std::string type;
  };
  const Case cases[] = {{"income"}, {"expense"}};
  int year = 2030;
  for (const auto& c : cases) {
    // Years start at 2031, one fresh year for each case, so the two cases do not share sums.
    ++year;
    // Two amounts of the int64 maximum in one year overflow that year's income or expense sum;
    // both commands report kSumTooLarge instead of a wrapped number.
    entry(club, year, c.type, kMax);
    entry(club, year, c.type, kMax);
    EXPECT_EQ(call_error("get_cashbook", {{"clubId", club}, {"year", year}}), kSumTooLarge)
        << c.type;
    EXPECT_EQ(call_error("get_finance_statistics", {{"clubId", club}, {"year", year}}),
              kSumTooLarge)
        << c.type;
  }
  // Each sum fits, the balance does not (amounts are stored unchecked, also negative ones).
  entry(club, 2040, "income", kMax);
  // Income sum kMax and expense sum -1 each fit, but the balance kMax - (-1) = kMax + 1 does not.
  entry(club, 2040, "expense", -1, "Andere");
  EXPECT_EQ(call_error("get_cashbook", {{"clubId", club}, {"year", 2040}}), kSumTooLarge);
  EXPECT_EQ(call_error("get_finance_statistics", {{"clubId", club}, {"year", 2040}}), kSumTooLarge);
}

}  // namespace
}  // namespace talmora
