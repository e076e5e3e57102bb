// What the program writes or prints stays true and readable: sums never wrap, and text that is
// not valid UTF-8 in the database comes out repaired, through the command line and in the SEPA
// file.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/wait.h>  // WIFEXITED (tests/windows/posix_compat.hpp on Windows)
#endif

#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <limits>

#include "core/money.hpp"
#include "core/utf8.hpp"
#include "test_app.hpp"

namespace talmora::testing {
namespace {

namespace fs = std::filesystem;

// kMax is 9223372036854775807, so two of them, or kMax plus 1, no longer fit in an int64_t.
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

class TextAndSumsTest : public AppTest {
 protected:
  TextAndSumsTest() {
    // Before the collection date the SEPA file asks for (2026-04-01).
    set_now("2026-03-01T10:00:00Z");
    // Every fee inserted by `fee()` points at the category 'cat' created below.
    club = make_club("Summenprobe e.V.");
    db().execute(
        "INSERT INTO fee_categories (id, club_id, name, amount) VALUES ('cat', ?1, 'Beitrag', 1)",
        {club});
  }

  // Inserts a booking straight into the table; only year, type and amount vary, while the id is
  // random and the entry number and date are fixed.
  void booking(int year, const std::string& type, int64_t amount) {
    db().execute(
        "INSERT INTO cashbook_entries (id, club_id, entry_number, date, description, category, "
        "amount, entry_type, fiscal_year) VALUES (lower(hex(randomblob(16))), ?1, 1, "
        "'2026-01-05', 'x', 'y', ?2, ?3, ?4)",
        {club, amount, type, int64_t{year}});
  }

  std::string fee(const std::string& member_id, int64_t amount) {
    // Ids count up from the member `fees_`: "fee-1", "fee-2", and so on.
    std::string id = "fee-" + std::to_string(++fees_);
    db().execute(
        "INSERT INTO member_fees (id, member_id, fee_category_id, amount, period_start, "
        "period_end, due_date) VALUES (?1, ?2, 'cat', ?3, '2026-01-01', '2026-12-31', "
        "'2026-03-01')",
        {id, member_id, amount});
    return id;
  }

  // Each payer gets the same IBAN and a mandate reference built from the first name, e.g.
  // "MANDAT-Anna".
  std::string payer(const std::string& first, const std::string& last) {
    return make_member(club, first, last,
                       {{"iban", "DE89370400440532013000"},
                        {"sepa_mandate_ref", "MANDAT-" + first},
                        {"sepa_mandate_date", "2020-01-01"}});
  }

  Json sepa_args(const std::vector<std::string>& fee_ids, const fs::path& out) {
    return {{"request",
             {{"club_id", club},
              {"creditor_iban", "DE02120300000000202051"},
              {"creditor_bic", "BYLADEM1001"},
              {"creditor_id", "DE98ZZZ09999999999"},
              {"collection_date", "2026-04-01"},
              {"fee_ids", fee_ids},
              {"output_path", out.string()}}}};
  }

