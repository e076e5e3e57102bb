// Writes the pain.008.001.02 document; the layout is described in the header.
#include "services/sepa/pain008.hpp"

#include <algorithm>
#include <cstdio>

#include "core/iban.hpp"
#include "core/utf8.hpp"

namespace talmora::sepa {

namespace {

// These are ASCII-only tests that don't depend on the locale. The hand-written schema checks below
// use them.
bool is_upper(char c) {
  return c >= 'A' && c <= 'Z';
}
bool is_digit(char c) {
  return c >= '0' && c <= '9';
}
bool is_alnum(char c) {
  return is_upper(c) || is_digit(c) || (c >= 'a' && c <= 'z');
}

// Appends `text` escaped for XML content (see xml_escape). Plain ASCII, the common case, is
// copied as it is; other bytes are decoded so that ill-formed ones become U+FFFD.
void append_escaped(std::string& out, std::string_view text) {
  size_t pos = 0;
  while (pos < text.size()) {
    unsigned char c = static_cast<unsigned char>(text[pos]);
    // Non-ASCII bytes are decoded as a whole UTF-8 sequence. next_utf8_char moves pos past it, and
    // start keeps the first byte so the original bytes can be copied unchanged.
    if (c >= 0x80) {
      size_t start = pos;
      char32_t cp = next_utf8_char(text, pos);
      // U+FFFE and U+FFFF are no XML characters.
      if (cp == 0xFFFE || cp == 0xFFFF) continue;
      // Ill-formed input comes back as kReplacementChar and is written as the standard U+FFFD
      // encoding, not as the raw bytes.
      if (cp == kReplacementChar) {
        out += kReplacementUtf8;
      } else {
        out.append(text.data() + start, pos - start);
      }
      continue;
    }
    // pos advances before the switch, so a control character dropped by the break in the default
    // case is still consumed.
    ++pos;
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      default:
        // XML 1.0 cannot carry control characters other than tab, line feed and carriage return.
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') break;
        out += static_cast<char>(c);
    }
  }
}

// The euro and cent parts come from integer division and remainder, and %02lld pads the cents:
// 12000 gives "120.00", and 5 gives "0.05".
void append_amount(std::string& out, int64_t cents) {
  char buf[32];
  int n = std::snprintf(buf, sizeof buf, "%lld.%02lld", static_cast<long long>(cents / 100),
                        static_cast<long long>(cents % 100));
  out.append(buf, static_cast<size_t>(n));
}

}  // namespace

std::string xml_escape(std::string_view text) {
  std::string out;
  // Reserving the input length covers the common case of no escapes; an escape grows the string as
  // needed.
  out.reserve(text.size());
  append_escaped(out, text);
  return out;
}

std::string amount_text(int64_t cents) {
  std::string out;
  append_amount(out, cents);
  return out;
}

std::string normalize_account(std::string_view text) {
  return normalize_iban(text);
}

// The rules below are the schema's patterns, checked by hand: std::regex took most of the time
// of a large file.

// [A-Z]{2}[0-9]{2}[a-zA-Z0-9]{1,30}
bool valid_iban(std::string_view iban) {
  // Two letters, two digits and 1 to 30 alphanumerics allow 5 to 34 characters.
  if (iban.size() < 5 || iban.size() > 34) return false;
  if (!is_upper(iban[0]) || !is_upper(iban[1]) || !is_digit(iban[2]) || !is_digit(iban[3])) {
    return false;
  }
  // Lower-case letters pass, as the pattern allows; normalize_account has already upper-cased
  // typed input.
  return std::all_of(iban.begin() + 4, iban.end(), is_alnum);
}

// [A-Z]{6}[A-Z2-9][A-NP-Z0-9]([A-Z0-9]{3})?
bool valid_bic(std::string_view bic) {
  // A BIC has 8 characters, or 11 with a branch code.
  if (bic.size() != 8 && bic.size() != 11) return false;
  if (!std::all_of(bic.begin(), bic.begin() + 6, is_upper)) return false;
  // The seventh character is a letter or a digit from 2 to 9; 0 and 1 are rejected.
  if (!is_upper(bic[6]) && !(bic[6] >= '2' && bic[6] <= '9')) return false;
  // The eighth character is any digit or any letter except 'O'.
  if (!(is_upper(bic[7]) && bic[7] != 'O') && !is_digit(bic[7])) return false;
  // For an 8-character BIC this range is empty, and all_of returns true.
  return std::all_of(bic.begin() + 8, bic.end(), [](char c) { return is_upper(c) || is_digit(c); });
}

