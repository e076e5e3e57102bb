// Writing the member list: the export columns and the words and dates as a reader expects them.
#include "commands/member_file_parts.hpp"
#include "commands/member_record.hpp"
#include "commands/member_words.hpp"
#include "core/dates.hpp"
#include "core/error.hpp"
#include "services/spreadsheet/sheet.hpp"
#include "services/spreadsheet/writers.hpp"

namespace talmora::member_files {

namespace ss = spreadsheet;

namespace {

// The export column set: header text and the MEMBER_COLUMNS position below it.
struct ExportColumn {
  const char* header;
  int column;
};
// The member's own fee category, "beitragsfrei", or empty (by age): after the member columns.
constexpr int kFeeCategoryColumn = -1;
constexpr ExportColumn kExportColumns[] = {{"Mitgliedsnr.", 2},
                                           {"Vorname", 3},
                                           {"Nachname", 4},
                                           {"E-Mail", 5},
                                           {"Telefon", 6},
                                           {"Geburtsdatum", 7},
                                           {"Geschlecht", 8},
                                           {"Straße", 9},
                                           {"PLZ", 10},
                                           {"Ort", 11},
                                           {"Eintrittsdatum", 12},
                                           {"Austrittsdatum", 13},
                                           {"Status", 14},
                                           {"Rolle", 15},
                                           {"IBAN", 16},
                                           {"BIC", 17},
                                           {"Mandatsreferenz", 18},
                                           {"Mandatsdatum", 19},
                                           {"Notizen", 20},
                                           {"Beitragskategorie", kFeeCategoryColumn}};

// The members to export: the whole club by name, or the given members in the given order (the
// list as the screen shows it, filtered, searched and sorted); ids of other clubs are skipped.
class ExportRows {
 public:
  ExportRows(AppDb& app, const std::string& club_id, std::optional<std::vector<std::string>> ids)
      : st_(app.db().prepare("SELECT " + std::string(MEMBER_COLUMNS) + ", " +
                             std::string(kFeeCategoryExpr) +
                             " FROM club_members WHERE club_id = ?1" +
                             (ids ? " AND id = ?2" : " ORDER BY last_name, first_name"))),
        club_id_(club_id),
        ids_(std::move(ids)) {
    st_.bind(1, club_id_);
  }

  // The next member's export row in German words and dates; false after the last.
  bool next(std::vector<std::string>& row) {
    if (!step()) return false;
    row.resize(std::size(kExportColumns));
    for (size_t i = 0; i < row.size(); ++i) {
      const int col = kExportColumns[i].column;
      std::string v = st_.text(col == kFeeCategoryColumn ? st_.columns() - 1 : col);
      switch (kExportColumns[i].column) {
        case 7:   // date_of_birth
        case 12:  // join_date
        case 13:  // exit_date
        case 19:  // sepa_mandate_date
          v = german_date(v);
          break;
        case 8:
          v = gender_word(v);
          break;
        case 14:
          v = status_word(v);
          break;
        case 15:
          v = role_word(v);
          break;
        default:
          break;
      }
      row[i] = std::move(v);
    }
    return true;
  }

 private:
  bool step() {
    if (!ids_) return st_.step();
    while (next_id_ < ids_->size()) {
      st_.reset();
      st_.bind(1, club_id_);
      st_.bind(2, (*ids_)[next_id_++]);
      if (st_.step()) return true;
    }
    return false;
  }

  Stmt st_;
  std::string club_id_;
  std::optional<std::vector<std::string>> ids_;
  size_t next_id_ = 0;
};

ss::TextTable member_table(AppDb& app, const std::string& club_id,
                           const std::optional<std::vector<std::string>>& ids,
                           bool with_rows = true) {
  ss::TextTable table;
  table.sheet_name = "Mitglieder";
  for (const auto& c : kExportColumns) table.header.emplace_back(c.header);
  if (!with_rows) return table;
  ExportRows rows(app, club_id, ids);
  std::vector<std::string> row;
  while (rows.next(row)) table.rows.push_back(row);
  return table;
}

}  // namespace

Json export_file(AppDb& app, const Args& args, bool csv_only) {
  std::string club_id = args.str("clubId");
  std::string path = args.str("path");
  // Absent: every member of the club; given: those members, in that order.
  std::optional<std::vector<std::string>> ids = optional_member_ids(args);
  std::string ext = csv_only ? "csv" : extension_of(path);
  if (ext != "csv" && ext != "xlsx" && ext != "ods") {
    throw CommandError("Nicht unterstütztes Exportformat: ." + ext);
  }
  if (ext == "xlsx") {
    // Rows go into the workbook as they are stepped.
    ExportRows rows(app, club_id, ids);
    ss::write_xlsx(path, member_table(app, club_id, ids, false),
                   [&](std::vector<std::string>& row) { return rows.next(row); });
    return nullptr;
  }
  ss::TextTable table = member_table(app, club_id, ids);
  if (ext == "csv") {
    ss::write_csv(path, table);
  } else {
    ss::write_ods(path, table);
  }
  return nullptr;
}

}  // namespace talmora::member_files
