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

// The shared fixtures as the C++ tests find them: TALMORA_SHARED_DIR first, else beside the checkout.
const SHARED = process.env.TALMORA_SHARED_DIR ?? path.resolve(import.meta.dirname, "../../../shared");
const XSD = path.join(SHARED, "fixtures/sepa/pain.008.001.02.xsd");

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
  addMember(server, club, {
    first_name: "Anna",
    last_name: "Adler",
    member_number: "7",
    iban: "DE89 3704 0044 0532 0130 00",
    sepa_mandate_ref: "MANDAT-7",
    sepa_mandate_date: "2024-01-02",
  });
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

  // Remembered per club, and filled in on the next visit. The page stores the data after it has
  // shown the result, so the stored value is awaited rather than read once.
  await expect
    .poll(() => {
      const stored = server.call<string | null>("get_setting", { clubId: club, key: "sepa_creditor" });
      return stored ? JSON.parse(stored) : null;
    })
    .toEqual({ iban: "DE02 1203 0000 0000 2020 51", bic: "", creditor_id: "DE98ZZZ09999999999" });
  await page.reload();
  await expect(page.getByLabel("Gläubiger-IBAN *")).toHaveValue("DE02 1203 0000 0000 2020 51");
  await expect(page.getByLabel("Gläubiger-ID *")).toHaveValue("DE98ZZZ09999999999");
  await expect(page.getByLabel("Für den nächsten Export merken")).toBeChecked();
});

