/*
 * Lays out the member list as a PDF. It writes a title and a subtitle, then column headings over a
 * rule. Each member then gets one row, placed at the y position that table::Cursor gives and
 * stepped down after each row. A bold member total closes the list.
 */
#include "services/pdf_generator/pdf_reports.hpp"
#include "services/pdf_generator/pdf_text.hpp"
#include "services/pdf_generator/table.hpp"

namespace talmora::pdf {

Document compose_member_list(const MemberList& list) {
  Document doc("Mitgliederliste - " + list.club_name);
  Font regular = doc.add_font(BaseFont::Helvetica);
  Font bold = doc.add_font(BaseFont::HelveticaBold);

  doc.write_text("Mitgliederliste", 16, 20, 277, bold);
  doc.write_text(list.club_name + " | Stand: " + list.stand_date, 9, 20, table::kSubtitleMm,
                 regular);
  // Column left edges in millimetres; the row cells below use the same x values, so change both
  // together.
  static constexpr struct {
    const char* text;
    double x_mm;
  } kColumns[] = {{"Nr.", 20},      {"Name", 35},    {"E-Mail", 80},
                  {"Telefon", 120}, {"Status", 155}, {"Eintritt", 175}};
  for (const auto& column : kColumns) {
    doc.write_text(column.text, 10, column.x_mm, table::kHeaderMm, bold);
  }
  doc.draw_line(table::kLeftPt, table::kRulePt, table::kRightPt, table::kRulePt);

  table::Cursor cursor(doc, table::kLeftPt + 20);
  for (const MemberRow& row : list.rows) {
    double y = cursor.row_y_mm();
    doc.write_text(row.number, 9, 20, y, regular);
    // Names of 29 bytes or more keep their first 25 bytes plus "...". The cut moves back so a
    // UTF-8 character is never split.
    doc.write_text(truncate_cell(row.name, 29, 25), 9, 35, y, regular);
    doc.write_text(truncate_cell(row.email, 26, 22), 9, 80, y, regular);
    doc.write_text(row.phone, 9, 120, y, regular);
    doc.write_text(row.status, 9, 155, y, regular);
    doc.write_text(row.join_date, 9, 175, y, regular);
    cursor.down(table::kRowStepPt);
    // Runs once per laid-out row, and only when a callback is set.
    if (list.on_row) list.on_row();
  }

  cursor.down(10);
  doc.write_text("Gesamt: " + std::to_string(list.rows.size()) + " Mitglieder", 9, 20, cursor.mm(),
                 bold);
  return doc;
}

}  // namespace talmora::pdf
