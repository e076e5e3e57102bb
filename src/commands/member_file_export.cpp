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

// The export columns, by field, in the order a reader sees them.
constexpr Field kExportFields[] = {kMemberNumber, kFirstName,  kLastName,    kEmail, kPhone,
                                   kDateOfBirth,  kGender,     kStreet,      kZip,   kCity,
                                   kJoinDate,     kExitDate,   kStatus,      kRole,  kIban,
                                   kBic,          kMandateRef, kMandateDate, kNotes, kFeeCategory};

// The export fields' columns; the fee category as the member's own one, "beitragsfrei", or
// empty (by age).
std::string export_select_list() {
  std::string out;
  for (Field f : kExportFields) {
    if (!out.empty()) out += ", ";
    out += f == kFeeCategory ? kFeeCategoryExpr : column_of(f);
  }
  return out;
}

// The members to export: the whole club by name, or the given members in the given order (the
// list as the screen shows it, filtered, searched and sorted); ids of other clubs are skipped.
class ExportRows {
 public:
  ExportRows(AppDb& app, const std::string& club_id, std::optional<std::vector<std::string>> ids)
      : st_(app.db().prepare("SELECT " + export_select_list() +
                             " FROM club_members WHERE club_id = ?1" +
                             (ids ? " AND id = ?2" : " ORDER BY last_name, first_name"))),
        club_id_(club_id),
        ids_(std::move(ids)) {
    st_.bind(1, club_id_);
  }

  // The next member's export row in German words and dates; false after the last.
  bool next(std::vector<std::string>& row) {
    if (!step()) return false;
    row.resize(std::size(kExportFields));
    for (size_t i = 0; i < row.size(); ++i) {
      const Field f = kExportFields[i];
      std::string v = st_.text(static_cast<int>(i));
      if (is_date_field(f)) {
        v = german_date(v);
      } else if (f == kGender) {
        v = gender_word(v);
      } else if (f == kStatus) {
        v = status_word(v);
      } else if (f == kRole) {
        v = role_word(v);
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
  for (Field f : kExportFields) table.header.emplace_back(kFileFields[f].caption);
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
