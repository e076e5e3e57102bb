import type { Page } from "@playwright/test";
import { answerDialogs } from "./support/dialogs";
import { expect, test } from "./support/fixtures";
import { clubId, setSetting } from "./support/seed";
import type { RunningServer } from "./support/server";

// The settings screen: club profile, colour scheme, fiscal year, tax categories, own member
// fields and sample data, each saved and read back through the command line.

test.use({ clubs: ["Zeta e.V."] });

const card = (page: Page, id: string) => page.getByTestId(id);
const setting = (server: RunningServer, club: string, key: string) =>
  server.call<string | null>("get_setting", { clubId: club, key });

/** Opens the settings and waits for the three stored settings to be read. */
async function openSettings(page: Page, server: RunningServer) {
  const reads = ["fiscal_year_start", "tax_categories", "custom_fields"].map((key) =>
    page.waitForResponse((r) => r.url().endsWith("/api/invoke") && r.request().postDataJSON()?.args?.key === key),
  );
  const target = `${server.url}#/settings`;
  // The same address again would only be a jump within the page: load it anew instead.
  if (page.url() === target) await page.reload();
  else await page.goto(target);
  await Promise.all(reads);
  await expect(page.getByRole("heading", { level: 1 })).toHaveText("Einstellungen");
}

test("the club profile is saved, an emptied field is left as stored, and a failure is shown", async ({ page, server }) => {
  // Several page loads on a machine that may be busy.
  test.setTimeout(120_000);
  const club = clubId(server);
  server.call("update_club", { id: club, data: { email: "alt@zeta.example", phone: "0123" } });
  const log = await answerDialogs(page);
  await openSettings(page, server);
  const profile = card(page, "profile");
  await expect(profile.getByLabel("Vereinsname *")).toHaveValue("Zeta e.V.");
  await expect(profile.getByLabel("E-Mail")).toHaveValue("alt@zeta.example");

  await profile.getByLabel("Vereinsname *").fill("  Zeta Sportfreunde e.V.  ");
  await profile.getByLabel("E-Mail").fill("");
  await profile.getByLabel("Website").fill("https://zeta.example");
  await profile.getByLabel("Straße").fill("Am Platz 3");
  await profile.getByLabel("PLZ").fill("54321");
  await profile.getByLabel("Ort").fill("Zetadorf");
  await profile.getByRole("button", { name: "Speichern" }).click();
  await expect(profile.getByLabel("Vereinsname *")).toHaveValue("Zeta Sportfreunde e.V.");
  // Said, and the new name shows at once in the sidebar and on the dashboard.
  await expect(page.getByTestId("done-notice")).toHaveText("Vereinsprofil gespeichert.");
  await expect(page.getByTestId("sidebar-club")).toHaveText("Zeta Sportfreunde e.V.");
  expect(server.call("get_club", { id: club })).toMatchObject({
    name: "Zeta Sportfreunde e.V.",
    email: "alt@zeta.example",
    phone: "0123",
    website: "https://zeta.example",
    address_street: "Am Platz 3",
    address_zip: "54321",
    address_city: "Zetadorf",
  });

  // A blank name cannot be saved.
  await profile.getByLabel("Vereinsname *").fill("   ");
  await expect(profile.getByRole("button", { name: "Speichern" })).toBeDisabled();

  log.answers.fail = { update_club: "database is locked" };
  await profile.getByLabel("Vereinsname *").fill("Zeta Neu");
  await profile.getByRole("button", { name: "Speichern" }).click();
  await expect(profile.getByTestId("form-error")).toContainText("Die Datenbank ist gerade durch einen anderen Vorgang belegt.");
  expect(server.call<{ name: string }>("get_club", { id: club }).name).toBe("Zeta Sportfreunde e.V.");
  await expect(page.getByTestId("sidebar-club")).toHaveText("Zeta Sportfreunde e.V.");
  await page.getByRole("link", { name: "Dashboard" }).click();
  await expect(page.getByRole("heading", { level: 1 })).toHaveText("Dashboard – Zeta Sportfreunde e.V.");
});

