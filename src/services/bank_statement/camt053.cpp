// camt.053 (BankToCustomerStatement), versions .001.02 and .001.08, through libxml2.
//
// Layout read here (element names are the same in both versions except where noted):
//   Document/BkToCstmrStmt/Stmt*          one statement each
//     Id, FrToDt/FrDtTm, FrToDt/ToDtTm    reference and period
//     Acct/Id/IBAN, Acct/Ccy              the account (EUR only)
//     Ntry*                               one booking each
//       Amt[@Ccy], CdtDbtInd (CRDT/DBIT), RvslInd, BookgDt/Dt|DtTm, ValDt/Dt|DtTm, AcctSvcrRef
//       NtryDtls/TxDtls*                  the transactions of the booking (a batch has several)
//         Refs/EndToEndId, Refs/MndtId, Refs/AcctSvcrRef, AmtDtls/TxAmt/Amt or Amt (.08)
//         RltdPties/Dbtr/Nm (.02) or RltdPties/Dbtr/Pty/Nm (.08), DbtrAcct/Id/IBAN; Cdtr likewise
//         RmtInf/Ustrd*, RtrInf/Rsn/Cd, Chrgs/Amt (.02) or Chrgs/Rcrd/Amt (.08)
//       AddtlNtryInf                      the bank's text, the purpose when no Ustrd is given
// Only booked entries count: an entry whose status is PDNG (pending) or INFO is left out.
// Namespaces are ignored (elements are found by local name), so a bank that writes a prefix
// reads the same.
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstring>
#include <memory>
#include <optional>

#include "core/iban.hpp"
#include "core/money.hpp"
#include "services/bank_statement/bank_statement.hpp"
#include "services/bank_statement/statement_text.hpp"

