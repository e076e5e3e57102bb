import { execFileSync } from "node:child_process";
import { existsSync } from "node:fs";
import path from "node:path";
import { answerDialogs } from "./support/dialogs";
import { expect, test } from "./support/fixtures";
import { addMember, clubId } from "./support/seed";

// The SEPA screen against the program: open items of members with a sound, a mistyped and no
// IBAN; the written file is checked with xmllint against the pain.008.001.02 schema.

test.use({ clubs: ["Alpha e.V."] });
// Each test walks many steps against a real program; a busy machine needs more than the default.
test.describe.configure({ timeout: 120_000 });

const XSD = path.resolve(import.meta.dirname, "../../../shared/fixtures/sepa/pain.008.001.02.xsd");

/** xmllint's verdict; empty when the file validates. */
function schemaErrors(file: string): string {
  try {
    execFileSync("xmllint", ["--noout", "--schema", XSD, file], { encoding: "utf8", stdio: "pipe" });
    return "";
  } catch (e) {
    const err = e as { stderr?: string; message: string };
    return err.stderr || err.message;
  }
}

test("export with the debtors named, the passed-over members listed and the creditor data remembered", async ({
  page,
  server,
}) => {
  const club = clubId(server);
  server.call("create_fee_category", { category: { club_id: club, name: "Erwachsene", amount: 12000 } });
  addMember(server, club, { first_name: "Anna", last_name: "Adler", member_number: "7", iban: "DE89 3704 0044 0532 0130 00" });
  // One digit of the account mistyped: the format holds, the check digits do not.
  addMember(server, club, { first_name: "Bert", last_name: "Brandt", iban: "DE89370400440532013100" });
  addMember(server, club, { first_name: "Carl", last_name: "Conrad" });
  server.call("generate_fee_run", { clubId: club, year: new Date().getFullYear() });

  const dialogs = await answerDialogs(page);
  await page.goto(`${server.url}#/sepa`);
  await expect(page.getByRole("heading", { level: 1 })).toHaveText("SEPA-Lastschrift");
  const table = page.getByTestId("sepa-table");
  await expect(page.getByText("Offene Beiträge (3)")).toBeVisible();
  // The debtor is named, never an identifier fragment.
  await expect(table).toContainText("Adler, Anna (Nr. 7)");
  await expect(table).toContainText("Brandt, Bert");
  await expect(table).not.toContainText("...");

  const iban = page.getByLabel("Gläubiger-IBAN *");
  const export_ = page.getByRole("button", { name: "SEPA-XML exportieren" });
  await page.getByRole("button", { name: "Alle auswählen" }).click();
  await expect(page.getByRole("button", { name: "Keine auswählen" })).toBeVisible();
  await expect(page.getByTestId("sepa-summary")).toHaveText("3 ausgewählt | Summe: 360,00\u00a0€");
  await expect(export_).toBeDisabled();

  // A mistyped creditor IBAN is pointed out while typing and refused by the export.
  await iban.fill("DE02 1203 0000 0000 2020 52");
  await expect(page.getByText("Die IBAN scheint nicht zu stimmen")).toBeVisible();
  await page.getByLabel("Gläubiger-ID *").fill("DE98ZZZ09999999999");
  const file = path.join(server.dataHome, "lastschrift.xml");
  dialogs.save = file;
  await export_.click();
  await expect(page.getByTestId("sepa-failure")).toContainText("Die Prüfziffer der IBAN des Vereins stimmt nicht");
  expect(existsSync(file)).toBe(false);

  // Corrected: the hint goes and the bank is named.
  await iban.fill("DE02 1203 0000 0000 2020 51");
  await expect(page.getByText("Die IBAN scheint nicht zu stimmen")).toHaveCount(0);
  await expect(page.getByTestId("bank-name")).toHaveText("Bank: Deutsche Kreditbank Berlin, Berlin");
  await page.getByLabel("Für den nächsten Export merken").check();
  await export_.click();

  const success = page.getByTestId("sepa-success");
  await expect(success).toContainText("Export erfolgreich!");
  await expect(success).toContainText("1 Transaktionen | Summe: 120,00\u00a0€");
  await expect(page.getByTestId("sepa-failure")).toHaveCount(0);
  const passed = page.getByTestId("sepa-passed-over");
  await expect(passed).toContainText("Nicht in der Datei (2)");
  await expect(passed.getByRole("listitem").filter({ hasText: "Brandt, Bert" })).toContainText("IBAN-Prüfziffer stimmt nicht");
  await expect(passed.getByRole("listitem").filter({ hasText: "Conrad, Carl" })).toContainText("Keine IBAN hinterlegt");
  expect(dialogs.suggested.at(-1)).toMatch(/^sepa-lastschrift-\d{4}-\d{2}-\d{2}\.xml$/);
  expect(schemaErrors(file)).toBe("");

  // Remembered per club, and filled in on the next visit.
  const stored = server.call<string | null>("get_setting", { clubId: club, key: "sepa_creditor" });
  expect(JSON.parse(stored!)).toEqual({ iban: "DE02 1203 0000 0000 2020 51", bic: "", creditor_id: "DE98ZZZ09999999999" });
  await page.reload();
  await expect(page.getByLabel("Gläubiger-IBAN *")).toHaveValue("DE02 1203 0000 0000 2020 51");
  await expect(page.getByLabel("Gläubiger-ID *")).toHaveValue("DE98ZZZ09999999999");
  await expect(page.getByLabel("Für den nächsten Export merken")).toBeChecked();
});

test("unticked, nothing is stored", async ({ page, server }) => {
  const club = clubId(server);
  server.call("create_fee_category", { category: { club_id: club, name: "Erwachsene", amount: 5000 } });
  addMember(server, club, { first_name: "Anna", last_name: "Adler", iban: "DE89370400440532013000" });
  server.call("generate_fee_run", { clubId: club, year: new Date().getFullYear() });
  const dialogs = await answerDialogs(page);
  await page.goto(`${server.url}#/sepa`);
  await page.getByLabel("Gläubiger-IBAN *").fill("DE02120300000000202051");
  await page.getByLabel("Gläubiger-ID *").fill("DE98ZZZ09999999999");
  await expect(page.getByLabel("Für den nächsten Export merken")).not.toBeChecked();
  await page.getByRole("button", { name: "Alle auswählen" }).click();
  dialogs.save = path.join(server.dataHome, "ohne-merken.xml");
  await page.getByRole("button", { name: "SEPA-XML exportieren" }).click();
  await expect(page.getByTestId("sepa-success")).toContainText("1 Transaktionen | Summe: 50,00\u00a0€");
  await expect(page.getByTestId("sepa-passed-over")).toHaveCount(0);
  expect(server.call("get_setting", { clubId: club, key: "sepa_creditor" })).toBeNull();
});