test("the colour scheme is kept across starts and each saved setting is confirmed", async ({ page, server }) => {
  // Several page loads on a machine that may be busy.
  test.setTimeout(120_000);
  const html = page.locator("html");
  await page.emulateMedia({ colorScheme: "light" });
  await openSettings(page, server);
  await card(page, "theme").getByRole("button", { name: "Dunkel" }).click();
  await expect(page.getByTestId("done-notice")).toHaveText("Darstellung gespeichert.");
  expect(server.call("get_app_preference", { key: "theme" })).toBe("dark");
  // A new start (the page loaded anew) opens dark, with "Dunkel" chosen.
  await openSettings(page, server);
  await expect(html).toHaveClass(/(^|\s)dark(\s|$)/);
  await expect(card(page, "theme").getByRole("button", { name: "Dunkel" })).toHaveAttribute("aria-pressed", "true");

  await card(page, "fiscal-year").getByLabel("Geschäftsjahr beginnt im").selectOption({ label: "Juli" });
  await expect(page.getByTestId("done-notice").filter({ hasText: "Beginn des Geschäftsjahres gespeichert." })).toBeVisible();
  await page.screenshot({ path: test.info().outputPath("settings-dark.png") });

  await card(page, "theme").getByRole("button", { name: "Hell" }).click();
  await openSettings(page, server);
  await expect(html).not.toHaveClass(/(^|\s)dark(\s|$)/);
});

test("the colour scheme is switched from the settings", async ({ page, server }) => {
  await openSettings(page, server);
  const html = page.locator("html");
  const cases: Array<[string, boolean]> = [
    ["Dunkel", true],
    ["Hell", false],
    ["Dunkel", true],
  ];
  for (const [button, dark] of cases) {
    await card(page, "theme").getByRole("button", { name: button }).click();
    await expect(card(page, "theme").getByRole("button", { name: button })).toHaveAttribute("aria-pressed", "true");
    if (dark) await expect(html).toHaveClass(/(^|\s)dark(\s|$)/);
    else await expect(html).not.toHaveClass(/(^|\s)dark(\s|$)/);
  }
});

test("the fiscal year start is stored on choosing, and a failed write is shown and undone", async ({ page, server }) => {
  // Several page loads on a machine that may be busy.
  test.setTimeout(120_000);
  const club = clubId(server);
  setSetting(server, club, "fiscal_year_start", "abc");
  const log = await answerDialogs(page);
  await openSettings(page, server);
  const month = card(page, "fiscal-year").getByLabel("Geschäftsjahr beginnt im");
  // An unreadable stored value shows January.
  await expect(month).toHaveValue("1");
  await month.selectOption({ label: "Oktober" });
  await expect.poll(() => setting(server, club, "fiscal_year_start")).toBe("10");

  await openSettings(page, server);
  await expect(month).toHaveValue("10");

  log.answers.fail = { set_setting: "database is locked" };
  await month.selectOption({ label: "März" });
  await expect(card(page, "fiscal-year").getByTestId("form-error")).toBeVisible();
  await expect(month).toHaveValue("10");
  expect(setting(server, club, "fiscal_year_start")).toBe("10");
});