test("unticked, nothing is stored", async ({ page, server }) => {
  const club = clubId(server);
  server.call("create_fee_category", { category: { club_id: club, name: "Erwachsene", amount: 5000 } });
  addMember(server, club, {
    first_name: "Anna",
    last_name: "Adler",
    iban: "DE89370400440532013000",
    sepa_mandate_ref: "MANDAT-1",
    sepa_mandate_date: "2024-01-02",
  });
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

test("mandates per member, the register of files, no repeat without the deliberate choice, cancelling frees the items", async ({
  page,
  server,
}) => {
  const club = clubId(server);
  server.call("create_fee_category", { category: { club_id: club, name: "Erwachsene", amount: 12000 } });
  // Pasted from a bank letter: no-break spaces between the groups.
  addMember(server, club, {
    first_name: "Anna",
    last_name: "Adler",
    iban: "DE89\u00a03704\u00a00044\u00a00532\u00a00130\u00a000",
    sepa_mandate_ref: "MANDAT-A",
    sepa_mandate_date: "2024-01-02",
  });
  addMember(server, club, { first_name: "Bert", last_name: "Brandt", member_number: "12", iban: "DE02120300000000202051" });
  addMember(server, club, { first_name: "Carl", last_name: "Conrad" });
  server.call("generate_fee_run", { clubId: club, year: new Date().getFullYear() });
  const dialogs = await answerDialogs(page);

  // Bert gets his reference through the member list's bulk action, with the date of the forms.
  await page.goto(`${server.url}#/members`);
  await page.getByLabel("Bert Brandt auswählen").check();
  await page.getByLabel("Carl Conrad auswählen").check();
  await page.getByRole("button", { name: "Mandatsreferenzen vergeben…" }).click();
  const ask = page.getByRole("dialog");
  await expect(ask).toContainText("1 der 2 ausgewählten Mitglieder haben eine IBAN, aber keine Mandatsreferenz.");
  await expect(ask.getByTestId("mandate-preview")).toHaveText(/Bert Brandt\s*MANDAT-12/);
  await expect(ask.getByTestId("mandate-preview")).not.toContainText("Carl");
  const confirmAssign = ask.getByRole("button", { name: "1 Mandatsreferenz vergeben" });
  await expect(confirmAssign).toBeDisabled();
  await ask.getByLabel("Datum der Unterschrift *").fill("2024-02-01");
  await confirmAssign.click();
  await expect(page.getByRole("dialog")).toHaveCount(0);
  await expect.poll(() => dialogs.messages.at(-1)).toBe("Mandatsreferenzen vergeben: 1 Mitglied.");
  const bert = server.call<Array<Record<string, unknown>>>("list_members", { clubId: club, filters: { search: "Brandt" } })[0];
  expect([bert.sepa_mandate_ref, bert.sepa_mandate_date]).toEqual(["MANDAT-12", "2024-02-01"]);

  // The member form shows the mandate in its own group.
  await page.getByRole("row", { name: /Brandt/ }).getByRole("button", { name: "Bearbeiten" }).click();
  const mandate = page.getByTestId("mandate-fields");
  await expect(mandate).toContainText("SEPA-Lastschriftmandat");
  await expect(mandate.getByLabel("Mandatsreferenz")).toHaveValue("MANDAT-12");
  await expect(mandate.getByLabel("Datum der Unterschrift")).toHaveValue("2024-02-01");
  await page.getByRole("button", { name: "Abbrechen" }).click();

  await page.goto(`${server.url}#/sepa`);
  const table = page.getByTestId("sepa-table");
  await expect(page.getByText("Offene Beiträge (3)")).toBeVisible();
  await expect(table.getByRole("row", { name: /Adler, Anna/ })).toContainText("MANDAT-A vom 02.01.2024");
  await expect(table.getByRole("row", { name: /Brandt, Bert/ })).toContainText("MANDAT-12 vom 01.02.2024");
  await expect(table.getByRole("row", { name: /Conrad, Carl/ })).toContainText("Keine IBAN hinterlegt");
  await page.getByRole("button", { name: "Alle auswählen" }).click();
  await expect(page.getByTestId("sepa-missing-mandates")).toHaveText("Ohne IBAN oder SEPA-Mandat, daher nicht in der Datei: Conrad, Carl");

  await page.getByLabel("Gläubiger-IBAN *").fill("DE02 1203 0000 0000 2020 51");
  await page.getByLabel("Gläubiger-ID *").fill("DE98ZZZ09999999999");
  const first = path.join(server.dataHome, "erste.xml");
  dialogs.save = first;
  const export_ = page.getByRole("button", { name: "SEPA-XML exportieren" });
  await export_.click();
  await expect(page.getByTestId("sepa-success")).toContainText("2 Transaktionen | Summe: 240,00\u00a0€");
  await expect(page.getByTestId("sepa-passed-over").getByRole("listitem")).toHaveText([/Conrad, Carl.*Keine IBAN hinterlegt/]);
  expect(schemaErrors(first)).toBe("");

  // The two items are now listed apart, out of the default selection; the file is in the register.
  await expect(page.getByText("Offene Beiträge (1)")).toBeVisible();
  const exported = page.getByTestId("sepa-exported");
  await expect(exported).toContainText("Bereits in einer Lastschriftdatei (2)");
  await expect(exported.getByRole("row", { name: /Adler, Anna/ })).toContainText(/bereits in Lastschriftdatei vom \d{2}\.\d{2}\.\d{4} \(erste\.xml\)/);
  const files = page.getByTestId("sepa-files");
  await expect(files).toContainText("Lastschriftdateien (1)");
  await expect(files).toContainText("erste.xml");
  await expect(files).toContainText("240,00\u00a0€");
  await page.getByRole("button", { name: "Alle auswählen" }).click();
  await expect(page.getByTestId("sepa-summary")).toHaveText("1 ausgewählt | Summe: 120,00\u00a0€");

  // Picking an exported item again needs the deliberate choice, and the warning names the file.
  await exported.getByLabel(/Adler, Anna/).check();
  const warning = page.getByTestId("sepa-repeat-warning");
  await expect(warning).toContainText("1 ausgewählter Beitrag steht bereits in der Lastschriftdatei vom");
  await expect(warning).toContainText("(erste.xml)");
  await expect(export_).toBeDisabled();
  await warning.getByLabel("Trotzdem erneut in eine Lastschriftdatei aufnehmen").check();
  await expect(export_).toBeEnabled();
  await warning.getByLabel("Trotzdem erneut in eine Lastschriftdatei aufnehmen").uncheck();
  await exported.getByLabel(/Adler, Anna/).uncheck();

  // The file never went to the bank: cancelled after the question, its items are free again.
  await files.getByRole("button", { name: "Datei stornieren (nicht bei der Bank eingereicht)" }).click();
  const question = page.getByRole("dialog");
  await expect(question).toContainText("Lastschriftdatei stornieren?");
  await expect(question).toContainText("„erste.xml“");
  await question.getByRole("button", { name: "Datei stornieren" }).click();
  await expect.poll(() => dialogs.messages.at(-1)).toBe("Lastschriftdatei storniert: 2 Beiträge sind wieder frei.");
  await expect(page.getByText("Offene Beiträge (3)")).toBeVisible();
  await expect(page.getByTestId("sepa-exported")).toHaveCount(0);
  await expect(files).toContainText("storniert am");

  // A second file now takes them without any special choice.
  await page.getByRole("button", { name: "Alle auswählen" }).click();
  const second = path.join(server.dataHome, "zweite.xml");
  dialogs.save = second;
  await export_.click();
  // The first export's result stays on the page until the save dialog answers, so the file list
  // (reloaded once the second file is written) is what shows that it is done.
  await expect(files).toContainText("Lastschriftdateien (2)");
  await expect(page.getByTestId("sepa-success")).toContainText("2 Transaktionen | Summe: 240,00\u00a0€");
  expect(schemaErrors(second)).toBe("");
});
