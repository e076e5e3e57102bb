// create_backup and restore_backup (ZIP) of a data folder with 20,000 members, 10,000 bookings and
// 200 receipt files of 64 KiB each (incompressible, like scanned receipts).
//
// TALMORA_BENCH_KEEP_ARCHIVE=/path/x.zip keeps a copy of the archive, so the same data folder can
// be unpacked and timed with the sqlite3 and zip command-line tools.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <random>

#include "command_table.hpp"
#include "data_gen.hpp"

namespace talmora::bench {
namespace {

namespace fs = std::filesystem;

std::unique_ptr<BenchClub> backup_club() {
  auto club = make_bench_club({.members = 20000, .bookings = 10000});
  fs::path receipts = club->app->data_dir / "receipts";
  fs::create_directories(receipts);
  std::mt19937 gen(20260301);
  std::string bytes(64 * 1024, '\0');
  for (int i = 0; i < 200; ++i) {
    for (auto& b : bytes) b = static_cast<char>(gen());
    std::ofstream(receipts / ("beleg-" + std::to_string(i) + "_Quittung.pdf"), std::ios::binary)
        << bytes;
  }
  return club;
}

void BM_CreateBackup_Zip(benchmark::State& state) {
  auto club = backup_club();
  fs::path target = club->dir / "sicherung.zip";
  for (auto _ : state) {
    auto r = dispatch(*club->app, "create_backup", {{"path", target.string()}});
    if (!r.ok) state.SkipWithError(r.value.get<std::string>().c_str());
  }
  state.counters["archive_MB"] = static_cast<double>(fs::file_size(target)) / 1e6;
  if (const char* keep = std::getenv("TALMORA_BENCH_KEEP_ARCHIVE")) {
    fs::copy_file(target, keep, fs::copy_options::overwrite_existing);
  }
}
BENCHMARK(BM_CreateBackup_Zip)->Unit(benchmark::kMillisecond);

void BM_RestoreBackup_Zip(benchmark::State& state) {
  auto club = backup_club();
  fs::path archive = club->dir / "sicherung.zip";
  auto made = dispatch(*club->app, "create_backup", {{"path", archive.string()}});
  if (!made.ok) state.SkipWithError(made.value.get<std::string>().c_str());
  for (auto _ : state) {
    auto r = dispatch(*club->app, "restore_backup", {{"backupPath", archive.string()}});
    if (!r.ok) state.SkipWithError(r.value.get<std::string>().c_str());
  }
}
BENCHMARK(BM_RestoreBackup_Zip)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace talmora::bench