test("tax categories are edited on screen and stored only by their button", async ({ page, server }) => {
  // Several page loads on a machine that may be busy.
  test.setTimeout(120_000);
  const club = clubId(server);
  await openSettings(page, server);
  const tax = card(page, "tax-categories");
  await expect(tax).toContainText("Keine Kategorien definiert.");

  // Loaded but not saved: leaving the screen stores nothing.
  await tax.getByRole("button", { name: "Standardkategorien laden" }).click();
  await expect(tax.getByRole("listitem")).toHaveText([
    "Ideeller Bereich",
    "Vermögensverwaltung",
    "Zweckbetrieb",
    "Wirtschaftlicher Geschäftsbetrieb",
  ]);
  await page.getByRole("link", { name: "Dashboard" }).click();
  await expect(page.getByRole("heading", { level: 1 })).toHaveText("Dashboard – Zeta e.V.");
  expect(setting(server, club, "tax_categories")).toBeNull();

  await openSettings(page, server);
  await tax.getByRole("button", { name: "Standardkategorien laden" }).click();
  const draft = tax.getByPlaceholder("Neue Kategorie...");
  await draft.fill("  Sponsoring  ");
  await draft.press("Enter");
  await expect(draft).toHaveValue("");
  await draft.fill("   ");
  await tax.getByRole("button", { name: "Hinzufügen" }).click();
  await draft.fill("Sponsoring");
  await tax.getByRole("button", { name: "Hinzufügen" }).click();
  await tax.getByRole("button", { name: "Zweckbetrieb entfernen" }).click();
  await tax.getByRole("button", { name: "Kategorien speichern" }).click();
  const stored = [
    "Ideeller Bereich",
    "Vermögensverwaltung",
    "Wirtschaftlicher Geschäftsbetrieb",
    "Sponsoring",
    "Sponsoring",
  ];
  await expect.poll(() => setting(server, club, "tax_categories")).toBe(JSON.stringify(stored));
  await openSettings(page, server);
  await expect(tax.getByRole("listitem")).toHaveText(stored);
});

test("own member fields are stored with names from their labels; a blank label is dropped", async ({ page, server }) => {
  // Several page loads on a machine that may be busy.
  test.setTimeout(120_000);
  const club = clubId(server);
  await openSettings(page, server);
  const fields = card(page, "custom-fields");
  const rows = fields.getByTestId("custom-field");
  for (let i = 0; i < 3; i++) await fields.getByRole("button", { name: "Feld hinzufügen" }).click();
  await expect(rows).toHaveCount(3);

  await rows.nth(0).getByLabel("Bezeichnung").fill("Trikotgröße");
  await rows.nth(0).getByLabel("Typ").selectOption({ label: "Auswahl" });
  const options = rows.nth(0).getByLabel("Optionen (kommagetrennt)");
  // Typed key by key as a user would; shown split once the field is left.
  await options.pressSequentially("S,M ,, L,");
  await expect(options).toHaveValue("S,M ,, L,");
  await options.press("Tab");
  await expect(options).toHaveValue("S, M, L");
  await options.click();
  await options.press("End");
  await options.pressSequentially(", XL");
  await expect(options).toHaveValue("S, M, L, XL");
  await rows.nth(1).getByLabel("Bezeichnung").fill("   ");
  await rows.nth(2).getByLabel("Bezeichnung").fill("Größe (cm)");
  await rows.nth(2).getByLabel("Typ").selectOption({ label: "Zahl" });
  await fields.getByRole("button", { name: "Felder speichern" }).click();

  const expected = [
    { name: "trikotgr__e", label: "Trikotgröße", type: "select", options: ["S", "M", "L", "XL"] },
    { name: "gr__e__cm_", label: "Größe (cm)", type: "number" },
  ];
  await expect.poll(() => JSON.parse(setting(server, club, "custom_fields") ?? "null")).toEqual(expected);
  await expect(rows).toHaveCount(2);

  await openSettings(page, server);
  await expect(rows).toHaveCount(2);
  await expect(rows.nth(0).getByLabel("Bezeichnung")).toHaveValue("Trikotgröße");
  await expect(rows.nth(0).getByLabel("Optionen (kommagetrennt)")).toHaveValue("S, M, L, XL");
  await expect(rows.nth(1).getByLabel("Typ")).toHaveValue("number");
});

