/*
 * Builds the benchmark fixture. BenchClub owns a fresh data folder under the system temp directory
 * and the AppDb opened inside it. make_bench_club fills that database with one club, one fee
 * category and the requested numbers of members, fee items, cash book entries and events. Each
 * INSERT is prepared once, then bound, run and reset for every row inside the single atomic call.
 * Row contents come from the loop index, so two runs with the same Sizes differ only in the
 * generated ids and the folder name.
 */
#include "data_gen.hpp"

#include <random>

#include "core/ids.hpp"
#include "core/transaction.hpp"

namespace talmora::bench {

namespace {

const char* kFirst[] = {"Anna", "Ben",   "Clara", "David", "Emma",  "Felix", "Greta", "Hannes",
                        "Ida",  "Jonas", "Klara", "Lukas", "Marie", "Noah",  "Olga",  "Paul"};
const char* kLast[] = {"Müller", "Schmidt", "Schneider", "Fischer", "Weber", "Meyer", "Wagner",
                       "Becker", "Schulz",  "Hoffmann",  "Schäfer", "Koch",  "Bauer", "Richter"};

}  // namespace

BenchClub::BenchClub() {
  std::random_device rd;
  // The random suffix gives each club its own folder name, and the database is opened in the
  // subfolder de.talmora.app.
  dir = std::filesystem::temp_directory_path() / ("talmora-bench-" + std::to_string(rd()));
  app = open_app_db(dir / "de.talmora.app");
}

BenchClub::~BenchClub() {
  // The database is closed first, so its files are no longer in use when the folder is deleted.
  app.reset();
  std::error_code ec;
  // The error_code overload reports a failure in ec instead of throwing from the destructor.
  std::filesystem::remove_all(dir, ec);
}

std::unique_ptr<BenchClub> make_bench_club(const Sizes& s) {
  auto club = std::make_unique<BenchClub>();
  Db db = club->app->db();
  club->club_id = new_uuid();
  club->category_id = new_uuid();
  atomic(db, [&] {
    db.execute("INSERT INTO clubs (id, name, club_type) VALUES (?1, 'Benchmark e.V.', 'verein')",
               {club->club_id});
    db.execute(
        "INSERT INTO fee_categories (id, club_id, name, amount) VALUES (?1, ?2, "
        "'Erwachsene', 6000)",
        {club->category_id, club->club_id});
    Stmt member = db.prepare(
        "INSERT INTO club_members (id, club_id, member_number, first_name, last_name, email, "
        "date_of_birth, join_date, status, iban, bic) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, "
        "'2015-04-01', ?8, 'DE89370400440532013000', 'COBADEFFXXX')");
    Stmt fee = db.prepare(
        "INSERT INTO member_fees (id, member_id, fee_category_id, amount, period_start, "
        "period_end, due_date) VALUES (?1, ?2, ?3, 6000, '2026-01-01', '2026-12-31', "
        "'2026-03-01')");
    for (int i = 0; i < s.members; ++i) {
      std::string id = new_uuid();
      // Names cycle: i = 17 gives kFirst[1], Ben, and kLast[17 / 16 % 14] = kLast[1], Schmidt.
      std::string first = kFirst[i % 16];
      std::string last = kLast[(i / 16) % 14];
      char dob[11];
      // Ten characters plus the terminator. For i = 17 this gives 1967-06-18, and days stop at 28,
      // so every date exists.
      std::snprintf(dob, sizeof dob, "%04d-%02d-%02d", 1950 + i % 60, 1 + i % 12, 1 + i % 28);
      // Member numbers run from 1 to N as text, and every tenth member (i = 0, 10, 20, ...) is
      // inactive.
      member.bind_all(std::vector<SqlValue>{id, club->club_id, std::to_string(i + 1), first, last,
                                            first + "." + std::to_string(i) + "@example.org",
                                            std::string(dob),
                                            std::string(i % 10 == 0 ? "inactive" : "active")});
      member.run();
      member.reset();
      for (int f = 0; f < s.fees_per_member; ++f) {
        fee.bind_all(std::vector<SqlValue>{new_uuid(), id, club->category_id});
        fee.run();
        fee.reset();
      }
    }
    Stmt booking = db.prepare(
        "INSERT INTO cashbook_entries (id, club_id, entry_number, date, description, category, "
        "amount, entry_type, fiscal_year) VALUES (?1, ?2, ?3, ?4, ?5, 'Beiträge', ?6, ?7, 2026)");
    for (int i = 0; i < s.bookings; ++i) {
      char date[11];
      // For i = 13 this gives 2026-02-14. Amounts run from 1000 to 5999, and every third booking
      // (i % 3 == 0) is an expense.
      std::snprintf(date, sizeof date, "2026-%02d-%02d", 1 + i % 12, 1 + i % 28);
      booking.bind_all(
          std::vector<SqlValue>{new_uuid(), club->club_id, int64_t{i + 1}, std::string(date),
                                "Buchung Nr. " + std::to_string(i + 1), int64_t{1000 + i % 5000},
                                std::string(i % 3 == 0 ? "expense" : "income")});
      booking.run();
      booking.reset();
    }
    Stmt event = db.prepare(
        "INSERT INTO events (id, club_id, title, start_date) VALUES (?1, ?2, 'Training', ?3)");
    for (int i = 0; i < s.events; ++i) {
      char date[20];
      // Nineteen characters plus the terminator; the years cycle through 2020 to 2039.
      std::snprintf(date, sizeof date, "%04d-%02d-%02d 18:00:00", 2020 + i % 20, 1 + i % 12,
                    1 + i % 28);
      event.bind_all(std::vector<SqlValue>{new_uuid(), club->club_id, std::string(date)});
      event.run();
      event.reset();
    }
  });
  return club;
}

}  // namespace talmora::bench
