#include "command_table.hpp"

#include <algorithm>
#include <mutex>
#include <optional>

#include "commands/backup.hpp"
#include "commands/bank_statements.hpp"
#include "commands/banks.hpp"
#include "commands/cashbook.hpp"
#include "commands/clubs.hpp"
#include "commands/dashboard.hpp"
#include "commands/documents.hpp"
#include "commands/donation_receipts.hpp"
#include "commands/events.hpp"
#include "commands/fee_runs.hpp"
#include "commands/fees.hpp"
#include "commands/finance_pages.hpp"
#include "commands/groups.hpp"
#include "commands/mandates.hpp"
#include "commands/member_erasure.hpp"
#include "commands/member_files.hpp"
#include "commands/member_pages.hpp"
#include "commands/member_queries.hpp"
#include "commands/member_search_text.hpp"
#include "commands/members.hpp"
#include "commands/messages.hpp"
#include "commands/personal_data_export.hpp"
#include "commands/reports.hpp"
#include "commands/seed.hpp"
#include "commands/sepa.hpp"
#include "commands/sepa_register.hpp"
#include "commands/settings.hpp"
#include "commands/system.hpp"
#include "commands/task_progress.hpp"
#include "core/error.hpp"
#include "core/json_limits.hpp"
#include "core/system_text.hpp"
#include "core/utf8.hpp"