for (const viewport of [
  { width: 1280, height: 800 },
  { width: 900, height: 600 },
]) {
  test.describe(`sample data at ${viewport.width}×${viewport.height}`, () => {
    test.use({ viewport });

    test("asks first, keeps the current club, is reached through the club switcher, and can be deleted again", async ({ page, server }) => {
      // Several page loads on a machine that may be busy.
      test.setTimeout(150_000);
      const log = await answerDialogs(page);
      await openSettings(page, server);
      const sidebar = page.getByRole("complementary");
      await expect(sidebar).toContainText("Zeta e.V.");
      await expect(page.getByTestId("club-switcher")).toHaveCount(0);

      // The question says what will happen; "Abbrechen" creates nothing.
      const sample = card(page, "sample-data");
      await sample.getByRole("button", { name: "Testdaten erstellen" }).click();
      const question = page.getByRole("dialog");
      await expect(question).toContainText("Beispielverein anlegen?");
      await expect(question).toContainText("eigener Beispielverein „TSV Musterstadt 1920 e.V.“");
      await expect(question).toContainText("Ihr eigener Verein und seine Daten bleiben unverändert");
      await question.getByRole("button", { name: "Abbrechen" }).click();
      expect(server.call<unknown[]>("list_clubs", {})).toHaveLength(1);

      await page.evaluate(() => ((window as unknown as { notReloaded: boolean }).notReloaded = true));
      await sample.getByRole("button", { name: "Testdaten erstellen" }).click();
      await page.getByRole("dialog").getByRole("button", { name: "Beispielverein anlegen" }).click();
      await expect(page.getByTestId("done-notice")).toContainText("Testdaten erstellt: 30 Mitglieder");
      // No new start, and the user's own club is still the one worked on.
      expect(await page.evaluate(() => (window as unknown as { notReloaded?: boolean }).notReloaded)).toBe(true);
      const switcher = page.getByTestId("club-switcher");
      await expect(switcher).toBeVisible();
      await expect(switcher.locator("option:checked")).toHaveText("Zeta e.V.");
      await expect(switcher.locator("option")).toHaveText(["TSV Musterstadt 1920 e.V.", "Zeta e.V."]);

      // Switching shows the sample club at once and is kept for the next start.
      await switcher.selectOption({ label: "TSV Musterstadt 1920 e.V." });
      await page.getByRole("link", { name: "Dashboard" }).click();
      await expect(page.getByRole("heading", { level: 1 })).toHaveText("Dashboard – TSV Musterstadt 1920 e.V.");
      await page.reload();
      await expect(page.getByRole("heading", { level: 1 })).toHaveText("Dashboard – TSV Musterstadt 1920 e.V.");
      await expect(page.getByTestId("club-switcher").locator("option:checked")).toHaveText("TSV Musterstadt 1920 e.V.");

      // A second sample club is refused with the program's text.
      await openSettings(page, server);
      await card(page, "sample-data").getByRole("button", { name: "Testdaten erstellen" }).click();
      await page.getByRole("dialog").getByRole("button", { name: "Beispielverein anlegen" }).click();
      await expect.poll(() => log.messages).toEqual(["Fehler: Testdaten wurden bereits erstellt."]);

      // Deleting asks, names what goes, and leaves the user's own club.
      await card(page, "sample-data").getByRole("button", { name: "Beispielverein löschen" }).click();
      const ask = page.getByRole("dialog");
      await expect(ask).toContainText("Beispielverein löschen?");
      await expect(ask).toContainText("Andere Vereine bleiben unverändert");
      await ask.getByRole("button", { name: "Beispielverein löschen" }).click();
      await expect(page.getByTestId("done-notice").filter({ hasText: "Der Beispielverein wurde gelöscht." })).toBeVisible();
      await expect(page.getByTestId("sidebar-club")).toHaveText("Zeta e.V.");
      await expect(page.getByTestId("club-switcher")).toHaveCount(0);
      expect(server.call<Array<{ name: string }>>("list_clubs", {}).map((c) => c.name)).toEqual(["Zeta e.V."]);
    });
  });
}

test("a real club is never deleted as the sample", async ({ server }) => {
  const club = clubId(server);
  expect(() => server.call("delete_sample_club", { clubId: club })).toThrow(/Nur der mit „Testdaten erstellen“ angelegte Beispielverein/);
  expect(server.call<unknown[]>("list_clubs", {})).toHaveLength(1);
});
