// The donation receipt ("Zuwendungsbestätigung") and the collective receipt for a year
// ("Sammelbestätigung"), after the official pattern for clubs.
//
// Layout (millimetres from the lower-left corner): text runs from x 25 to x 185; values beside a
// label start at x 85. Every text that can be long (names, addresses, the amount in words, the
// purposes, the office) is wrapped to that width, and everything below moves down by the lines
// it took; with short texts the positions are those of the one-line layout (club name at 245,
// amount at 202, statements from 180). Below 20 mm the text continues on a further page. A
// collective receipt lists its payments on a page of their own ("Anlage").
#include <algorithm>

#include "services/pdf_generator/layout.hpp"
#include "services/pdf_generator/pdf_reports.hpp"
#include "services/pdf_generator/pdf_text.hpp"

namespace talmora::pdf {

namespace {

// Soft hyphens after the "hundert" and "tausend" inside a number word, where a line may break.
std::string hyphenated(uint64_t n) {
  std::string words = number_to_german_words(n);
  std::string out;
  for (std::size_t i = 0; i < words.size();) {
    bool marked = false;
    for (std::string_view part : {std::string_view("hundert"), std::string_view("tausend")}) {
      if (words.compare(i, part.size(), part) == 0) {
        out += part;
        i += part.size();
        if (i < words.size()) out += kSoftHyphen;
        marked = true;
        break;
      }
    }
    if (!marked) out += words[i++];
  }
  return out;
}

std::string euro_words(uint64_t euros) {
  constexpr uint64_t kMillion = 1000000;
  if (euros < kMillion || euros >= 1000 * kMillion) return hyphenated(euros);
  uint64_t millions = euros / kMillion;
  std::string out = millions == 1 ? "eine Million" : hyphenated(millions) + " Millionen";
  if (euros % kMillion != 0) out += " " + hyphenated(euros % kMillion);
  return out;
}

}  // namespace

std::string amount_in_words(int64_t cents) {
  bool negative = cents < 0;
  uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(cents) : static_cast<uint64_t>(cents);
  std::string out = negative ? "minus " : "";
  out += euro_words(magnitude / 100) + " Euro";
  if (magnitude % 100 != 0) out += " und " + number_to_german_words(magnitude % 100) + " Cent";
  return out;
}

namespace {

constexpr double kLeft = 25;
constexpr double kValueX = 85;
constexpr double kTop = 277;
constexpr double kBottom = 20;

// Writes wrapped text from the top of the page down and starts a new page when it reaches the
// bottom margin.
class Flow {
 public:
  Flow(Document& doc, Font regular, Font bold) : doc_(doc), regular_(regular), bold_(bold) {}

  double y = 0;  // baseline of the next line

  // Writes `text` from x to the right edge, one line every `step` mm starting at the current y;
  // afterwards y is the baseline of the last line written.
  void write(std::string_view text, double size, bool is_bold, double x, double step) {
    Font font = is_bold ? bold_ : regular_;
    double width_pt = (kReceiptRightMm - x) * kPtPerMm;
    auto measure = [&](std::string_view s) { return doc_.text_width_pt(s, size, font); };
    bool first = true;
    for (const std::string& line : wrap_text(text, width_pt, measure)) {
      if (!first) y -= step;
      first = false;
      if (y < kBottom) new_page();
      doc_.write_text(line, size, x, y, font);
    }
  }
  // Moves down by `gap` mm, to a new page when the bottom margin is passed.
  void down(double gap) {
    y -= gap;
    if (y < kBottom) new_page();
  }
  void new_page() {
    doc_.add_page("Seite " + std::to_string(doc_.page_count() + 1));
    y = kTop;
  }
  void right_aligned(std::string_view text, double size, bool is_bold, double right_x) {
    Font font = is_bold ? bold_ : regular_;
    doc_.write_text(text, size, right_x - doc_.text_width_pt(text, size, font) / kPtPerMm, y, font);
  }

