// Writes the pain.008.001.02 document; the layout is described in the header.
#include "services/sepa/pain008.hpp"

#include <cstdio>
#include <regex>

#include "core/utf8.hpp"

namespace talmora::sepa {

namespace {

// Calls `emit(sequence)` for every character of `text`, an ill-formed byte sequence as U+FFFD;
// stops when `emit` returns false.
template <typename Emit>
void for_each_char(std::string_view text, Emit&& emit) {
  size_t pos = 0;
  while (pos < text.size()) {
    size_t start = pos;
    std::string_view ch = next_utf8_char(text, pos) == kReplacementChar
                              ? kReplacementUtf8
                              : text.substr(start, pos - start);
    if (!emit(ch)) return;
  }
}

}  // namespace

std::string xml_escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for_each_char(text, [&](std::string_view ch) {
    unsigned char c = static_cast<unsigned char>(ch[0]);
    // XML 1.0 cannot carry control characters other than tab, line feed and carriage return.
    if (ch.size() == 1 && c < 0x20 && c != '\t' && c != '\n' && c != '\r') return true;
    if (ch == "\xEF\xBF\xBE" || ch == "\xEF\xBF\xBF") return true;  // U+FFFE, U+FFFF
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
        out += ch;
    }
    return true;
  });
  return out;
}

std::string amount_text(int64_t cents) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%lld.%02lld", static_cast<long long>(cents / 100),
                static_cast<long long>(cents % 100));
  return buf;
}

std::string normalize_account(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') continue;
    out += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  return out;
}

bool valid_iban(std::string_view iban) {
  static const std::regex re("[A-Z]{2}[0-9]{2}[a-zA-Z0-9]{1,30}");
  return std::regex_match(iban.begin(), iban.end(), re);
}

bool valid_bic(std::string_view bic) {
  static const std::regex re("[A-Z]{6}[A-Z2-9][A-NP-Z0-9]([A-Z0-9]{3})?");
  return std::regex_match(bic.begin(), bic.end(), re);
}

bool valid_iso_date(std::string_view text) {
  static const std::regex re("([0-9]{4})-([0-9]{2})-([0-9]{2})");
  std::match_results<std::string_view::const_iterator> m;
  if (!std::regex_match(text.begin(), text.end(), m, re)) return false;
  int y = std::stoi(m[1]);
  int mo = std::stoi(m[2]);
  int d = std::stoi(m[3]);
  if (y < 1 || mo < 1 || mo > 12 || d < 1) return false;
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return d <= kDays[mo - 1] + (mo == 2 && leap ? 1 : 0);
}

std::string cut_chars(std::string_view text, size_t max_chars) {
  std::string out;
  size_t count = 0;
  for_each_char(text, [&](std::string_view ch) {
    if (count == max_chars) return false;
    out += ch;
    ++count;
    return true;
  });
  return out;
}

size_t char_count(std::string_view text) {
  size_t n = 0;
  for (unsigned char c : cut_chars(text, text.size())) n += (c & 0xC0) != 0x80;
  return n;
}

namespace {

void append_transaction(std::string& doc, const Transaction& t) {
  doc += "      <DrctDbtTxInf>\n";
  doc += "        <PmtId>\n";
  doc += "          <EndToEndId>" + xml_escape(t.end_to_end_id) + "</EndToEndId>\n";
  doc += "        </PmtId>\n";
  doc += "        <InstdAmt Ccy=\"EUR\">" + amount_text(t.amount) + "</InstdAmt>\n";
  doc += "        <DrctDbtTx>\n";
  doc += "          <MndtRltdInf>\n";
  doc += "            <MndtId>" + xml_escape(t.mandate_id) + "</MndtId>\n";
  doc += "            <DtOfSgntr>" + t.mandate_date + "</DtOfSgntr>\n";
  doc += "          </MndtRltdInf>\n";
  doc += "        </DrctDbtTx>\n";
  doc += "        <DbtrAgt>\n";
  doc += "          <FinInstnId>\n";
  if (!t.debtor_bic.empty()) {
    doc += "            <BIC>" + t.debtor_bic + "</BIC>\n";
  } else {
    doc += "            <Othr>\n";
    doc += "              <Id>NOTPROVIDED</Id>\n";
    doc += "            </Othr>\n";
  }
  doc += "          </FinInstnId>\n";
  doc += "        </DbtrAgt>\n";
  doc += "        <Dbtr>\n";
  doc += "          <Nm>" + xml_escape(t.debtor_name) + "</Nm>\n";
  doc += "        </Dbtr>\n";
  doc += "        <DbtrAcct>\n";
  doc += "          <Id>\n";
  doc += "            <IBAN>" + t.debtor_iban + "</IBAN>\n";
  doc += "          </Id>\n";
  doc += "        </DbtrAcct>\n";
  doc += "        <RmtInf>\n";
  doc += "          <Ustrd>" + xml_escape(t.remittance) + "</Ustrd>\n";
  doc += "        </RmtInf>\n";
  doc += "      </DrctDbtTxInf>\n";
}

}  // namespace

std::string pain008_document(const DirectDebit& debit) {
  const std::string& message_id = debit.message_id;
  const std::string& created = debit.created;
  const std::string& collection_date = debit.collection_date;
  const std::string& creditor_iban = debit.creditor_iban;
  const std::string& creditor_bic = debit.creditor_bic;
  const std::string& creditor_id = debit.creditor_id;
  std::string count = std::to_string(debit.transactions.size());
  std::string sum = amount_text(debit.control_sum);
  std::string name = xml_escape(debit.creditor_name);

  std::string doc;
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
  for (const auto& t : debit.transactions) append_transaction(doc, t);
  doc += "    </PmtInf>\n";
  doc += "  </CstmrDrctDbtInitn>\n";
  doc += "</Document>\n";

  return doc;
}

}  // namespace talmora::sepa
