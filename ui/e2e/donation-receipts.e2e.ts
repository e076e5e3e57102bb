import { execFileSync } from "node:child_process";
import path from "node:path";
import { answerDialogs } from "./support/dialogs";
import { expect, test } from "./support/fixtures";
import { addMember, clubId } from "./support/seed";

// The donation receipt written by the program and read back with poppler's pdftotext.

test.use({ clubs: ["Alpha e.V."] });
// Each test walks many steps against a real program; a busy machine needs more than the default.
test.describe.configure({ timeout: 120_000 });

test("a receipt for an active member, read back from the PDF", async ({ page, server }) => {
  const club = clubId(server);
  addMember(server, club, {
    first_name: "Anna",
    last_name: "Adler",
    member_number: "12",
    address_street: "Lindenweg 3",
    address_zip: "12345",
    address_city: "Musterstadt",
  });
  addMember(server, club, { first_name: "Ina", last_name: "Inaktiv", status: "inactive" });
  const dialogs = await answerDialogs(page);
  await page.goto(`${server.url}#/donation-receipts`);
  await expect(page.getByRole("heading", { level: 1 })).toHaveText("Spendenquittungen");

  const donor = page.getByLabel("Mitglied / Spender *");
  await expect(donor.locator("option")).toHaveText(["Mitglied auswählen...", "Adler, Anna (12)"]);
  const button = page.getByRole("button", { name: "Spendenquittung als PDF erstellen" });
  await expect(button).toBeDisabled();
  await donor.selectOption({ label: "Adler, Anna (12)" });
  await expect(page.getByTestId("donor-address")).toHaveText(/Anna Adler\s*Lindenweg 3\s*12345 Musterstadt/);

  // Zero is no donation.
  await page.getByLabel("Betrag (EUR) *").fill("0");
  await button.click();
  await expect.poll(() => dialogs.messages).toEqual(["Bitte einen gültigen Betrag eingeben."]);
  expect(dialogs.suggested).toEqual([]);

  await page.getByLabel("Betrag (EUR) *").fill("123,45");
  await page.getByLabel("Datum der Zuwendung *").fill("2025-06-30");
  await page.getByLabel("Es handelt sich um einen Mitgliedsbeitrag").check();
  const file = path.join(server.dataHome, "quittung.pdf");
  dialogs.save = file;
  await button.click();
  await expect.poll(() => dialogs.messages.at(-1)).toBe("Spendenquittung wurde erstellt!");
  expect(dialogs.suggested).toEqual(["spendenquittung_2025-06-30.pdf"]);

  const text = execFileSync("pdftotext", ["-layout", file, "-"], { encoding: "utf8" });
  expect(text).toContain("Anna Adler");
  expect(text).toContain("Lindenweg 3");
  expect(text).toContain("123,45 EUR");
  expect(text).toContain("einhundertdreiundzwanzig Euro und fünfundvierzig Cent");
  expect(text).toContain("2025-06-30");
  expect(text).toContain("Es handelt sich um einen Mitgliedsbeitrag.");
});