bool valid_iso_date(std::string_view text) {
  // ([0-9]{4})-([0-9]{2})-([0-9]{2})
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  int fields[3] = {0, 0, 0};
  int field = 0;
  // Digits accumulate into year, month and day, and the field index moves at each dash. For
  // example, "2024-02-29" gives 2024, 2 and 29.
  for (size_t i = 0; i < text.size(); ++i) {
    if (i == 4 || i == 7) {
      ++field;
      continue;
    }
    if (!is_digit(text[i])) return false;
    fields[field] = fields[field] * 10 + (text[i] - '0');
  }
  int y = fields[0], mo = fields[1], d = fields[2];
  // Year 0000 and month or day 00 are rejected here, before the month table is indexed with mo -
  // 1.
  if (y < 1 || mo < 1 || mo > 12 || d < 1) return false;
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // This is the Gregorian leap rule: 2024 and 2000 are leap years and 1900 is not, so "1900-02-29"
  // fails.
  bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return d <= kDays[mo - 1] + (mo == 2 && leap ? 1 : 0);
}

std::string cut_chars(std::string_view text, size_t max_chars) {
  std::string out;
  size_t count = 0;
  size_t pos = 0;
  // Each decoded sequence counts as one character, including an ill-formed one written as U+FFFD.
  // The byte length of the output can therefore differ from the bytes it replaces.
  while (pos < text.size() && count < max_chars) {
    size_t start = pos;
    if (next_utf8_char(text, pos) == kReplacementChar) {
      out += kReplacementUtf8;
    } else {
      out.append(text.data() + start, pos - start);
    }
    ++count;
  }
  return out;
}

size_t char_count(std::string_view text) {
  size_t n = 0;
  // n rises once for each call to next_utf8_char, which moves pos past one character or one
  // ill-formed sequence.
  for (size_t pos = 0; pos < text.size(); ++n) next_utf8_char(text, pos);
  return n;
}

namespace {

// Appends `open`, the escaped `text` and `close`.
void append_element(std::string& doc, std::string_view open, std::string_view text,
                    std::string_view close) {
  doc += open;
  append_escaped(doc, text);
  doc += close;
}

// The name, remittance and identifiers are escaped. The mandate date, IBAN and BIC are copied as
// given.
void append_transaction(std::string& doc, const Transaction& t) {
  doc += "      <DrctDbtTxInf>\n        <PmtId>\n";
  append_element(doc, "          <EndToEndId>", t.end_to_end_id, "</EndToEndId>\n");
  doc += "        </PmtId>\n        <InstdAmt Ccy=\"EUR\">";
  append_amount(doc, t.amount);
  doc += "</InstdAmt>\n        <DrctDbtTx>\n          <MndtRltdInf>\n";
  append_element(doc, "            <MndtId>", t.mandate_id, "</MndtId>\n");
  doc += "            <DtOfSgntr>";
  doc += t.mandate_date;
  doc +=
      "</DtOfSgntr>\n"
      "          </MndtRltdInf>\n"
      "        </DrctDbtTx>\n"
      "        <DbtrAgt>\n"
      "          <FinInstnId>\n";
  // An empty debtor BIC is written as Othr/Id NOTPROVIDED instead of a BIC element.
  if (!t.debtor_bic.empty()) {
    doc += "            <BIC>";
    doc += t.debtor_bic;
    doc += "</BIC>\n";
  } else {
    doc +=
        "            <Othr>\n"
        "              <Id>NOTPROVIDED</Id>\n"
        "            </Othr>\n";
  }
  doc +=
      "          </FinInstnId>\n"
      "        </DbtrAgt>\n"
      "        <Dbtr>\n";
  append_element(doc, "          <Nm>", t.debtor_name, "</Nm>\n");
  doc +=
      "        </Dbtr>\n"
      "        <DbtrAcct>\n"
      "          <Id>\n"
      "            <IBAN>";
  doc += t.debtor_iban;
  doc +=
      "</IBAN>\n"
      "          </Id>\n"
      "        </DbtrAcct>\n"
      "        <RmtInf>\n";
  append_element(doc, "          <Ustrd>", t.remittance, "</Ustrd>\n");
  doc +=
      "        </RmtInf>\n"
      "      </DrctDbtTxInf>\n";
}

}  // namespace

