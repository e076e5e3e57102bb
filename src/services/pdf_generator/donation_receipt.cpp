#include "services/pdf_generator/reports.hpp"
#include "services/pdf_generator/text.hpp"

namespace talmora::pdf {

std::string amount_in_words(int64_t cents) {
  bool negative = cents < 0;
  uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(cents) : static_cast<uint64_t>(cents);
  std::string out = negative ? "minus " : "";
  out += number_to_german_words(magnitude / 100) + " Euro";
  if (magnitude % 100 != 0) out += " und " + number_to_german_words(magnitude % 100) + " Cent";
  return out;
}

namespace {

constexpr const char* kDonationStatement[] = {
    "Es handelt sich nicht um den Verzicht auf Erstattung von Aufwendungen.",
    "Es handelt sich um eine Geldzuwendung."};
constexpr const char* kMembershipFeeStatement[] = {
    "Es handelt sich um den Verzicht auf Erstattung von Aufwendungen: Nein",
    "Es handelt sich um einen Mitgliedsbeitrag."};

// An empty entry is a blank line.
constexpr const char* kLegalParagraph[] = {
    "Wir sind wegen Förderung gemeinnütziger Zwecke nach dem letzten uns",
    "zugegangenen Freistellungsbescheid des Finanzamtes von der",
    "Körperschaftsteuer befreit.",
    "",
    "Es wird bestätigt, dass die Zuwendung nur zur Förderung der",
    "satzungsmäßigen Zwecke des Vereins verwendet wird.",
    "",
    "Es wird bestätigt, dass es sich bei den Zuwendungen nicht um",
    "Mitgliedsbeiträge, sonstige Mitgliedsumlagen oder Aufnahmegebühren",
    "handelt, die einem Sonderausgabenabzug nach § 10b Abs. 1 des",
    "Einkommensteuergesetzes nicht zugänglich sind."};

}  // namespace

Document compose_donation_receipt(const DonationReceipt& r) {
  const std::string club_place = r.club.zip + " " + r.club.city;
  const std::string donor_place = r.donor.zip + " " + r.donor.city;

  Document doc("Zuwendungsbestätigung " + r.confirmation_number);
  Font regular = doc.add_font(BaseFont::Helvetica);
  Font bold = doc.add_font(BaseFont::HelveticaBold);

  const struct {
    std::string text;
    bool bold;
    double size;
    double x;
    double y;
  } lines[] = {
      {"Bestätigung über Geldzuwendungen/Mitgliedsbeitrag", true, 14, 25, 270},
      {"im Sinne des § 10b des Einkommensteuergesetzes", false, 10, 25, 264},
      {"an eine der in § 5 Abs. 1 Nr. 9 des KStG bezeichneten Körperschaften", false, 10, 25, 260},
      {"Aussteller (Verein):", true, 9, 25, 250},
      {r.club_name, false, 10, 25, 245},
      {r.club.street, false, 9, 25, 240},
      {club_place, false, 9, 25, 236},
      {"Name und Anschrift des Zuwendenden:", true, 9, 25, 226},
      {r.donor_name, false, 10, 25, 221},
      {r.donor.street, false, 9, 25, 216},
      {donor_place, false, 9, 25, 212},
      {"Betrag der Zuwendung - in Ziffern:", true, 9, 25, 202},
      {format_amount_eur(r.amount_cents), false, 11, 85, 202},
      {"- in Buchstaben:", true, 9, 25, 196},
      {amount_in_words(r.amount_cents), false, 10, 85, 196},
      {"Tag der Zuwendung:", true, 9, 25, 190},
      {r.donation_date, false, 10, 85, 190},
  };
  for (const auto& line : lines) {
    doc.write_text(line.text, line.size, line.x, line.y, line.bold ? bold : regular);
  }

  double p = 180;
  for (const char* line : r.membership_fee ? kMembershipFeeStatement : kDonationStatement) {
    doc.write_text(line, 9, 25, p, regular);
    p -= 5;
  }
  p -= 5;
  for (std::string_view line : kLegalParagraph) {
    if (line.empty()) {
      p -= 3;
      continue;
    }
    doc.write_text(line, 8, 25, p, regular);
    p -= 4;
  }

  p -= 15;
  doc.draw_line(25 * kPtPerMm, p * kPtPerMm, 95 * kPtPerMm, p * kPtPerMm);
  doc.write_text(club_place + ", den " + r.issue_date, 8, 25, p - 4, regular);
  doc.write_text("Ort, Datum, Unterschrift", 7, 25, p - 8, regular);
  doc.write_text("Bestätigungsnummer: " + r.confirmation_number, 7, 25, p - 18, regular);
  return doc;
}

}  // namespace talmora::pdf