namespace talmora::bank {

namespace {

using Doc = std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)>;
// No network, no entity substitution (XML_PARSE_NOENT is left out on purpose), no DTD loading,
// no default attributes from a DTD; errors are ours to report, not libxml2's to print.
constexpr int kXmlOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

bool named(const xmlNode* n, const char* name) {
  return n && n->type == XML_ELEMENT_NODE &&
         std::strcmp(reinterpret_cast<const char*>(n->name), name) == 0;
}

const xmlNode* child(const xmlNode* parent, const char* name) {
  for (const xmlNode* n = parent ? parent->children : nullptr; n; n = n->next) {
    if (named(n, name)) return n;
  }
  return nullptr;
}

// The element at the path of names below `n`, or nullptr.
const xmlNode* at(const xmlNode* n, std::initializer_list<const char*> path) {
  for (const char* name : path) {
    n = child(n, name);
    if (!n) return nullptr;
  }
  return n;
}

std::string text_of(const xmlNode* n) {
  if (!n) return {};
  xmlChar* v = xmlNodeGetContent(n);
  std::string out = v ? reinterpret_cast<const char*>(v) : "";
  xmlFree(v);
  return trim_blanks(out);
}

std::string text_at(const xmlNode* n, std::initializer_list<const char*> path) {
  return text_of(at(n, path));
}

std::string attr(const xmlNode* n, const char* name) {
  if (!n) return {};
  xmlChar* v = xmlGetProp(n, BAD_CAST name);
  std::string out = v ? reinterpret_cast<const char*>(v) : "";
  xmlFree(v);
  return out;
}

// Deeper than any statement needs: refused before a single field is read.
void check_depth(const xmlNode* root, const std::string& name) {
  const xmlNode* n = root;
  int depth = 1;
  while (n) {
    if (depth > kMaxXmlDepth) {
      throw BankStatementError("Der Kontoauszug „" + name +
                               "“ ist ungewöhnlich tief verschachtelt und wird nicht gelesen.");
    }
    if (n->children) {
      n = n->children;
      ++depth;
      continue;
    }
    while (n && !n->next && n != root) {
      n = n->parent;
      --depth;
    }
    if (!n || n == root) break;
    n = n->next;
  }
}

// An amount element: EUR only, a well-formed decimal; in cents.
int64_t amount_of(const xmlNode* amt, const std::string& name) {
  std::string ccy = attr(amt, "Ccy");
  if (!ccy.empty() && ccy != "EUR") throw BankStatementError(not_euro_text(name, ccy));
  std::string value = text_of(amt);
  auto cents = parse_decimal_cents(value, '.');
  if (!cents) throw BankStatementError(bad_amount_text(name, value));
  return *cents;
}

// A date element holding Dt or DtTm; "" when there is none.
std::string date_of(const xmlNode* n, const std::string& name) {
  std::string d = text_at(n, {"Dt"});
  if (d.empty()) d = text_at(n, {"DtTm"}).substr(0, 10);
  if (d.empty()) return d;
  if (!plausible_iso_date(d)) throw BankStatementError(bad_date_text(name, d));
  return d;
}

// A party's name: Nm directly below it (.02) or below Pty (.08).
std::string party_name(const xmlNode* parties, const char* role) {
  const xmlNode* party = child(parties, role);
  std::string nm = text_at(party, {"Nm"});
  if (nm.empty()) nm = text_at(party, {"Pty", "Nm"});
  return nm;
}

std::string party_iban(const xmlNode* parties, const char* account) {
  return normalize_iban(text_at(parties, {account, "Id", "IBAN"}));
}

std::string cleaned_reference(std::string ref) {
  return ref == "NOTPROVIDED" || ref == "NONREF" ? std::string() : ref;
}

std::string remittance(const xmlNode* tx) {
  std::string out;
  for (const xmlNode* n = at(tx, {"RmtInf"}) ? at(tx, {"RmtInf"})->children : nullptr; n;
       n = n->next) {
    if (named(n, "Ustrd")) out += (out.empty() ? "" : " ") + text_of(n);
  }
  return out;
}

int64_t charges_of(const xmlNode* tx, const std::string& name) {
  const xmlNode* chrgs = child(tx, "Chrgs");
  if (!chrgs) return 0;
  int64_t sum = 0;
  if (const xmlNode* amt = child(chrgs, "Amt")) sum = amount_of(amt, name);
  for (const xmlNode* r = chrgs->children; r; r = r->next) {
    if (!named(r, "Rcrd")) continue;
    if (const xmlNode* amt = child(r, "Amt")) sum = checked_add(sum, amount_of(amt, name));
  }
  return sum;
}

void read_entry(const xmlNode* ntry, const std::string& name, Statement& st) {
  std::string status = text_at(ntry, {"Sts"});
  if (status.empty()) status = text_at(ntry, {"Sts", "Cd"});
  if (status == "PDNG" || status == "INFO") return;

  const xmlNode* amt = child(ntry, "Amt");
  if (!amt) throw BankStatementError(bad_amount_text(name, ""));
  int64_t total = amount_of(amt, name);
  std::string ind = text_at(ntry, {"CdtDbtInd"});
  if (ind != "CRDT" && ind != "DBIT") {
    throw BankStatementError("Im Kontoauszug „" + name + "“ fehlt bei einer Buchung, ob sie " +
                             "Gutschrift oder Lastschrift ist (CdtDbtInd).");
  }
  bool credit = ind == "CRDT";
  bool reversal = text_at(ntry, {"RvslInd"}) == "true";
  std::string booking = date_of(child(ntry, "BookgDt"), name);
  std::string value = date_of(child(ntry, "ValDt"), name);
  if (booking.empty()) booking = value;
  if (value.empty()) value = booking;
  if (booking.empty()) throw BankStatementError(bad_date_text(name, ""));
  std::string entry_ref = cleaned_reference(text_at(ntry, {"AcctSvcrRef"}));
  std::string info = text_at(ntry, {"AddtlNtryInf"});

  std::vector<const xmlNode*> txs;
  for (const xmlNode* d = ntry->children; d; d = d->next) {
    if (!named(d, "NtryDtls")) continue;
    for (const xmlNode* t = d->children; t; t = t->next) {
      if (named(t, "TxDtls")) txs.push_back(t);
    }
  }
  auto make = [&](const xmlNode* tx, int64_t cents, size_t index) {
    Entry e;
    e.booking_date = booking;
    e.value_date = value;
    e.amount = credit ? cents : -cents;
    e.reversal = reversal;
    e.bank_reference = entry_ref;
    e.purpose = info;
    if (tx) {
      const xmlNode* parties = child(tx, "RltdPties");
      std::string return_code = text_at(tx, {"RtrInf", "Rsn", "Cd"});
      // The member of a returned collection is its debtor, whichever way the money goes.
      bool payer_side = credit || !return_code.empty() || reversal;
      e.counterparty_name = party_name(parties, payer_side ? "Dbtr" : "Cdtr");
      e.counterparty_iban = party_iban(parties, payer_side ? "DbtrAcct" : "CdtrAcct");
      if (e.counterparty_name.empty() && e.counterparty_iban.empty()) {
        e.counterparty_name = party_name(parties, payer_side ? "Cdtr" : "Dbtr");
        e.counterparty_iban = party_iban(parties, payer_side ? "CdtrAcct" : "DbtrAcct");
      }
      std::string ustrd = remittance(tx);
      if (!ustrd.empty()) e.purpose = ustrd;
      e.end_to_end_id = cleaned_reference(text_at(tx, {"Refs", "EndToEndId"}));
      e.mandate_id = text_at(tx, {"Refs", "MndtId"});
      std::string tx_ref = cleaned_reference(text_at(tx, {"Refs", "AcctSvcrRef"}));
      if (!tx_ref.empty()) {
        e.bank_reference = tx_ref;
      } else if (txs.size() > 1 && !entry_ref.empty()) {
        e.bank_reference = entry_ref + "/" + std::to_string(index + 1);
      }
      e.return_code = return_code;
      e.charges = charges_of(tx, name);
    }
    if (st.entries.size() >= kMaxEntries) throw BankStatementError(too_many_entries_text(name));
    st.entries.push_back(std::move(e));
  };
  if (txs.size() <= 1) {
    make(txs.empty() ? nullptr : txs.front(), total, 0);
    return;
  }
  for (size_t i = 0; i < txs.size(); ++i) {
    const xmlNode* tx_amt = at(txs[i], {"AmtDtls", "TxAmt", "Amt"});
    if (!tx_amt) tx_amt = child(txs[i], "Amt");
    // A batch without single amounts cannot be split; it is read as one booking.
    if (!tx_amt) {
      make(txs.front(), total, 0);
      return;
    }
    make(txs[i], amount_of(tx_amt, name), i);
  }
}

}  // namespace