  std::string club;
  int fees_ = 0;
};

TEST_F(TextAndSumsTest, SumsThatDoNotFitAreRefusedAndNothingIsWritten) {
  // 2030: income total is 2 × kMax, which does not fit.
  booking(2030, "income", kMax);
  booking(2030, "income", kMax);
  // 2031: expense total is kMax + 1, which does not fit.
  booking(2031, "expense", kMax);
  booking(2031, "expense", 1);
  booking(2032, "income", kMax);  // each total fits, the balance does not
  // Balance for 2032 is kMax − (−1) = kMax + 1.
  booking(2032, "expense", -1);
  booking(2033, "income", kMax);  // the largest sum that fits
  // Balance for 2033 is kMax − kMax = 0; each total is exactly kMax.
  booking(2033, "expense", kMax);
  std::string a = payer("Anna", "Groß");
  std::string b = payer("Bernd", "Groß");
  // Control sum kMax + 1 does not fit.
  std::vector<std::string> too_much = {fee(a, kMax), fee(b, 1)};
  // Control sum (kMax − 1) + 1 = kMax, exactly the largest that fits.
  std::vector<std::string> just_fits = {fee(a, kMax - 1), fee(b, 1)};

  struct Case {
    std::string name;
    Json args;
    bool fits;
  };
  fs::path out = dir.path() / "ausgabe";
  const Case cases[] = {
      {"export_cashbook_pdf", {{"clubId", club}, {"year", 2030}, {"path", out.string()}}, false},
      {"export_cashbook_pdf", {{"clubId", club}, {"year", 2031}, {"path", out.string()}}, false},
      {"export_cashbook_pdf", {{"clubId", club}, {"year", 2032}, {"path", out.string()}}, false},
      {"export_cashbook_pdf", {{"clubId", club}, {"year", 2033}, {"path", out.string()}}, true},
      {"generate_sepa_xml", sepa_args(too_much, out), false},
      {"generate_sepa_xml", sepa_args(just_fits, out), true},
      {"get_cashbook", {{"clubId", club}, {"year", 2030}}, false},
      {"get_finance_statistics", {{"clubId", club}, {"year", 2031}}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name + " " + c.args.dump());
    // `dispatch` returns the outcome as a CallResult instead of failing the test, so refusals can
    // be checked against `kSumTooLarge`.
    CallResult r = dispatch(*app, c.name, c.args);
    if (c.fits) {
      EXPECT_TRUE(r.ok) << r.value;
    } else {
      EXPECT_FALSE(r.ok);
      EXPECT_EQ(r.value, kSumTooLarge);
      // A refused command must not leave even a partial file at `out`.
      EXPECT_FALSE(fs::exists(out));
    }
    // Removing the file after each case keeps a successful export from failing the next case's
    // existence check.
    fs::remove(out);
  }
  // The largest control sum is written out in full (the same items again, chosen deliberately:
  // the file above is in the register).
  fs::path file = dir.path() / "gross.xml";
  Json again = sepa_args(just_fits, file);
  again["request"]["allow_repeat"] = true;
  call("generate_sepa_xml", again);
  // kMax printed as cents with two decimals is 92233720368547758.07; every digit must survive the
  // conversion.
  EXPECT_NE(read_bytes(file).find("<CtrlSum>92233720368547758.07</CtrlSum>"), std::string::npos);
}

// Invalid UTF-8 as it gets into the database: a club restored from a foreign file, names typed
// into another program. Latin-1, an encoded surrogate, an overlong form, a cut-off sequence.
const std::string kBadName = "M\xFCller \xED\xA0\x80 \xC0\xAF \xE2\x82";

// Runs xmllint against the fixture XSD, with stdout and stderr sent to a log beside the file.
// Answers "" on exit code 0, otherwise the code followed by the log text.
std::string schema_errors(const fs::path& file) {
  auto xsd = fixture("sepa/pain.008.001.02.xsd");
  auto log = file.string() + ".xmllint";
  std::string cmd =
      "xmllint --noout --schema '" + xsd.string() + "' '" + file.string() + "' >'" + log + "' 2>&1";
  int rc = std::system(cmd.c_str());
  return rc == 0 ? "" : "xmllint exit " + std::to_string(rc) + ": " + read_bytes(log);
}

TEST_F(TextAndSumsTest, InvalidUtf8InTheSepaFileIsReplacedAndTheFileValidates) {
  std::string m = payer("Erika", "X");
  db().execute("UPDATE club_members SET last_name = ?1 WHERE id = ?2", {kBadName, m});
  db().execute("UPDATE clubs SET name = ?1 WHERE id = ?2", {"Verein " + kBadName, club});
  fs::path file = dir.path() / "lastschrift.xml";
  call("generate_sepa_xml", sepa_args({fee(m, 5000)}, file));
  std::string xml = read_bytes(file);
  EXPECT_TRUE(is_valid_utf8(xml));
  // r is the UTF-8 encoding of U+FFFD, the replacement character.
  const std::string r = "\xEF\xBF\xBD";
  // Expected repair, byte by byte: Latin-1 \xFC gives one r, the three-byte surrogate three, the
  // two-byte overlong form two, and the cut-off \xE2\x82 one.
  EXPECT_NE(xml.find("<Nm>Erika M" + r + "ller " + r + r + r + " " + r + r + " " + r + "</Nm>"),
            std::string::npos)
      << xml;
  // The repaired file must also validate against the pain.008.001.02 schema.
  EXPECT_EQ(schema_errors(file), "");
}

TEST_F(TextAndSumsTest, TheCommandLinePrintsInvalidUtf8Repaired) {
  db().execute("UPDATE clubs SET name = ?1 WHERE id = ?2", {kBadName, club});
  // An empty file serves as the child process's standard input.
  write_bytes(dir.path() / "in", "");
  // Builds the shell line that runs the program with `call list_clubs`, reading from "in" and
  // writing stderr to "err".
  std::string line =
      program_command(dir.path(), {"call", "list_clubs"}, dir.path() / "in", dir.path() / "err");
  FILE* p = popen(line.c_str(), "r");
  std::string out;
  std::array<char, 4096> buf{};
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
  // pclose returns the wait status, which WIFEXITED and WEXITSTATUS decode.
  int status = pclose(p);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << read_bytes(dir.path() / "err");
  EXPECT_TRUE(is_valid_utf8(out));
  Json clubs = Json::parse(out);
  // The printed name must equal what `repair_utf8` makes of the stored bytes.
  EXPECT_EQ(clubs[0]["name"], repair_utf8(kBadName));
}

}  // namespace
}  // namespace talmora::testing