namespace talmora {

namespace {

// Each area contributes its rows; a new area adds one line here.
std::vector<Command> build_table() {
  std::vector<Command> all;
  const std::span<const Command> areas[] = {
      dashboard_commands(),      club_commands(),
      member_commands(),         member_query_commands(),
      member_file_commands(),    personal_data_export_commands(),
      member_erasure_commands(), group_commands(),
      event_commands(),          fee_commands(),
      fee_run_commands(),        cashbook_commands(),
      message_commands(),        document_commands(),
      setting_commands(),        backup_commands(),
      sepa_commands(),           report_commands(),
      seed_commands(),           system_commands(),
      bank_commands(),           donation_receipt_commands(),
      sepa_register_commands(),  mandate_commands(),
      bank_statement_commands(), member_page_commands(),
      finance_page_commands(),   progress_commands(),
  };
  for (auto area : areas) all.insert(all.end(), area.begin(), area.end());
  return all;
}

size_t edit_distance(std::string_view a, std::string_view b) {
  std::vector<size_t> prev(b.size() + 1), cur(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) prev[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    cur[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      size_t subst = prev[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
      cur[j] = std::min({prev[j] + 1, cur[j - 1] + 1, subst});
    }
    std::swap(prev, cur);
  }
  return prev[b.size()];
}

}  // namespace

const std::vector<Command>& commands() {
  static const std::vector<Command> table = build_table();
  return table;
}

const Command* find_command(std::string_view name) {
  for (const auto& c : commands()) {
    if (c.name == name) return &c;
  }
  return nullptr;
}

std::string unknown_command_text(std::string_view name) {
  std::string text = "Unbekannter Befehl: `" + cut_for_message(name) + "`";
  const Command* best = nullptr;
  size_t best_d = 4;  // suggest only close names
  // The distance is at least the difference in length, so a name much longer than every command
  // has no close one; skipping it keeps a huge name from costing seconds of comparisons.
  size_t longest = 0;
  for (const auto& c : commands()) longest = std::max(longest, c.name.size());
  if (name.size() >= longest + best_d) return text;
  for (const auto& c : commands()) {
    size_t d = edit_distance(name, c.name);
    if (d < best_d) {
      best_d = d;
      best = &c;
    }
  }
  if (best) text += " (meinten Sie `" + std::string(best->name) + "`?)";
  return text;
}

namespace {

// The one command frame behind both entry points: a Json result or JSON text, or an error text.
struct RawResult {
  bool ok;
  Json value;        // a Json result, or the error text
  std::string text;  // the result of a text command
  bool is_text = false;
  ErrorKind kind = ErrorKind::general;
};

RawResult refused(std::string text, ErrorKind kind) {
  return {false, std::move(text), {}, false, kind};
}

RawResult run_command(AppDb& app, std::string_view name, const Json& args) {
  const Command* cmd = find_command(name);
  if (!cmd) return refused(unknown_command_text(name), ErrorKind::invalid_args);
  if (!args.is_object())
    return refused("Die Argumente müssen ein JSON-Objekt sein", ErrorKind::invalid_args);
  if (auto too_much = json_value_limit_error(args))
    return refused(*too_much, ErrorKind::invalid_args);

  std::unique_lock lock(app.mutex, std::defer_lock);
  if (cmd->locking == Locking::whole_call) lock.lock();
  sqlite3_busy_timeout(app.conn, static_cast<int>(app.busy_wait.count()));
  const sqlite3_int64 changes_before = sqlite3_total_changes64(app.conn);
  // Members a command wrote get their folded search texts as it returns (the database marks
  // them; see member_search_text.hpp), so the next look at the list need not fold them.
  // The connection is shared, so the count of changes also moves while another command writes.
  // That command holds the mutex and fills the texts as it returns; a call that only reads, such
  // as get_progress during a long import, must never wait behind it. (A row left unfilled is
  // still found: the list folds it as it reads.)
  auto after_success = [&] {
    if (sqlite3_total_changes64(app.conn) == changes_before) return;
    if (!lock.owns_lock() && !lock.try_lock()) return;
    fill_member_search_text_after_write(app);
  };
  auto fail = [&](std::string text, ErrorKind kind) -> RawResult {
    // Whatever failed, leave no transaction open behind it. A command that locks by itself has
    // released the mutex by now.
    if (!lock.owns_lock()) lock.lock();
    if (sqlite3_get_autocommit(app.conn) == 0) sqlite3_exec(app.conn, "ROLLBACK", 0, 0, 0);
    // SQLite's words for these two mean nothing to the user; say what happened and what to do.
    // (A library's own failure may carry SQLite's words without its code, hence the texts.)
    if (text.find(sqlite3_errstr(SQLITE_BUSY)) != std::string::npos)
      return refused(kBusyText, ErrorKind::busy);
    if (app.read_only && text.find(sqlite3_errstr(SQLITE_READONLY)) != std::string::npos)
      return refused(app.read_only_text(), ErrorKind::read_only);
    // The system's and the libraries' English phrases in German.
    return refused(german_system_text(repair_utf8(text)), kind);
  };
  try {
    Args decoded(name, args);
    if (cmd->text_fn) {
      // The writer has repaired the text already.
      JsonText written = cmd->text_fn(app, decoded);
      after_success();
      return {true, nullptr, std::move(written.text), true};
    }
    Json result = cmd->fn(app, decoded);
    after_success();
    // Stored text and file names need not be valid UTF-8; every front end gets valid text.
    repair_json_text(result);
    return {true, std::move(result), {}};
  } catch (const CommandError& e) {
    return fail(e.what(), e.kind());
  } catch (const std::exception& e) {
    return fail(std::string("Interner Fehler: ") + e.what(), ErrorKind::general);
  } catch (...) {
    return fail("Interner Fehler", ErrorKind::general);
  }
}

// The arguments of a call given as text: an object, or an error text.
std::optional<std::string> parse_args(std::string_view args_json, Json& args) {
  if (args_json.find_first_not_of(" \t\r\n") == std::string_view::npos) {
    args = Json::object();
    return std::nullopt;
  }
  if (auto too_much = json_text_limit_error(args_json)) return *too_much;
  try {
    args = Json::parse(args_json);
  } catch (const std::exception& e) {
    return std::string("Ungültige JSON-Argumente: ") + e.what();
  }
  return std::nullopt;
}

}  // namespace

CallResult dispatch(AppDb& app, std::string_view name, const Json& args) {
  RawResult r = run_command(app, name, args);
  if (r.is_text) return {true, Json::parse(r.text)};
  return {r.ok, std::move(r.value), r.kind};
}

EncodedResult dispatch_encoded(AppDb& app, std::string_view name, const Json& args) {
  RawResult r = run_command(app, name, args);
  if (r.is_text) return {true, std::move(r.text)};
  if (!r.ok) return {false, r.value.get<std::string>(), r.kind};
  return {true, r.value.dump(-1, ' ', false, Json::error_handler_t::replace)};
}

CallResult dispatch_text(AppDb& app, std::string_view name, std::string_view args_json) {
  Json args;
  if (auto error = parse_args(args_json, args)) return {false, *error, ErrorKind::invalid_args};
  return dispatch(app, name, args);
}

EncodedResult dispatch_text_encoded(AppDb& app, std::string_view name, std::string_view args_json) {
  Json args;
  if (auto error = parse_args(args_json, args)) return {false, *error, ErrorKind::invalid_args};
  return dispatch_encoded(app, name, args);
}

}  // namespace talmora
