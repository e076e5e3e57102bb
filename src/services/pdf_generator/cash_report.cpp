/*
 * Lays out a year's cash report as a PDF. Totals are summed first, then the title, column headers
 * and one line per row are written, followed by a block with total income, total expense and
 * balance. A table::Cursor places the rows downward and keeps room at the bottom for that block.
 * report.on_row, when set, is called once after each row is written.
 */
#include "core/money.hpp"
#include "services/pdf_generator/pdf_reports.hpp"
#include "services/pdf_generator/pdf_text.hpp"
#include "services/pdf_generator/table.hpp"

namespace talmora::pdf {

Document compose_cash_report(const CashReport& report) {
  int64_t total_income = 0;
  int64_t total_expense = 0;
  for (const CashRow& row : report.rows) {
    // A row without income or expense counts as 0 in the totals.
    total_income = checked_add(total_income, row.income.value_or(0));
    total_expense = checked_add(total_expense, row.expense.value_or(0));
  }

  // Balance is in cents. For example, 12000 in and 4550 out gives 7450, printed as the balance.
  const int64_t balance = checked_sub(total_income, total_expense);

  const std::string year = std::to_string(report.year);
  Document doc("Kassenbericht " + report.club_name + " - " + year);
  Font regular = doc.add_font(BaseFont::Helvetica);
  Font bold = doc.add_font(BaseFont::HelveticaBold);

  doc.write_text("Kassenbericht " + year, 16, 20, 277, bold);
  doc.write_text(report.club_name, 9, 20, table::kSubtitleMm, regular);
  // These x positions in mm match the ones each row uses below; moving a header means moving its
  // cells too.
  static constexpr struct {
    const char* text;
    double x_mm;
  } kColumns[] = {{"Nr.", 20},        {"Datum", 32},     {"Beschreibung", 55},
                  {"Kategorie", 110}, {"Einnahme", 145}, {"Ausgabe", 170}};
  for (const auto& column : kColumns) {
    doc.write_text(column.text, 10, column.x_mm, table::kHeaderMm, bold);
  }
  doc.draw_line(table::kLeftPt, table::kRulePt, table::kRightPt, table::kRulePt);

  // A row is only started above 20 mm + 30 pt, which leaves room for the closing block.
  table::Cursor cursor(doc, table::kLeftPt + 30);
  for (const CashRow& row : report.rows) {
    double y = cursor.row_y_mm();
    doc.write_text(std::to_string(row.number), 9, 20, y, regular);
    doc.write_text(row.date, 9, 32, y, regular);
    doc.write_text(truncate_cell(row.description, 36, 32), 9, 55, y, regular);
    doc.write_text(row.category, 9, 110, y, regular);
    // An absent amount leaves its cell empty, while the totals below always print, even when 0.
    if (row.income) doc.write_text(format_amount_eur(*row.income), 9, 145, y, regular);
    if (row.expense) doc.write_text(format_amount_eur(*row.expense), 9, 170, y, regular);
    cursor.down(table::kRowStepPt);
    if (report.on_row) report.on_row();
  }

  cursor.down(5);
  doc.draw_line(table::kLeftPt, cursor.pt(), table::kRightPt, cursor.pt());
  const struct {
    const char* label;
    int64_t amount;
    double x_mm;
  } totals[] = {{"Summe Einnahmen:", total_income, 145},
                {"Summe Ausgaben:", total_expense, 170},
                {"Kassenstand:", balance, 145}};
  for (const auto& total : totals) {
    cursor.down(14);
    doc.write_text(total.label, 9, 55, cursor.mm(), bold);
    doc.write_text(format_amount_eur(total.amount), 9, total.x_mm, cursor.mm(), bold);
  }
  return doc;
}

}  // namespace talmora::pdf
