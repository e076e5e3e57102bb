import { readFileSync, writeFileSync } from "node:fs";
import path from "node:path";
import { answerDialogs } from "./support/dialogs";
import { expect, test } from "./support/fixtures";
import { addMember, clubId } from "./support/seed";

// The treasurer's whole loop against the program: fee run, SEPA file, the bank's statement
// (written here from the file's end-to-end ids) crediting the collection with two returns and a
// transfer, the import on the fee screen, then the fee list and the cash book; the same
// statement imported again books nothing.

test.use({ clubs: ["Alpha e.V."] });
test.describe.configure({ timeout: 180_000 });

interface Fee {
  id: string;
  member_name: string;
  status: string;
  paid_amount: number | null;
  payment_method: string | null;
  notes: string | null;
}

interface CashbookEntry {
  category: string;
  entry_type: string;
  amount: number;
}

const year = new Date().getFullYear();
const IBANS: Record<string, string> = {
  "Anna Adler": "DE70500105171234567890",
  "Bernd Berger": "DE88760260000001111111",
  "Clara Conrad": "DE89100200300007654321",
};

/** The debits of a pain.008 file: end-to-end id, amount text and debtor name. */
function debitsOf(xml: string): Array<{ e2e: string; amount: string; name: string }> {
  const out = [];
  for (const block of xml.split("<DrctDbtTxInf>").slice(1)) {
    const e2e = /<EndToEndId>([^<]+)<\/EndToEndId>/.exec(block)![1];
    const amount = /<InstdAmt Ccy="EUR">([^<]+)<\/InstdAmt>/.exec(block)![1];
    const name = /<Dbtr>\s*<Nm>([^<]+)<\/Nm>/.exec(block)![1];
    out.push({ e2e, amount, name });
  }
  return out;
}

function tx(e2e: string, amount: string, name: string, extra = ""): string {
  return (
    `<TxDtls><Refs><EndToEndId>${e2e}</EndToEndId></Refs><AmtDtls><TxAmt><Amt Ccy="EUR">${amount}</Amt></TxAmt></AmtDtls>` +
    `<RltdPties><Dbtr><Nm>${name}</Nm></Dbtr><DbtrAcct><Id><IBAN>${IBANS[name] ?? ""}</IBAN></Id></DbtrAcct></RltdPties>${extra}</TxDtls>`
  );
}

function entry(ref: string, amount: string, credit: boolean, details: string, reversal = false): string {
  return (
    `<Ntry><Amt Ccy="EUR">${amount}</Amt><CdtDbtInd>${credit ? "CRDT" : "DBIT"}</CdtDbtInd>` +
    (reversal ? "<RvslInd>true</RvslInd>" : "") +
    `<Sts>BOOK</Sts><BookgDt><Dt>${year}-04-01</Dt></BookgDt><ValDt><Dt>${year}-04-01</Dt></ValDt>` +
    `<AcctSvcrRef>${ref}</AcctSvcrRef><NtryDtls>${details}</NtryDtls></Ntry>`
  );
}

