import { execFileSync } from "node:child_process";
import { mkdirSync, readdirSync, readFileSync } from "node:fs";
import path from "node:path";
import { answerDialogs } from "./support/dialogs";
import { expect, test } from "./support/fixtures";
import { addMember, clubId } from "./support/seed";

// The donation receipt from the tax data in the settings to the register and its duplicate; the
// PDFs are read back with poppler.

test.use({ clubs: ["Alpha e.V."] });
// Each test walks many steps against a real program; a busy machine needs more than the default.
test.describe.configure({ timeout: 180_000 });

/** Every word's right edge in points, from poppler's word boxes. */
function wordRightEdges(file: string): Array<{ word: string; xMax: number }> {
  const html = execFileSync("pdftotext", ["-bbox", file, "-"], { encoding: "utf8" });
  return [...html.matchAll(/<word xMin="[\d.]+" yMin="[\d.]+" xMax="([\d.]+)" yMax="[\d.]+">([^<]*)<\/word>/g)].map((m) => ({
    word: m[2],
    xMax: Number(m[1]),
  }));
}

test("settings, receipt, register and duplicate", async ({ page, server }) => {
  const club = clubId(server);
  addMember(server, club, {
    first_name: "Anna",
    last_name: "Adler",
    member_number: "12",
    date_of_birth: "1980-04-02",
    address_street: "Lindenweg 3",
    address_zip: "12345",
    address_city: "Musterstadt",
  });
  addMember(server, club, { first_name: "Anna", last_name: "Adler", member_number: "13", date_of_birth: "1999-12-31" });
  addMember(server, club, { first_name: "Ina", last_name: "Inaktiv", status: "inactive" });
  const dialogs = await answerDialogs(page);

  // Without the club's tax data the receipt is refused, naming what is missing.
  await page.goto(`${server.url}#/donation-receipts`);
  await expect(page.getByRole("heading", { level: 1 })).toHaveText("Spendenquittungen");
  const form = page.getByTestId("receipt-form");
  const donors = form.getByRole("listbox", { name: "Mitglied / Spender" });
  const search = form.getByRole("combobox", { name: "Mitglied / Spender: Suche" });
  // Both namesakes, told apart by number and birth date; the inactive member is not offered.
  await expect(donors.getByRole("option")).toHaveText([/Adler, Anna\s*Nr. 12 · geb. 02.04.1980/, /Adler, Anna\s*Nr. 13 · geb. 31.12.1999/]);
  await search.fill("13");
  await expect(donors.getByRole("option")).toHaveText([/Nr. 13/]);
  await search.fill("adler 12");
  await donors.getByRole("option", { name: /Nr. 12/ }).click();
  await expect(page.getByTestId("donor-address")).toHaveText(/Anna Adler\s*Lindenweg 3\s*12345 Musterstadt/);
  await page.getByLabel("Betrag (EUR) *").fill("987654,32");
  await page.getByLabel("Datum der Zuwendung *").fill("2026-10-10");
  const create = page.getByRole("button", { name: "Spendenquittung als PDF erstellen" });
  const file = path.join(server.dataHome, "quittung.pdf");
  dialogs.save = file;
  await create.click();
  await expect.poll(() => dialogs.messages.at(-1)).toMatch(/^Fehler: Zuwendungsbestätigungen können erst erstellt werden.*Es fehlt: Finanzamt, Steuernummer/);

  // The tax data, entered on the settings screen.
  await page.goto(`${server.url}#/settings`);
  const tax = page.getByTestId("tax-exemption");
  await expect(tax.getByTestId("tax-missing")).toContainText("Finanzamt, Steuernummer");
  await tax.getByLabel("Finanzamt *").fill("Musterstadt");
  await tax.getByLabel("Steuernummer *").fill("12/345/67890");
  await tax.getByLabel("Art des Bescheids *").selectOption("exemption_notice");
  await tax.getByLabel("Datum des Bescheids *").fill("2025-06-01");
  await tax.getByLabel("Steuerbegünstigte Zwecke *").fill("Förderung des Sports");
  await tax.getByLabel("Mitgliedsbeiträge dürfen bestätigt werden").check();
  await tax.getByRole("button", { name: "Steuerdaten speichern" }).click();
  await expect(tax.getByRole("status")).toHaveText("Steuerdaten gespeichert.");
  await expect(tax.getByTestId("tax-missing")).toHaveCount(0);

  // The receipt.
  await page.goto(`${server.url}#/donation-receipts`);
  await search.fill("adler 12");
  await donors.getByRole("option", { name: /Nr. 12/ }).click();
  await page.getByLabel("Betrag (EUR) *").fill("987654,32");
  await page.getByLabel("Datum der Zuwendung *").fill("2026-10-10");
  await page.getByLabel("Es handelt sich um einen Mitgliedsbeitrag").check();
  await create.click();
  await expect.poll(() => dialogs.messages.at(-1)).toBe("Spendenquittung wurde erstellt!");
  expect(dialogs.suggested.at(-1)).toBe("spendenquittung_2026-10-10.pdf");

  const text = execFileSync("pdftotext", [file, "-"], { encoding: "utf8" });
  for (const expected of [
    "Anna Adler",
    "987654,32 EUR",
    // pdftotext joins the word broken at the line's end again.
    "neunhundertsiebenundachtzigtausendsechshundertvierundfünfzig Euro und zweiunddreißig Cent",
    "10.10.2026",
    "Finanzamtes Musterstadt, StNr. 12/345/67890, vom 01.06.2025",
    "Es handelt sich um einen Mitgliedsbeitrag.",
  ]) {
    expect(text).toContain(expected);
  }
  // 185 mm is the right margin: no word passes it.
  const words = wordRightEdges(file);
  expect(words.length).toBeGreaterThan(100);
  expect(words.map((w) => w.word)).toContain("neunhundertsiebenundachtzigtausendsechshundert-");
  for (const w of words) expect(w.xMax, w.word).toBeLessThanOrEqual(185 * 2.834646 + 0.5);

  // The register lists it; search and year filter narrow it.
  const register = page.getByTestId("receipt-register");
  await expect(register.getByRole("row", { name: /2026-0001/ })).toContainText("Anna Adler");
  await expect(register.getByRole("row", { name: /2026-0001/ })).toContainText("Mitgliedsbeitrag");
  await register.getByLabel("Register durchsuchen").fill("zander");
  await expect(register.getByText("Keine Zuwendungsbestätigungen gefunden.")).toBeVisible();
  await register.getByLabel("Register durchsuchen").fill("adler");
  await expect(register.getByRole("row", { name: /2026-0001/ })).toBeVisible();
  await register.getByLabel("Jahr").selectOption("2025");
  await expect(register.getByText("Keine Zuwendungsbestätigungen gefunden.")).toBeVisible();
  await register.getByLabel("Jahr").selectOption("2026");

  // The duplicate is the issued file, byte for byte.
  const duplicate = path.join(server.dataHome, "duplikat.pdf");
  dialogs.save = duplicate;
  await register.getByRole("button", { name: "Duplikat 2026-0001" }).click();
  await expect.poll(() => dialogs.messages.at(-1)).toBe("Duplikat von 2026-0001 wurde gespeichert.");
  expect(dialogs.suggested.at(-1)).toBe("zuwendungsbestaetigung_2026-0001_duplikat.pdf");
  expect(readFileSync(duplicate).equals(readFileSync(file))).toBe(true);

  // Deleting from the register asks first, naming the receipt; "Abbrechen" keeps it.
  const ask = page.getByRole("dialog", { name: "Zuwendungsbestätigung 2026-0001 (Anna Adler, 987.654,32\u00a0€) aus dem Register löschen?" });
  await register.getByRole("button", { name: "2026-0001 löschen" }).click();
  await expect(ask).toContainText("Die gespeicherte Kopie wird ebenfalls gelöscht; die Nummer wird nicht erneut vergeben.");
  await ask.getByRole("button", { name: "Abbrechen" }).click();
  await expect(ask).toHaveCount(0);
  expect(dialogs.commands).not.toContain("delete_donation_receipt");
  await expect(register.getByRole("row", { name: /2026-0001/ })).toBeVisible();
  await register.getByRole("button", { name: "2026-0001 löschen" }).click();
  await ask.getByRole("button", { name: "Löschen" }).click();
  await expect(register.getByText("Keine Zuwendungsbestätigungen gefunden.")).toBeVisible();
  expect(server.call<unknown[]>("list_donation_receipts", { clubId: club })).toEqual([]);
});

