/*
 * Reads and writes delimiter-separated text. A Parser walks a string_view one record at a time,
 * parse turns the first non-blank record into the header and the rest into rows, and read_csv
 * tries ';' before ','. guard_csv_formula and unguard_csv_formula form a pair: the second removes
 * exactly the apostrophe the first adds. append_csv_record writes one record with quoting that
 * Parser reads back.
 */
#include "services/spreadsheet/csv.hpp"

namespace talmora::spreadsheet {

namespace {

// Advances pos_ through a view of the text, not a copy, so the text passed in must outlive the
// Parser.
class Parser {
 public:
  Parser(std::string_view text, char delimiter) : s_(text), d_(delimiter) {}

  bool done() const { return pos_ >= s_.size(); }

  // The next record; nullopt for a blank line.
  std::optional<CsvRow> next() {
    CsvRow row;
    // A record is blank only when a line end sits right at its start; a line of spaces becomes a
    // one-field record.
    if (at_line_end()) {
      skip_line_end();
      return std::nullopt;
    }
    std::string field;
    for (;;) {
      // A quote opens a quoted field only as its first character; anywhere else it stays ordinary
      // text.
      if (pos_ < s_.size() && s_[pos_] == '"') {
        ++pos_;
        bool closed = false;
        while (pos_ < s_.size()) {
          char c = s_[pos_++];
          if (c == '"') {
            if (pos_ < s_.size() && s_[pos_] == '"') {
              field += '"';
              ++pos_;
            } else {
              closed = true;
              break;
            }
          } else {
            field += c;
          }
        }
        // The whole rest of the text has been consumed, so done() turns true and this error record
        // is the last one.
        if (!closed) {
          return CsvRow{{}, "Anführungszeichen bis zum Dateiende nicht geschlossen"};
        }
      }
      // Unquoted text, or whatever follows a closing quote, up to the delimiter or line end.
      while (pos_ < s_.size() && s_[pos_] != d_ && !at_line_end()) field += s_[pos_++];
      row.fields.push_back(std::move(field));
      // The moved-from string is cleared so the next field starts empty.
      field.clear();
      // A trailing delimiter still yields a field: "a;" loops once more and gives "a" and "".
      if (pos_ < s_.size() && s_[pos_] == d_) {
        ++pos_;
        continue;
      }
      skip_line_end();
      return row;
    }
  }

 private:
  bool at_line_end() const { return pos_ >= s_.size() || s_[pos_] == '\n' || s_[pos_] == '\r'; }
  void skip_line_end() {
    if (pos_ < s_.size() && s_[pos_] == '\r') ++pos_;
    if (pos_ < s_.size() && s_[pos_] == '\n') ++pos_;
  }

  std::string_view s_;
  char d_;
  size_t pos_ = 0;
};

// The first record read becomes the header, even one with an error, whose message then lands in
// header_error.
CsvTable parse(std::string_view text, char delimiter) {
  CsvTable table;
  table.delimiter = delimiter;
  Parser p(text, delimiter);
  bool have_header = false;
  while (!p.done()) {
    std::optional<CsvRow> row = p.next();
    if (!row) continue;
    if (!have_header) {
      table.header = std::move(row->fields);
      table.header_error = std::move(row->error);
      have_header = true;
    } else {
      table.rows.push_back(std::move(*row));
    }
  }
  return table;
}

}  // namespace

CsvTable read_csv(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  CsvTable table = parse(text, ';');
  // Example: "Name,Ort" split on ';' is one field, so it is parsed again on ','; if that too gives
  // fewer than two fields, the comma result stands.
  if (table.header.size() < 2) table = parse(text, ',');
  return table;
}

std::string guard_csv_formula(std::string_view field) {
  if (field.empty()) return std::string(field);
  char first = field.front();
  bool risky = first == '=' || first == '@' || first == '\t' || first == '\r';
  if (first == '+' || first == '-') {
    // The sign keeps the field plain only if every later character is in the set: "+49 (561) 1"
    // stays, "-A1" and "+SUM(1)" get the apostrophe.
    risky = field.find_first_not_of("0123456789 ()/.,-", 1) != std::string_view::npos;
  }
  // A text that already looks guarded ("'=x") gets one more apostrophe, so that the import,
  // which removes one, gives it back as it was.
  if (first == '\'') risky = guard_csv_formula(field.substr(1)) == field;
  return risky ? "'" + std::string(field) : std::string(field);
}

void unguard_csv_formula(std::string& field) {
  // The apostrophe goes only if guarding the rest rebuilds the field: "''=x" becomes "'=x", "'=x"
  // becomes "=x", but "'abc" stays, since "abc" needs no guard.
  if (field.size() >= 2 && field.front() == '\'' &&
      guard_csv_formula(std::string_view(field).substr(1)) == field) {
    field.erase(0, 1);
  }
}

void append_csv_record(std::string& out, const std::vector<std::string>& fields, char delimiter) {
  bool first = true;
  for (const std::string& f : fields) {
    if (!first) out += delimiter;
    first = false;
    // Quotes only when needed; inside quotes each quote is doubled, so a"b becomes "a""b".
    if (f.find_first_of(std::string{delimiter, '"', '\n', '\r'}) == std::string::npos) {
      out += f;
      continue;
    }
    out += '"';
    for (char c : f) {
      if (c == '"') out += '"';
      out += c;
    }
    out += '"';
  }
  // An empty fields vector gives a lone newline, which read_csv skips as a blank line.
  out += '\n';
}

}  // namespace talmora::spreadsheet