test("fee run, SEPA file, statement with two returns and a transfer, import, and never twice", async ({ page, server }) => {
  const club = clubId(server);
  server.call("create_fee_category", { category: { club_id: club, name: "Erwachsene", amount: 6000 } });
  let n = 0;
  for (const name of Object.keys(IBANS)) {
    const [first, last] = name.split(" ");
    n++;
    addMember(server, club, {
      first_name: first,
      last_name: last,
      member_number: String(n),
      iban: IBANS[name],
      sepa_mandate_ref: `MANDAT-${n}`,
      sepa_mandate_date: "2024-01-02",
    });
  }
  // Emil pays by transfer and names his member number.
  addMember(server, club, { first_name: "Emil", last_name: "Ernst", member_number: "5" });
  server.call("generate_fee_run", { clubId: club, year });
  const fees = server.call<Fee[]>("list_member_fees_detailed", { clubId: club });
  expect(fees).toHaveLength(4);

  const sepaFile = path.join(server.dataHome, "lastschrift.xml");
  const date = server.call<{ date: string }>("propose_sepa_collection_date", { wanted: "" }).date;
  server.call("generate_sepa_xml", {
    request: {
      club_id: club,
      creditor_iban: "DE02120300000000202051",
      creditor_bic: "",
      creditor_id: "DE98ZZZ09999999999",
      collection_date: date,
      fee_ids: fees.filter((f) => f.member_name !== "Emil Ernst").map((f) => f.id),
      output_path: sepaFile,
    },
  });
  const debits = debitsOf(readFileSync(sepaFile, "utf8"));
  expect(debits.map((d) => d.name).sort()).toEqual(["Anna Adler", "Bernd Berger", "Clara Conrad"]);
  const of = (name: string) => debits.find((d) => d.name === name)!;

  const statement =
    `<?xml version="1.0" encoding="UTF-8"?><Document xmlns="urn:iso:std:iso:20022:tech:xsd:camt.053.001.08"><BkToCstmrStmt><Stmt>` +
    `<Id>${year}-04-01</Id><Acct><Id><IBAN>DE02120300000000202051</IBAN></Id><Ccy>EUR</Ccy></Acct>` +
    entry("SAMMLER-1", "180.00", true, debits.map((d) => tx(d.e2e, d.amount, d.name)).join("")) +
    entry("RUECK-1", "63.00", false, tx(of("Bernd Berger").e2e, "63.00", "Bernd Berger", "<RtrInf><Rsn><Cd>AC04</Cd></Rsn></RtrInf>"), true) +
    entry("RUECK-2", "60.00", false, tx(of("Clara Conrad").e2e, "60.00", "Clara Conrad", "<RtrInf><Rsn><Cd>MD06</Cd></Rsn></RtrInf>"), true) +
    entry(
      "UEB-1",
      "60.00",
      true,
      `<TxDtls><RltdPties><Dbtr><Pty><Nm>Emil Ernst</Nm></Pty></Dbtr></RltdPties><RmtInf><Ustrd>Beitrag Mitgliedsnummer 5</Ustrd></RmtInf></TxDtls>`,
    ) +
    `</Stmt></BkToCstmrStmt></Document>`;
  const statementFile = path.join(server.dataHome, "auszug.xml");
  writeFileSync(statementFile, statement, "utf8");

  const dialogs = await answerDialogs(page);
  await page.goto(`${server.url}#/finances`);
  await page.getByRole("button", { name: "Kontoauszug importieren" }).click();
  const dialog = page.getByRole("dialog", { name: "Kontoauszug importieren" });
  dialogs.open = statementFile;
  await dialog.getByRole("button", { name: "Datei wählen..." }).click();
  const table = dialog.getByTestId("bank-entries");
  await expect(dialog.getByTestId("bank-statements-read")).toContainText("Konto DE02 1203 0000 0000 2020 51");
  await expect(dialog.getByText("5 sichere Vorschläge sind angehakt")).toBeVisible();
  await expect(table).toContainText("Rücklastschrift AC04: Konto erloschen; Bankgebühr 3,00 EUR");
  await expect(table).toContainText("Rücklastschrift MD06");
  // The preview needs the room: the dialog is wide, and no column runs out of the table.
  for (const size of [{ width: 1280, height: 800 }, { width: 900, height: 600 }]) {
    await page.setViewportSize(size);
    const box = await dialog.boundingBox();
    expect(box!.width, `at ${size.width} px`).toBeGreaterThan(Math.min(size.width - 40, 900));
    const spilled = await table.evaluate((root) =>
      [root, ...root.querySelectorAll("div, table, td, th")]
        .filter((e) => e.scrollWidth > e.clientWidth + 1 && getComputedStyle(e).overflowX === "visible")
        .map((e) => e.textContent?.slice(0, 40)),
    );
    expect(spilled, `at ${size.width} px`).toEqual([]);
  }
  await page.setViewportSize({ width: 1280, height: 800 });

  // The transfer is only a proposal: chosen, its member and item are shown, and it is ticked.
  await table.getByText("Beitrag Mitgliedsnummer 5").click();
  const assignment = dialog.getByTestId("bank-assignment");
  await expect(assignment).toContainText("Emil Ernst");
  await expect(assignment.getByRole("checkbox", { name: /Erwachsene/ })).toBeChecked();
  await table.getByRole("checkbox", { name: /Emil Ernst/ }).check();
  // The cash-book categories start on the usual three; the bank's fee is booked elsewhere here.
  await expect(dialog.getByLabel("Kategorie für Zahlungseingänge")).toHaveValue("Mitgliedsbeiträge");
  await expect(dialog.getByLabel("Kategorie für Rücklastschriften")).toHaveValue("Rücklastschrift");
  await dialog.getByLabel("Kategorie für Bankgebühren").selectOption("Sonstiges");
  await dialog.getByRole("button", { name: "Buchen" }).click();
  // Booking asks first, over the open import dialog, and says what will be booked.
  const ask = page.getByRole("dialog", { name: "Kontoauszug jetzt buchen?" });
  await expect(ask).toContainText("Jetzt buchen: 4 Zahlungen");
  expect(dialogs.commands).not.toContain("import_bank_statement");
  await ask.getByRole("button", { name: "Buchen" }).click();
  await expect.poll(() => dialogs.messages.at(-1)).toBe("6 Einträge gebucht, 0 übersprungen, 0 offen gelassen.");

  const after = server.call<Fee[]>("list_member_fees_detailed", { clubId: club });
  const byName = (name: string) => after.find((f) => f.member_name === name)!;
  expect(byName("Anna Adler")).toMatchObject({ status: "paid", paid_amount: 6000, payment_method: "direct_debit" });
  expect(byName("Emil Ernst")).toMatchObject({ status: "paid", paid_amount: 6000, payment_method: "transfer" });
  expect(byName("Bernd Berger")).toMatchObject({ status: "open", paid_amount: null });
  expect(byName("Bernd Berger").notes).toContain("Rücklastschrift AC04: Konto erloschen; Bankgebühr 3,00 EUR");
  expect(byName("Clara Conrad")).toMatchObject({ status: "open", paid_amount: null });
  expect(byName("Clara Conrad").notes).toContain("Rücklastschrift MD06");
  await expect(page.getByTestId("fee-table")).toContainText("Emil Ernst");

  const book = server.call<{ entries: CashbookEntry[] }>("get_cashbook", { clubId: club, year });
  const lines = book.entries.map((e) => `${e.category} ${e.entry_type} ${e.amount}`).sort();
  expect(lines).toEqual([
    "Mitgliedsbeiträge income 6000",
    "Mitgliedsbeiträge income 6000",
    "Mitgliedsbeiträge income 6000",
    "Mitgliedsbeiträge income 6000",
    "Rücklastschrift expense 6000",
    "Rücklastschrift expense 6000",
    "Sonstiges expense 300",
  ]);
  await expect(page.getByTestId("bank-statements")).toContainText("6 gebucht");

  // The same statement again: everything is known, nothing can be booked.
  await page.getByRole("button", { name: "Kontoauszug importieren" }).click();
  await dialog.getByRole("button", { name: "Datei wählen..." }).click();
  await expect(dialog.getByText("6 Einträge wurden bereits eingelesen")).toBeVisible();
  await expect(dialog.getByRole("button", { name: "Buchen" })).toBeDisabled();
  await dialog.getByRole("button", { name: "Abbrechen" }).click();
  expect(server.call("import_bank_statement", { clubId: club, path: statementFile })).toEqual({
    booked: 0,
    skipped: 0,
    left_open: 0,
    already_imported: 6,
  });
  expect(server.call<{ entries: CashbookEntry[] }>("get_cashbook", { clubId: club, year }).entries).toHaveLength(7);
});