test("a collective receipt for a member's donations booked in the cash book", async ({ page, server }) => {
  const club = clubId(server);
  const member = addMember(server, club, { first_name: "Bernd", last_name: "Brandt", member_number: "7" });
  for (const [key, value] of [
    ["tax_office", "Musterstadt"],
    ["tax_number", "12/345/67890"],
    ["tax_notice_kind", "exemption_notice"],
    ["tax_notice_date", "2025-06-01"],
    ["tax_purposes", "Förderung des Sports"],
    ["tax_fees_confirmable", "false"],
  ]) {
    server.call("set_setting", { clubId: club, key, value });
  }
  const year = new Date().getFullYear() - 1;
  for (const [date, amount] of [
    [`${year}-03-01`, 5000],
    [`${year}-09-15`, 12550],
  ] as const) {
    server.call("create_cashbook_entry", {
      entry: { club_id: club, date, description: "Spende", category: "Spenden", amount, entry_type: "income", fiscal_year: year, member_id: member.id },
    });
  }
  const dialogs = await answerDialogs(page);
  await page.goto(`${server.url}#/donation-receipts`);
  const picker = page.getByRole("listbox", { name: "Mitglied für die Sammelbestätigung" });
  await picker.getByRole("option", { name: /Brandt, Bernd/ }).click();
  const file = path.join(server.dataHome, "sammel.pdf");
  dialogs.save = file;
  await page.getByRole("button", { name: "Sammelbestätigung erstellen" }).click();
  await expect.poll(() => dialogs.messages.at(-1)).toBe(`Sammelbestätigung ${year + 1}-0001 wurde erstellt.`);
  const text = execFileSync("pdftotext", ["-layout", file, "-"], { encoding: "utf8" });
  expect(text).toContain("Sammelbestätigung über Geldzuwendungen/Mitgliedsbeiträge");
  expect(text).toContain("175,50 EUR");
  expect(text).toMatch(new RegExp(`01\\.03\\.${year}\\s+Geldzuwendung\\s+nein\\s+50,00 EUR`));
  expect(text).toMatch(new RegExp(`15\\.09\\.${year}\\s+Geldzuwendung\\s+nein\\s+125,50 EUR`));
  await expect(page.getByTestId("receipt-register").getByRole("row", { name: /Sammelbestätigung/ })).toContainText("Bernd Brandt");

  // "For all members" asks first, with the count and the sum; declined, no folder is asked for and nothing is issued.
  const candidates = server.call<Array<{ total_amount: number }>>("list_collective_receipt_candidates", { clubId: club, year });
  expect(candidates.map((c) => c.total_amount)).toEqual([17550]);
  const issued = () => server.call<unknown[]>("list_donation_receipts", { clubId: club }).length;
  const before = issued();
  const ask = page.getByRole("dialog", { name: `1 Sammelbestätigungen für ${year} erstellen (zusammen 175,50\u00a0€)?` });
  const asked = dialogs.asked.length;
  await page.getByRole("button", { name: "Für alle Mitglieder mit Zahlungen…" }).click();
  await expect(ask).toContainText("Jede erhält eine neue Nummer und wird ins Register eingetragen");
  await ask.getByRole("button", { name: "Abbrechen" }).click();
  await expect(ask).toHaveCount(0);
  expect(dialogs.asked.length).toBe(asked);
  expect(issued()).toBe(before);

  // Confirmed, the folder is asked for and every candidate gets its receipt.
  const folder = path.join(server.dataHome, "sammel-alle");
  mkdirSync(folder);
  dialogs.open = folder;
  await page.getByRole("button", { name: "Für alle Mitglieder mit Zahlungen…" }).click();
  await ask.getByRole("button", { name: "Erstellen" }).click();
  await expect.poll(() => dialogs.messages.at(-1)).toBe(`1 Sammelbestätigungen für ${year} erstellt in ${folder}.`);
  expect(issued()).toBe(before + 1);
  expect(readdirSync(folder)).toHaveLength(1);
});