 private:
  Document& doc_;
  Font regular_;
  Font bold_;
};

std::string place_line(const Address& a) {
  return a.zip + " " + a.city;
}

std::string tax_paragraph(const TaxExemption& t) {
  if (t.assessment_60a) {
    return "Die Einhaltung der satzungsmäßigen Voraussetzungen nach den §§ 51, 59, 60 und 61 AO "
           "wurde vom Finanzamt " +
           t.office + ", StNr. " + t.tax_number + ", mit Bescheid vom " + t.notice_date +
           " nach § 60a AO gesondert festgestellt. Wir fördern nach unserer Satzung "
           "gemeinnützige Zwecke: " +
           t.purposes + ".";
  }
  return "Wir sind wegen Förderung gemeinnütziger Zwecke (" + t.purposes +
         ") nach dem letzten uns zugegangenen Freistellungsbescheid des Finanzamtes " + t.office +
         ", StNr. " + t.tax_number + ", vom " + t.notice_date +
         " von der Körperschaftsteuer befreit.";
}

// The two statement lines on the kind of the confirmed amount.
std::vector<std::string> statements(const DonationReceipt& r) {
  switch (r.kind) {
    case ReceiptKind::MembershipFee:
      return {std::string("Es handelt sich um den Verzicht auf Erstattung von Aufwendungen: ") +
                  (r.waives_expenses ? "Ja" : "Nein"),
              "Es handelt sich um einen Mitgliedsbeitrag."};
    case ReceiptKind::Donation:
      return {r.waives_expenses
                  ? "Es handelt sich um den Verzicht auf Erstattung von Aufwendungen."
                  : "Es handelt sich nicht um den Verzicht auf Erstattung von Aufwendungen.",
              "Es handelt sich um eine Geldzuwendung."};
    case ReceiptKind::Collective: {
      bool fees = false;
      bool donations = false;
      for (const ReceiptItem& item : r.items) (item.membership_fee ? fees : donations) = true;
      return {
          "Ob es sich um den Verzicht auf Erstattung von Aufwendungen handelt, ist der Anlage "
          "zur Sammelbestätigung zu entnehmen.",
          fees && donations ? "Es handelt sich um Geldzuwendungen und Mitgliedsbeiträge."
          : fees            ? "Es handelt sich um Mitgliedsbeiträge."
                            : "Es handelt sich um Geldzuwendungen."};
    }
  }
  return {};
}

std::vector<std::string> legal_paragraphs(const DonationReceipt& r) {
  std::vector<std::string> out = {
      tax_paragraph(r.tax),
      "Es wird bestätigt, dass die Zuwendung nur zur Förderung der satzungsmäßigen Zwecke des "
      "Vereins verwendet wird."};
  // Only where fees cannot be confirmed is the amount certified not to be one.
  if (!r.tax.fees_confirmable) {
    out.push_back(
        "Es wird bestätigt, dass es sich bei den Zuwendungen nicht um Mitgliedsbeiträge, "
        "sonstige Mitgliedsumlagen oder Aufnahmegebühren handelt, die einem "
        "Sonderausgabenabzug nach § 10b Abs. 1 des Einkommensteuergesetzes nicht zugänglich "
        "sind.");
  }
  if (r.kind == ReceiptKind::Collective) {
    out.push_back(
        "Es wird bestätigt, dass über die in der Gesamtsumme enthaltenen Zuwendungen keine "
        "weiteren Bestätigungen, weder formelle Zuwendungsbestätigungen noch Beitragsquittungen "
        "oder Ähnliches, ausgestellt wurden und werden.");
  }
  return out;
}

constexpr const char* kLiabilityNote =
    "Hinweis: Wer vorsätzlich oder grob fahrlässig eine unrichtige Zuwendungsbestätigung "
    "erstellt oder veranlasst, dass Zuwendungen nicht zu den in der Zuwendungsbestätigung "
    "angegebenen steuerbegünstigten Zwecken verwendet werden, haftet für die entgangene Steuer "
    "(§ 10b Abs. 4 EStG, § 9 Abs. 3 KStG, § 9 Nr. 5 GewStG). Diese Bestätigung wird nicht als "
    "Nachweis für die steuerliche Berücksichtigung der Zuwendung anerkannt, wenn das Datum des "
    "Freistellungsbescheides länger als 5 Jahre bzw. das Datum der Feststellung der Einhaltung "
    "der satzungsmäßigen Voraussetzungen nach § 60a Abs. 1 AO länger als 3 Jahre seit Ausstellung "
    "des Bescheides zurückliegt (§ 63 Abs. 5 AO).";

void write_items_page(Flow& f, const DonationReceipt& r) {
  const std::string period =
      "01.01." + std::to_string(r.period_year) + " - 31.12." + std::to_string(r.period_year);
  f.new_page();
  f.write("Anlage zur Sammelbestätigung Nr. " + r.number, 12, true, kLeft, 6);
  f.down(8);
  f.write("Zuwendender: " + r.donor_name, 10, false, kLeft, 5);
  f.down(5);
  f.write("Zeitraum: " + period, 10, false, kLeft, 5);
  auto headers = [&] {
    f.down(10);
    f.write("Datum der Zuwendung", 9, true, kLeft, 4);
    f.write("Art der Zuwendung", 9, true, 65, 4);
    f.write("Verzicht auf Erstattung", 9, true, 115, 4);
    f.right_aligned("Betrag", 9, true, kReceiptRightMm);
    f.down(2);
  };
  headers();
  for (const ReceiptItem& item : r.items) {
    f.down(5);
    if (f.y > kTop - 1) {  // continued on a new page
      headers();
      f.down(5);
    }
    f.write(item.date, 9, false, kLeft, 4);
    f.write(item.membership_fee ? "Mitgliedsbeitrag" : "Geldzuwendung", 9, false, 65, 4);
    f.write(item.waives_expenses ? "ja" : "nein", 9, false, 115, 4);
    f.right_aligned(format_amount_eur(item.amount_cents), 9, false, kReceiptRightMm);
  }
  f.down(8);
  f.write("Gesamtsumme", 9, true, kLeft, 4);
  f.right_aligned(format_amount_eur(r.amount_cents), 9, true, kReceiptRightMm);
}

}  // namespace

Document compose_donation_receipt(const DonationReceipt& r) {
  const bool collective = r.kind == ReceiptKind::Collective;
  Document doc("Zuwendungsbestätigung " + r.number);
  Font regular = doc.add_font(BaseFont::Helvetica);
  Font bold = doc.add_font(BaseFont::HelveticaBold);
  Flow f(doc, regular, bold);

  f.y = 270;
  f.write(collective ? "Sammelbestätigung über Geldzuwendungen/Mitgliedsbeiträge"
                     : "Bestätigung über Geldzuwendungen/Mitgliedsbeitrag",
          14, true, kLeft, 6);
  f.down(6);
  f.write("im Sinne des § 10b des Einkommensteuergesetzes", 10, false, kLeft, 4);
  f.down(4);
  f.write("an eine der in § 5 Abs. 1 Nr. 9 des KStG bezeichneten Körperschaften", 10, false, kLeft,
          4);

  f.down(10);
  f.write("Aussteller (Verein):", 9, true, kLeft, 4);
  f.down(5);
  f.write(r.club_name, 10, false, kLeft, 5);
  f.down(5);
  f.write(r.club.street, 9, false, kLeft, 4);
  f.down(4);
  f.write(place_line(r.club), 9, false, kLeft, 4);

  f.down(10);
  f.write("Name und Anschrift des Zuwendenden:", 9, true, kLeft, 4);
  f.down(5);
  f.write(r.donor_name, 10, false, kLeft, 5);
  f.down(5);
  f.write(r.donor.street, 9, false, kLeft, 4);
  f.down(4);
  f.write(place_line(r.donor), 9, false, kLeft, 4);

  // The values stand in one column beside their labels, at 85 mm or right of the widest label.
  const std::string amount_label = collective ? "Gesamtbetrag der Zuwendung - in Ziffern:"
                                              : "Betrag der Zuwendung - in Ziffern:";
  const std::string date_label =
      collective ? "Zeitraum der Sammelbestätigung:" : "Tag der Zuwendung:";
  double value_x = kValueX;
  for (const std::string& label : {amount_label, std::string("- in Buchstaben:"), date_label}) {
    value_x = std::max(value_x, kLeft + doc.text_width_pt(label, 9, bold) / kPtPerMm + 3);
  }
  f.down(10);
  f.write(amount_label, 9, true, kLeft, 4);
  f.write(format_amount_eur(r.amount_cents), 11, false, value_x, 5);
  f.down(6);
  f.write("- in Buchstaben:", 9, true, kLeft, 4);
  f.write(amount_in_words(r.amount_cents), 10, false, value_x, 5);
  f.down(6);
  f.write(date_label, 9, true, kLeft, 4);
  f.write(collective ? "01.01." + std::to_string(r.period_year) + " - 31.12." +
                           std::to_string(r.period_year)
                     : r.donation_date,
          10, false, value_x, 5);

  f.down(10);
  bool first = true;
  for (const std::string& line : statements(r)) {
    if (!first) f.down(5);
    first = false;
    f.write(line, 9, false, kLeft, 5);
  }
  // A blank line of 3 mm between paragraphs on top of the 4 mm line step.
  double gap = 10;
  for (const std::string& paragraph : legal_paragraphs(r)) {
    f.down(gap);
    gap = 7;
    f.write(paragraph, 8, false, kLeft, 4);
  }

  // The signature block stays together on one page.
  if (f.y - 15 - 18 < kBottom) f.new_page();
  f.down(15);
  doc.draw_line(kLeft * kPtPerMm, f.y * kPtPerMm, 95 * kPtPerMm, f.y * kPtPerMm);
  const double rule = f.y;
  f.y = rule - 4;
  // Without a place the date stands alone rather than after a stray comma.
  const std::string place = place_line(r.club) == " " ? "" : place_line(r.club);
  f.write((place.empty() ? "" : place + ", den ") + r.issue_date, 8, false, kLeft, 4);
  f.down(4);
  f.write("Ort, Datum, Unterschrift", 7, false, kLeft, 3.5);
  f.down(10);
  f.write("Bestätigungsnummer: " + r.number, 7, false, kLeft, 3.5);
  f.down(6);
  f.write(kLiabilityNote, 6, false, kLeft, 3);

  if (collective) write_items_page(f, r);
  return doc;
}

}  // namespace talmora::pdf
