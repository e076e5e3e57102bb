#include "commands/member_search_text.hpp"

#include <sqlite3.h>

namespace talmora {

namespace {

constexpr std::string_view kUnfolded =
    "(search_text IS NULL OR sort_last_name IS NULL OR sort_first_name IS NULL)";
// The partial index of exactly those rows, usually none. Named, because without statistics the
// planner prefers scanning the club's whole sorted index, which costs a read of every member at
// each call of the list (tens of milliseconds at 100,000 members) instead of none.
constexpr std::string_view kByUnfolded = "INDEXED BY idx_members_unfolded";

bool has_unfolded(const Db& db, const std::string& club_id) {
  return db.query_int("SELECT EXISTS (SELECT 1 FROM club_members " + std::string(kByUnfolded) +
                          " WHERE club_id = ?1 AND " + std::string(kUnfolded) + ")",
                      {club_id}) != 0;
}

// Sets the connection's busy wait for its lifetime and puts the previous one back.
class BusyWait {
 public:
  BusyWait(sqlite3* conn, int ms, int previous_ms) : conn_(conn), previous_ms_(previous_ms) {
    sqlite3_busy_timeout(conn_, ms);
  }
  ~BusyWait() { sqlite3_busy_timeout(conn_, previous_ms_); }
  BusyWait(const BusyWait&) = delete;
  BusyWait& operator=(const BusyWait&) = delete;

 private:
  sqlite3* conn_;
  int previous_ms_;
};

// Fills without waiting for another program's write; false when it could not.
bool try_fill(AppDb& app) {
  Db db = app.db();
  // Inside a transaction left open the fill would become part of it; not here.
  if (app.read_only || db.in_transaction()) return false;
  try {
    BusyWait no_wait(app.conn, 0, static_cast<int>(app.busy_wait.count()));
    fill_member_search_text(db);
  } catch (const CommandError&) {
    return false;
  }
  return true;
}

}  // namespace

int64_t fill_member_search_text(const Db& db) {
  return db.execute(
      "UPDATE club_members SET search_text = fold_search(" TALMORA_MEMBER_SEARCH_FIELDS
      "), sort_last_name = fold_search(last_name), "
      "sort_first_name = fold_search(first_name) WHERE " +
      std::string(kUnfolded));
}

void fill_member_search_text_after_write(AppDb& app) noexcept {
  try {
    if (app.db().query_int("SELECT EXISTS (SELECT 1 FROM club_members " + std::string(kByUnfolded) +
                           " WHERE " + std::string(kUnfolded) + ")") != 0) {
      try_fill(app);
    }
  } catch (...) {
    // A failing read: nothing is filled now; the list folds what it finds.
  }
}

bool member_search_text_stored(AppDb& app, const std::string& club_id) {
  if (!has_unfolded(app.db(), club_id)) return true;
  // Rather fold while reading than keep the list waiting for another program's write.
  return try_fill(app) && !has_unfolded(app.db(), club_id);
}

}  // namespace talmora