std::vector<Statement> read_camt053(std::string_view xml, const std::string& name) {
  if (xml.size() > kMaxStatementBytes) throw BankStatementError(too_large_text(name));
  // Statements have no document type; one that declares entities could expand a few bytes into
  // gigabytes or reach for files.
  if (xml.find("<!DOCTYPE") != std::string_view::npos ||
      xml.find("<!ENTITY") != std::string_view::npos) {
    throw BankStatementError("Der Kontoauszug „" + name +
                             "“ enthält eine Dokumenttyp-Deklaration (<!DOCTYPE>), die in "
                             "camt-Dateien nicht vorkommt, und wird nicht gelesen.");
  }
  Doc doc(xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, nullptr, kXmlOptions),
          xmlFreeDoc);
  if (!doc) {
    throw BankStatementError("Der Kontoauszug „" + name +
                             "“ ist keine lesbare XML-Datei (beschädigt oder unvollständig).");
  }
  const xmlNode* root = xmlDocGetRootElement(doc.get());
  check_depth(root, name);
  const xmlNs* ns = root ? root->ns : nullptr;
  std::string uri = ns && ns->href ? reinterpret_cast<const char*>(ns->href) : "";
  const xmlNode* body = at(root, {"BkToCstmrStmt"});
  if (!named(root, "Document") || !body || uri.find("camt.053.001.") == std::string::npos) {
    throw BankStatementError("Die Datei „" + name +
                             "“ ist kein Kontoauszug im Format camt.053 (erwartet: "
                             "BkToCstmrStmt in camt.053.001.02 oder .001.08).");
  }
  std::vector<Statement> out;
  size_t entries = 0;
  for (const xmlNode* s = body->children; s; s = s->next) {
    if (!named(s, "Stmt")) continue;
    Statement st;
    st.source = name;
    st.reference = text_at(s, {"Id"});
    const xmlNode* acct = child(s, "Acct");
    st.account_iban = normalize_iban(text_at(acct, {"Id", "IBAN"}));
    std::string ccy = text_at(acct, {"Ccy"});
    if (!ccy.empty() && ccy != "EUR") throw BankStatementError(not_euro_text(name, ccy));
    if (st.account_iban.empty()) {
      throw BankStatementError("Im Kontoauszug „" + name + "“ fehlt die IBAN des Kontos.");
    }
    st.period_from = text_at(s, {"FrToDt", "FrDtTm"}).substr(0, 10);
    st.period_to = text_at(s, {"FrToDt", "ToDtTm"}).substr(0, 10);
    for (const xmlNode* n = s->children; n; n = n->next) {
      if (named(n, "Ntry")) read_entry(n, name, st);
    }
    entries += st.entries.size();
    if (entries > kMaxEntries) throw BankStatementError(too_many_entries_text(name));
    fill_period(st);
    out.push_back(std::move(st));
  }
  if (out.empty()) {
    throw BankStatementError("Die Datei „" + name + "“ enthält keinen Kontoauszug (Stmt).");
  }
  return out;
}

}  // namespace talmora::bank
