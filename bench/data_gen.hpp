// Benchmark data: a temporary data folder with one club of N members, fee items and bookings.
//
// Rows are written in one transaction with plain INSERTs, so filling 10,000 members takes well
// under a second. Names, dates and amounts vary deterministically (no randomness between runs).
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "app_db.hpp"

namespace talmora::bench {

struct BenchClub {
  std::filesystem::path dir;  // removed by the destructor
  std::unique_ptr<AppDb> app;
  std::string club_id;
  std::string category_id;  // one active fee category ("Erwachsene", 6000 cents)

  BenchClub();
  ~BenchClub();
  BenchClub(const BenchClub&) = delete;
  BenchClub& operator=(const BenchClub&) = delete;
};

struct Sizes {
  int members = 0;
  int fees_per_member = 0;  // open fee items of the year 2026
  int bookings = 0;         // cash book entries of the fiscal year 2026
  int events = 0;
};

// A fresh club filled with the given numbers of rows.
std::unique_ptr<BenchClub> make_bench_club(const Sizes& sizes);

}  // namespace talmora::bench
