// The npm package `sepa` writing a direct debit file of N transactions (bench/compare.sh).
// Usage: node sepa_peer.js OUTPUT N
const fs = require("fs");
const SEPA = require("sepa");

const [, , output, countText] = process.argv;
const count = Number(countText);
const doc = new SEPA.Document("pain.008.001.02");
doc.grpHdr.id = "TALMORA-BENCH";
doc.grpHdr.created = new Date();
doc.grpHdr.initiatorName = "Benchmark e.V.";
const info = doc.createPaymentInfo();
info.collectionDate = new Date("2026-03-28");
info.creditorIBAN = "DE02120300000000202051";
info.creditorBIC = "BYLADEM1001";
info.creditorName = "Benchmark e.V.";
info.creditorId = "DE98ZZZ09999999999";
info.batchBooking = true;
doc.addPaymentInfo(info);
for (let i = 0; i < count; i++) {
  const tx = info.createTransaction();
  tx.debtorName = "Anna Müller";
  tx.debtorIBAN = "DE89370400440532013000";
  tx.debtorBIC = "COBADEFFXXX";
  tx.mandateId = `M-${i + 1}`;
  tx.mandateSignatureDate = new Date("2020-01-01");
  tx.amount = 60.0;
  tx.remittanceInfo = "Mitgliedsbeitrag 2026";
  tx.end2endId = `E2E-${i + 1}`;
  info.addTransaction(tx);
}
fs.writeFileSync(output, doc.toString());
