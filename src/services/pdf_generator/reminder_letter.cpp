// Reminder letters ("Zahlungserinnerung"): one page per member with the club's letterhead, the
// member's address, the open items and their sum. Items beyond one page continue on a following
// page of the same member.
#include "services/pdf_generator/pdf_reports.hpp"
#include "services/pdf_generator/pdf_text.hpp"
#include "services/pdf_generator/table.hpp"

namespace talmora::pdf {

// The first letter writes on the page the document already has, and each later letter adds a page
// first. The club's postcode and town are joined once and reused in the letterhead and the date
// line of every letter.
Document compose_reminder_letters(const ReminderLetters& letters) {
  Document doc("Zahlungserinnerungen - " + letters.club_name);
  Font regular = doc.add_font(BaseFont::Helvetica);
  Font bold = doc.add_font(BaseFont::HelveticaBold);
  const std::string club_place = letters.club.zip + " " + letters.club.city;

  bool first = true;
  for (const ReminderLetter& letter : letters.letters) {
    // The optional callback runs once per letter, before that letter's page is started, so a
    // caller can count progress.
    if (letters.on_letter) letters.on_letter();
    // The page label is the next page number: with three pages written so far, the new page is
    // "Seite 4".
    if (!first) doc.add_page("Seite " + std::to_string(doc.page_count() + 1));
    first = false;
    // Letterhead as in the other reports: the title line at 277 mm, the club below.
    doc.write_text(letters.club_name, 16, 20, 277, bold);
    doc.write_text(letters.club.street + " | " + club_place, 9, 20, table::kSubtitleMm, regular);
    doc.draw_line(table::kLeftPt, table::kRulePt, table::kRightPt, table::kRulePt);

    doc.write_text(letter.member_name, 10, 20, 245, regular);
    doc.write_text(letter.member.street, 10, 20, 240, regular);
    doc.write_text(letter.member.zip + " " + letter.member.city, 10, 20, 235, regular);
    doc.write_text(club_place + ", " + letters.date, 10, 140, 215, regular);

    doc.write_text("Zahlungserinnerung", 14, 20, 200, bold);
    std::string salutation = "Guten Tag " + letter.member_name + ",";
    doc.write_text(salutation, 10, 20, 190, regular);
    doc.write_text(
        "nach unseren Unterlagen sind die folgenden Beiträge noch offen. Bitte "
        "überweisen Sie den",
        10, 20, 183, regular);
    doc.write_text(
        "offenen Betrag in den nächsten Tagen. Sollte sich Ihre Zahlung mit diesem "
        "Schreiben gekreuzt",
        10, 20, 178, regular);
    doc.write_text("haben, betrachten Sie es bitte als gegenstandslos.", 10, 20, 173, regular);

    // The x positions in millimetres match the ones the item rows use below: 20, 80, 130 and 165.
    static constexpr struct {
      const char* text;
      double x_mm;
    } kColumns[] = {{"Kategorie", 20}, {"Zeitraum", 80}, {"Fällig", 130}, {"Offen", 165}};
    for (const auto& column : kColumns) doc.write_text(column.text, 10, column.x_mm, 160, bold);
    double y = 153;
    int64_t sum = 0;
    // Rows are 6 apart, starting at 153. Item k would sit at 153 - 6k, so k = 21 gives 27, which
    // is below 30. The first 21 items therefore fit on the first page, and the 22nd opens a new
    // page at 270 with no letterhead or column headings.
    for (const ReminderItem& item : letter.items) {
      if (y < 30) {
        doc.add_page("Seite " + std::to_string(doc.page_count() + 1));
        y = 270;
      }
      // A category of 34 bytes or more is cut to 30 bytes plus "...".
      doc.write_text(truncate_cell(item.category, 34, 30), 9, 20, y, regular);
      doc.write_text(item.period, 9, 80, y, regular);
      doc.write_text(item.due_date, 9, 130, y, regular);
      doc.write_text(format_amount_eur(item.open_cents), 9, 165, y, regular);
      sum += item.open_cents;
      y -= 6;
    }
    // The sum, greeting and club name are placed relative to y after the last row, so they move
    // with the item count. With no items, y stays 153 and the sum goes at 149.
    doc.write_text("Summe: " + format_amount_eur(sum), 10, 130, y - 4, bold);
    doc.write_text("Mit freundlichen Grüßen", 10, 20, y - 20, regular);
    doc.write_text(letters.club_name, 10, 20, y - 26, regular);
  }
  return doc;
}

}  // namespace talmora::pdf
