// The files and bookings that take long (SEPA export, backup, restore, bank statement, PDF lists)
// report their progress under the caller's task id, and "Abbrechen" leaves the data and the disk
// as they were: no file, no temporary file, no record. Every step is slowed down a little
// (TALMORA_SLOW_STEP_MS), so that the cancel arrives while the work runs.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <thread>

#include "core/progress.hpp"
#include "test_app.hpp"

namespace talmora {
namespace {

namespace fs = std::filesystem;

constexpr const char* kCancelled = "Abgebrochen. Es wurde nichts geändert.";

// Every file below `folder`, with its sub-folders; SQLite's own side files of the open
// database (-wal, -shm) are left out.
std::set<std::string> names_in(const fs::path& folder) {
  std::set<std::string> out;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    std::string name = fs::relative(it->path(), folder).string();
    if (!it->is_regular_file() || name.ends_with("-wal") || name.ends_with("-shm")) continue;
    out.insert(name);
  }
  return out;
}

std::string read_text(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A camt.053 statement of `n` credits from unknown payers.
std::string statement_of(int n) {
  std::string x =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Document "
      "xmlns=\"urn:iso:std:iso:20022:tech:xsd:camt.053.001.02\"><BkToCstmrStmt><Stmt>"
      "<Id>S-1</Id><FrToDt><FrDtTm>2026-04-01T00:00:00</FrDtTm><ToDtTm>2026-04-01T23:59:59"
      "</ToDtTm></FrToDt><Acct><Id><IBAN>DE02120300000000202051</IBAN></Id><Ccy>EUR</Ccy>"
      "</Acct>\n";
  for (int i = 1; i <= n; ++i) {
    x += "<Ntry><Amt Ccy=\"EUR\">1" + std::to_string(i) +
         ".00</Amt><CdtDbtInd>CRDT</CdtDbtInd><Sts>BOOK</Sts><BookgDt><Dt>2026-04-01</Dt>"
         "</BookgDt><ValDt><Dt>2026-04-01</Dt></ValDt><AcctSvcrRef>REF-" +
         std::to_string(i) + "</AcctSvcrRef><NtryDtls><TxDtls><RltdPties><Dbtr><Nm>Spender " +
         std::to_string(i) +
         "</Nm></Dbtr></RltdPties><RmtInf><Ustrd>Spende</Ustrd></RmtInf></TxDtls></NtryDtls>"
         "</Ntry>\n";
  }
  return x + "</Stmt></BkToCstmrStmt></Document>\n";
}

class LongWorkProgressTest : public testing::AppTest {
 protected:
  LongWorkProgressTest() {
    set_now("2026-03-14T09:26:53Z");
    club = make_club("TSV Fortschritt e.V.");
    out_dir = dir.path() / "ausgabe";
    fs::create_directories(out_dir);
  }
  void SetUp() override { setenv("TALMORA_SLOW_STEP_MS", "3", 1); }
  void TearDown() override { unsetenv("TALMORA_SLOW_STEP_MS"); }

  // Runs `command` with a task id on a second thread, watches get_progress until `at` units are
  // done, checks label and total, presses "Abbrechen" and returns the command's error.
  std::string cancel_at(const std::string& command, Json args, const std::string& label,
                        int64_t total, int64_t at = 20) {
    const std::string task = command + "-task";
    args["taskId"] = task;
    std::string error = "(kein Fehler)";
    std::thread work([&] { error = call_error(command, args); });
    Json seen = nullptr;
    // A deadline, not a count of looks: under the sanitizers a command's preparation before its
    // first step (the reminder letters' layout) can take longer than thousands of looks.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (std::chrono::steady_clock::now() < give_up) {
      seen = call("get_progress", {{"taskId", task}});
      if (!seen.is_null() && seen["done"].get<int64_t>() >= at) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_FALSE(seen.is_null());
    if (!seen.is_null()) {
      EXPECT_EQ(seen["total"], total);
      EXPECT_EQ(seen["cancellable"], true);
      EXPECT_LT(seen["done"].get<int64_t>(), total);
      std::string text = seen["label"];
      EXPECT_EQ(text.rfind(label + " … ", 0), 0u) << text;
    }
    EXPECT_EQ(call("cancel_task", {{"taskId", task}}), true);
    work.join();
    EXPECT_EQ(call("get_progress", {{"taskId", task}}), nullptr);
    return error;
  }

  void members_with_fees(int n) {
    db().execute(
        "INSERT INTO fee_categories (id, club_id, name, amount) VALUES ('cat', ?1, 'Beitrag', 1)",
        {club});
    for (int i = 0; i < n; ++i) {
      std::string id = make_member(club, "Vorname" + std::to_string(i), "Name" + std::to_string(i));
      db().execute(
          "UPDATE club_members SET iban = 'DE89370400440532013000', sepa_mandate_ref = ?1, "
          "sepa_mandate_date = '2024-01-02' WHERE id = ?2",
          {"MANDAT-" + std::to_string(i), id});
      db().execute(
          "INSERT INTO member_fees (id, member_id, fee_category_id, amount, period_start, "
          "period_end, due_date) VALUES (?1, ?2, 'cat', 6000, '2026-01-01', '2026-12-31', "
          "'2026-03-01')",
          {"fee-" + std::to_string(i), id});
    }
  }

  Json sepa_request(int n, const fs::path& file) {
    Json ids = Json::array();
    for (int i = 0; i < n; ++i) ids.push_back("fee-" + std::to_string(i));
    return {{"request",
             {{"club_id", club},
              {"creditor_iban", "DE02 1203 0000 0000 2020 51"},
              {"creditor_bic", "BYLADEM1001"},
              {"creditor_id", "DE98ZZZ09999999999"},
              {"collection_date", "2026-03-27"},
              {"fee_ids", ids},
              {"output_path", file.string()}}}};
  }

  // `n` small documents in the data folder's store, for an archive of many entries.
  void documents(int n) {
    for (int i = 0; i < n; ++i) {
      testing::write_bytes(data_dir / "documents" / ("dokument" + std::to_string(i) + ".txt"),
                           std::string(2000, static_cast<char>('a' + i % 26)));
    }
  }

  std::string club;
  fs::path out_dir;
};

TEST_F(LongWorkProgressTest, ACancelledSepaExportWritesNoFileAndRecordsNothing) {
  members_with_fees(150);
  fs::path file = out_dir / "lastschrift.xml";
  EXPECT_EQ(cancel_at("generate_sepa_xml", sepa_request(150, file),
                      "Lastschriftdatei wird erstellt", 151),
            kCancelled);
  EXPECT_TRUE(names_in(out_dir).empty());
  EXPECT_EQ(count("sepa_files"), 0);
  EXPECT_EQ(count("sepa_file_items"), 0);

  // Not cancelled, the same request writes the file and records it.
  unsetenv("TALMORA_SLOW_STEP_MS");
  Json args = sepa_request(150, file);
  args["taskId"] = "sepa-2";
  EXPECT_EQ(call("generate_sepa_xml", args)["transaction_count"], 150);
  EXPECT_EQ(names_in(out_dir), std::set<std::string>{"lastschrift.xml"});
  EXPECT_EQ(count("sepa_files"), 1);
  EXPECT_EQ(call("get_progress", {{"taskId", "sepa-2"}}), nullptr);
}

TEST_F(LongWorkProgressTest, ACancelledBackupLeavesNoArchiveAndNoSnapshot) {
  documents(150);
  auto data_before = names_in(data_dir);
  fs::path target = out_dir / "sicherung.zip";
  EXPECT_EQ(cancel_at("create_backup", {{"path", target.string()}}, "Sicherung wird erstellt", 100),
            kCancelled);
  EXPECT_TRUE(names_in(out_dir).empty());
  // No snapshot of the database stays in the data folder either.
  EXPECT_EQ(names_in(data_dir), data_before);
  // Nor is the backup noted as made.
  EXPECT_EQ(count("settings"), 0);

  unsetenv("TALMORA_SLOW_STEP_MS");
  EXPECT_EQ(call("create_backup", {{"path", target.string()}, {"taskId", "backup-2"}}),
            "Backup erstellt: " + target.string());
  EXPECT_EQ(names_in(out_dir), std::set<std::string>{"sicherung.zip"});
}

TEST_F(LongWorkProgressTest, ACancelledRestoreKeepsTheCurrentDataAndFiles) {
  documents(150);
  fs::path backup = out_dir / "sicherung.zip";
  call("create_backup", {{"path", backup.string()}});
  // Made after the backup: a restore would take them away.
  make_member(club, "Neu", "Nach der Sicherung");
  testing::write_bytes(data_dir / "documents" / "dokument0.txt", "nach der Sicherung geändert");
  auto data_before = names_in(data_dir);

  // The archive holds the database and 150 documents; one more unit for placing the data.
  EXPECT_EQ(cancel_at("restore_backup", {{"backupPath", backup.string()}},
                      "Sicherung wird wiederhergestellt", 152),
            kCancelled);
  EXPECT_EQ(count("club_members"), 1);
  EXPECT_EQ(read_text(data_dir / "documents" / "dokument0.txt"), "nach der Sicherung geändert");
  EXPECT_EQ(names_in(data_dir), data_before);

  unsetenv("TALMORA_SLOW_STEP_MS");
  call("restore_backup", {{"backupPath", backup.string()}, {"taskId", "restore-2"}});
  EXPECT_EQ(count("club_members"), 0);
  EXPECT_EQ(read_text(data_dir / "documents" / "dokument0.txt"), std::string(2000, 'a'));
}

TEST_F(LongWorkProgressTest, ACancelledBankStatementBooksNothing) {
  fs::path file = out_dir / "auszug.xml";
  testing::write_bytes(file, statement_of(200));
  Json preview = call("preview_bank_statement", {{"clubId", club}, {"path", file.string()}});
  Json decisions = Json::array();
  for (const auto& e : preview["entries"]) {
    decisions.push_back({{"key", e["key"]}, {"action", "cashbook"}, {"category", "Spenden"}});
  }
  Json args = {{"clubId", club}, {"path", file.string()}, {"decisions", decisions}};
  EXPECT_EQ(cancel_at("import_bank_statement", args, "Kontoauszug wird gebucht", 200), kCancelled);
  for (const char* table : {"bank_statements", "bank_statement_entries", "cashbook_entries"}) {
    EXPECT_EQ(count(table), 0) << table;
  }

  unsetenv("TALMORA_SLOW_STEP_MS");
  args["taskId"] = "bank-2";
  EXPECT_EQ(call("import_bank_statement", args)["booked"], 200);
  EXPECT_EQ(count("cashbook_entries"), 200);
}

// The printed lists: a cancel while the rows are laid out leaves no file.
TEST_F(LongWorkProgressTest, ACancelledPdfListLeavesNoFile) {
  members_with_fees(150);
  Json fee_ids = Json::array();
  for (int i = 0; i < 150; ++i) {
    fee_ids.push_back("fee-" + std::to_string(i));
    call("create_cashbook_entry", {{"entry",
                                    {{"club_id", club},
                                     {"date", "2025-05-01"},
                                     {"description", "Buchung " + std::to_string(i)},
                                     {"category", "Sonstiges"},
                                     {"amount", 100 + i},
                                     {"entry_type", "income"},
                                     {"fiscal_year", 2025}}}});
  }
  struct Case {
    const char* command;
    Json args;
    const char* label;
  };
  const Case cases[] = {
      {"export_member_list_pdf",
       {{"clubId", club}, {"path", (out_dir / "liste.pdf").string()}},
       "Mitgliederliste wird erstellt"},
      {"export_cashbook_pdf",
       {{"clubId", club}, {"year", 2025}, {"path", (out_dir / "kasse.pdf").string()}},
       "Kassenbericht wird erstellt"},
      {"export_fee_reminder_pdf",
       {{"clubId", club}, {"feeIds", fee_ids}, {"path", (out_dir / "mahnung.pdf").string()}},
       "Mahnschreiben werden erstellt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    setenv("TALMORA_SLOW_STEP_MS", "3", 1);
    // One unit per row (or letter) and one for saving.
    EXPECT_EQ(cancel_at(c.command, c.args, c.label, 151), kCancelled);
    EXPECT_TRUE(names_in(out_dir).empty());

    unsetenv("TALMORA_SLOW_STEP_MS");
    Json args = c.args;
    args["taskId"] = std::string(c.command) + "-2";
    call(c.command, args);
    EXPECT_TRUE(fs::is_regular_file(args["path"].get<std::string>()));
    fs::remove(args["path"].get<std::string>());
  }
}

TEST_F(LongWorkProgressTest, CancelledCollectiveReceiptsTakeNoNumberAndLeaveNoFile) {
  std::string verein = call("create_club", {{"club",
                                             {{"name", "TSV Quittung e.V."},
                                              {"club_type", "sportverein"},
                                              {"address_street", "Hauptstraße 1"},
                                              {"address_zip", "12345"},
                                              {"address_city", "Musterstadt"}}}})["id"];
  const std::pair<const char*, const char*> tax[] = {{"tax_office", "Musterstadt"},
                                                     {"tax_number", "12/345/67890"},
                                                     {"tax_notice_kind", "exemption_notice"},
                                                     {"tax_notice_date", "2025-06-01"},
                                                     {"tax_purposes", "Förderung des Sports"},
                                                     {"tax_fees_confirmable", "false"}};
  for (const auto& [key, value] : tax) {
    call("set_setting", {{"clubId", verein}, {"key", key}, {"value", value}});
  }
  for (int i = 0; i < 60; ++i) {
    std::string member =
        make_member(verein, "Vorname" + std::to_string(i), "Name" + std::to_string(i),
                    {{"member_number", std::to_string(100 + i)},
                     {"address_street", "Weg " + std::to_string(i)},
                     {"address_zip", "54321"},
                     {"address_city", "Köln"}});
    call("create_cashbook_entry", {{"entry",
                                    {{"club_id", verein},
                                     {"date", "2025-05-01"},
                                     {"description", "Spende"},
                                     {"category", "Spenden"},
                                     {"amount", 1000 + i},
                                     {"entry_type", "income"},
                                     {"fiscal_year", 2025},
                                     {"member_id", member}}}});
  }
  Json args = {{"clubId", verein}, {"year", 2025}, {"folder", out_dir.string()}};
  // One unit per receipt composed and one per receipt written.
  EXPECT_EQ(cancel_at("export_collective_donation_receipts", args,
                      "Sammelbestätigungen werden erstellt", 120),
            kCancelled);
  EXPECT_TRUE(names_in(out_dir).empty());
  EXPECT_TRUE(names_in(data_dir / "donation_receipts").empty());
  EXPECT_EQ(count("donation_receipts"), 0);
  EXPECT_EQ(count("donation_receipt_counters"), 0);

  unsetenv("TALMORA_SLOW_STEP_MS");
  args["taskId"] = "receipts-2";
  Json done = call("export_collective_donation_receipts", args);
  EXPECT_EQ(done["count"], 60);
  EXPECT_EQ(names_in(out_dir).size(), 60u);
  EXPECT_EQ(names_in(data_dir / "donation_receipts").size(), 60u);
  // Numbered from the first: the cancelled run took none.
  EXPECT_EQ(db().query_opt_text("SELECT MIN(number) || ' ' || MAX(number) FROM donation_receipts"),
            "2026-0001 2026-0060");

  // A folder that is not there is refused before anything is numbered.
  args["folder"] = (dir.path() / "fehlt").string();
  EXPECT_EQ(
      call_error("export_collective_donation_receipts", args),
      "Der Ordner für die Sammelbestätigungen existiert nicht: " + (dir.path() / "fehlt").string());
  EXPECT_EQ(count("donation_receipts"), 60);
}

// The point of no return: a cancel asked for before it stops the work there; after it the
// button is withdrawn and a late request is refused, so the work finishes whole.
TEST_F(LongWorkProgressTest, TheCommitPointDecidesWhetherACancelStillCounts) {
  const Json with_id = {{"taskId", "commit"}};
  Args args("test", with_id);
  {
    TaskProgress progress(args, "Arbeit", true);
    EXPECT_TRUE(request_cancel("commit"));
    EXPECT_THROW(progress.commit_point(), TaskCancelled);
  }
  {
    TaskProgress progress(args, "Arbeit", true);
    progress.commit_point();
    EXPECT_EQ(progress_of("commit")["cancellable"], false);
    EXPECT_FALSE(request_cancel("commit"));
    EXPECT_NO_THROW(progress.step());
    EXPECT_FALSE(progress.cancel_requested());
  }
  EXPECT_EQ(progress_of("commit"), nullptr);
  // Without a task id nothing is registered and nothing stops.
  const Json without_id = Json::object();
  Args plain("test", without_id);
  TaskProgress quiet(plain, "Arbeit", true);
  EXPECT_NO_THROW(quiet.commit_point());
  EXPECT_NO_THROW(quiet.reach(10));
}

}  // namespace
}  // namespace talmora