// NbOfTxs comes from the transaction vector, and CtrlSum is written as given without recomputing
// it. Both appear in the group header and again in the single PmtInf, so the caller's control_sum
// must equal the sum of the amounts.
std::string pain008_document(const DirectDebit& debit) {
  const std::string& message_id = debit.message_id;
  const std::string& created = debit.created;
  const std::string& collection_date = debit.collection_date;
  const std::string& creditor_iban = debit.creditor_iban;
  const std::string& creditor_bic = debit.creditor_bic;
  const std::string& creditor_id = debit.creditor_id;
  std::string count = std::to_string(debit.transactions.size());
  std::string sum = amount_text(debit.control_sum);
  // The creditor name is escaped once and used for both InitgPty and Cdtr.
  std::string name = xml_escape(debit.creditor_name);

  std::string doc;
  // This reserves an estimate of 2048 bytes plus 900 per transaction to limit reallocation; longer
  // output still grows normally.
  doc.reserve(2048 + debit.transactions.size() * 900);
  doc += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  doc +=
      "<Document xmlns=\"urn:iso:std:iso:20022:tech:xsd:pain.008.001.02\" "
      "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n";
  doc += "  <CstmrDrctDbtInitn>\n";
  doc += "    <GrpHdr>\n";
  doc += "      <MsgId>" + xml_escape(message_id) + "</MsgId>\n";
  doc += "      <CreDtTm>" + created + "</CreDtTm>\n";
  doc += "      <NbOfTxs>" + count + "</NbOfTxs>\n";
  doc += "      <CtrlSum>" + sum + "</CtrlSum>\n";
  doc += "      <InitgPty>\n";
  doc += "        <Nm>" + name + "</Nm>\n";
  doc += "      </InitgPty>\n";
  doc += "    </GrpHdr>\n";
  doc += "    <PmtInf>\n";
  // The payment block identifier is the escaped message id followed by "-1", for the one PmtInf
  // block.
  doc += "      <PmtInfId>" + xml_escape(message_id) + "-1</PmtInfId>\n";
  doc += "      <PmtMtd>DD</PmtMtd>\n";
  doc += "      <NbOfTxs>" + count + "</NbOfTxs>\n";
  doc += "      <CtrlSum>" + sum + "</CtrlSum>\n";
  doc += "      <PmtTpInf>\n";
  doc += "        <SvcLvl>\n";
  doc += "          <Cd>SEPA</Cd>\n";
  doc += "        </SvcLvl>\n";
  doc += "        <LclInstrm>\n";
  doc += "          <Cd>CORE</Cd>\n";
  doc += "        </LclInstrm>\n";
  // Every transaction uses sequence type RCUR; the document has no way to mark a first or final
  // collection.
  doc += "        <SeqTp>RCUR</SeqTp>\n";
  doc += "      </PmtTpInf>\n";
  doc += "      <ReqdColltnDt>" + collection_date + "</ReqdColltnDt>\n";
  doc += "      <Cdtr>\n";
  doc += "        <Nm>" + name + "</Nm>\n";
  doc += "      </Cdtr>\n";
  doc += "      <CdtrAcct>\n";
  doc += "        <Id>\n";
  doc += "          <IBAN>" + creditor_iban + "</IBAN>\n";
  doc += "        </Id>\n";
  doc += "      </CdtrAcct>\n";
  doc += "      <CdtrAgt>\n";
  doc += "        <FinInstnId>\n";
  // As for debtors, an empty creditor BIC becomes Othr/Id NOTPROVIDED.
  if (!creditor_bic.empty()) {
    doc += "          <BIC>" + creditor_bic + "</BIC>\n";
  } else {
    doc += "          <Othr>\n";
    doc += "            <Id>NOTPROVIDED</Id>\n";
    doc += "          </Othr>\n";
  }
  doc += "        </FinInstnId>\n";
  doc += "      </CdtrAgt>\n";
  doc += "      <CdtrSchmeId>\n";
  doc += "        <Id>\n";
  doc += "          <PrvtId>\n";
  doc += "            <Othr>\n";
  doc += "              <Id>" + xml_escape(creditor_id) + "</Id>\n";
  doc += "              <SchmeNm>\n";
  doc += "                <Prtry>SEPA</Prtry>\n";
  doc += "              </SchmeNm>\n";
  doc += "            </Othr>\n";
  doc += "          </PrvtId>\n";
  doc += "        </Id>\n";
  doc += "      </CdtrSchmeId>\n";
  // Transactions are written in vector order, after all creditor fields, inside the one PmtInf.
  for (const auto& t : debit.transactions) append_transaction(doc, t);
  doc += "    </PmtInf>\n";
  doc += "  </CstmrDrctDbtInitn>\n";
  doc += "</Document>\n";

  return doc;
}

}  // namespace talmora::sepa
