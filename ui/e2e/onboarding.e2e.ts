import type { Page } from "@playwright/test";
import { expect, test } from "./support/fixtures";

interface StoredClub {
  name: string;
  club_type: string;
  address_street: string | null;
  address_city: string | null;
  founded_year: number | null;
}

function recordCreateClub(page: Page): Array<Record<string, unknown>> {
  const sent: Array<Record<string, unknown>> = [];
  page.on("request", (req) => {
    if (!req.url().endsWith("/api/invoke")) return;
    const body = req.postDataJSON();
    if (body?.name === "create_club") sent.push(body.args.club);
  });
  return sent;
}

test("a name of only blanks keeps \"Weiter\" disabled", async ({ page, server }) => {
  await page.goto(server.url);
  const next = page.getByRole("button", { name: "Weiter" });
  await expect(next).toBeDisabled();
  await page.getByLabel("Vereinsname *").fill("   ");
  await expect(next).toBeDisabled();
  await page.getByLabel("Vereinsname *").fill(" TSV ");
  await expect(next).toBeEnabled();
});

test("\"Zurück\" keeps the entries of the first step", async ({ page, server }) => {
  await page.goto(server.url);
  await page.getByLabel("Vereinsname *").fill("Chor Harmonie");
  await page.getByLabel("Vereinstyp").selectOption("musikverein");
  await page.getByRole("button", { name: "Weiter" }).click();
  await expect(page.getByText("Adresse & Kontakt")).toBeVisible();
  await expect(page.getByText("Optional - können Sie später ergänzen.")).toBeVisible();
  await page.getByRole("button", { name: "Zurück" }).click();
  await expect(page.getByLabel("Vereinsname *")).toHaveValue("Chor Harmonie");
  await expect(page.getByLabel("Vereinstyp")).toHaveValue("musikverein");
});

const cases: Array<{
  title: string;
  name: string;
  type?: string;
  fields: Record<string, string>;
  sent: Record<string, unknown>;
}> = [
  {
    title: "name only: the record holds just name and type",
    name: "  TSV Musterstadt 1920 e.V. ",
    fields: {},
    sent: { name: "TSV Musterstadt 1920 e.V.", club_type: "sportverein" },
  },
  {
    title: "address, contact and founding year",
    name: "Förderverein Schule",
    type: "foerderverein",
    fields: { Straße: "Schulweg 2", PLZ: "54321", Ort: "Beispielstadt", Gründungsjahr: "1920" },
    sent: {
      name: "Förderverein Schule",
      club_type: "foerderverein",
      address_street: "Schulweg 2",
      address_zip: "54321",
      address_city: "Beispielstadt",
      founded_year: 1920,
    },
  },
];

for (const c of cases) {
  test(`creating a club (${c.title}) lands on its dashboard`, async ({ page, server }) => {
    const sent = recordCreateClub(page);
    await page.goto(server.url);
    await page.getByLabel("Vereinsname *").fill(c.name);
    if (c.type) await page.getByLabel("Vereinstyp").selectOption(c.type);
    await page.getByRole("button", { name: "Weiter" }).click();
    for (const [label, value] of Object.entries(c.fields)) await page.getByLabel(label, { exact: true }).fill(value);
    await page.getByRole("button", { name: "Verein erstellen" }).click();

    const name = String(c.sent.name);
    await expect(page.getByRole("heading", { level: 1 })).toHaveText(`Dashboard – ${name}`);
    expect(new URL(page.url()).hash).toBe("#/");
    await expect(page.getByTestId("sidebar-club")).toHaveText(name);
    expect(sent).toEqual([c.sent]);

    const stored = server.call<StoredClub[]>("list_clubs", {});
    expect(stored).toHaveLength(1);
    expect(stored[0]).toMatchObject({
      name,
      club_type: c.sent.club_type,
      address_street: c.sent.address_street ?? null,
      address_city: c.sent.address_city ?? null,
      founded_year: c.sent.founded_year ?? null,
    });
  });
}

test("a refused club shows the program's text and keeps the entries", async ({ page, server }) => {
  await page.goto(server.url);
  await page.getByLabel("Vereinsname *").fill("TSV Beispiel");
  await page.getByRole("button", { name: "Weiter" }).click();
  await page.getByLabel("Ort", { exact: true }).fill("Musterstadt");
  // Beyond a 32-bit year: the program refuses the record and stores nothing.
  await page.getByLabel("Gründungsjahr").fill("99999999999");
  // Hold the call back to see the button while it runs; it then goes through unchanged.
  let release!: () => void;
  const held = new Promise<void>((r) => (release = r));
  await page.route("**/api/invoke", async (route) => {
    if (route.request().postDataJSON()?.name === "create_club") await held;
    await route.continue();
  });
  await page.getByRole("button", { name: "Verein erstellen" }).click();
  await expect(page.getByRole("button", { name: "Wird erstellt..." })).toBeDisabled();
  release();

  const error = page.getByRole("alert");
  await expect(error).toContainText("99999999999");
  await expect(page.getByRole("button", { name: "Verein erstellen" })).toBeEnabled();
  await expect(page.getByLabel("Ort", { exact: true })).toHaveValue("Musterstadt");
  expect(new URL(page.url()).hash).toBe("#/onboarding");
  expect(server.call<unknown[]>("list_clubs", {})).toEqual([]);

  await page.getByLabel("Gründungsjahr").fill("1920");
  await page.getByRole("button", { name: "Verein erstellen" }).click();
  await expect(page.getByRole("heading", { level: 1 })).toHaveText("Dashboard – TSV Beispiel");
  expect(server.call<Array<{ founded_year: number }>>("list_clubs", {})).toMatchObject([
    { name: "TSV Beispiel", address_city: "Musterstadt", founded_year: 1920 },
  ]);
});

test("an empty club shows zero figures and the three empty texts", async ({ page, server }) => {
  await page.goto(server.url);
  await page.getByLabel("Vereinsname *").fill("Leerer Verein");
  await page.getByRole("button", { name: "Weiter" }).click();
  await page.getByRole("button", { name: "Verein erstellen" }).click();
  await expect(page.getByRole("heading", { level: 1 })).toHaveText("Dashboard – Leerer Verein");

  const card = (title: string) => page.getByTestId("stat-card").filter({ hasText: title });
  await expect(card("Aktive Mitglieder").getByTestId("stat-value")).toHaveText("0");
  await expect(card("Aktive Mitglieder")).toContainText("0 gesamt");
  await expect(card("Kommende Termine").getByTestId("stat-value")).toHaveText("0");
  await expect(card("Offene Beiträge").getByTestId("stat-value")).toHaveText("0");
  await expect(card("Kassenstand").getByTestId("stat-value")).toHaveText("0,00\u00a0€");
  await expect(page.getByTestId("upcoming-events")).toContainText("Keine kommenden Termine.");
  await expect(page.getByTestId("recent-messages")).toContainText("Keine Nachrichten.");
  await expect(page.getByTestId("upcoming-birthdays")).toContainText("Keine Geburtstage in den nächsten 30 Tagen.");
});

test.describe("with an existing club", () => {
  test.use({ clubs: ["Alpha e.V."] });

  test("the dashboard asks for its figures with the exact arguments", async ({ page, server }) => {
    const calls: Array<{ name: string; args: Record<string, unknown> }> = [];
    page.on("request", (req) => {
      if (req.url().endsWith("/api/invoke")) calls.push(req.postDataJSON());
    });
    await page.goto(server.url);
    await expect(page.getByRole("heading", { level: 1 })).toHaveText("Dashboard – Alpha e.V.");
    const [club] = server.call<Array<{ id: string }>>("list_clubs", {});
    await expect
      .poll(() =>
        calls
          .filter((c) => c.name !== "list_clubs")
          .sort((a, b) => a.name.localeCompare(b.name) || JSON.stringify(a.args).localeCompare(JSON.stringify(b.args))),
      )
      .toEqual([
        // The program's own choices: the club worked on last and the colour scheme.
        { name: "get_app_preference", args: { key: "current_club_id" } },
        { name: "get_app_preference", args: { key: "theme" } },
        { name: "get_dashboard_stats", args: { clubId: club.id } },
        { name: "get_recent_messages", args: { clubId: club.id, limit: 5 } },
        // The backup reminder's question for the time of the last backup.
        { name: "get_setting", args: { clubId: club.id, key: "last_backup_at" } },
        { name: "get_upcoming_birthdays", args: { clubId: club.id, days: 30 } },
        { name: "get_upcoming_events", args: { clubId: club.id, limit: 5 } },
        // Repeating events, shown on each of their dates among the coming events.
        { name: "list_repeating_events", args: { clubId: club.id, until: "9999-12-31" } },
      ]);
  });

  test("the figures come from the club's records", async ({ page, server }) => {
    const [club] = server.call<Array<{ id: string }>>("list_clubs", {});
    const member = (first: string, status: string) =>
      server.call("create_member", { member: { club_id: club.id, first_name: first, last_name: "Muster", status, join_date: "2020-01-01" } });
    member("Anna", "active");
    member("Ben", "active");
    member("Carla", "inactive");
    await page.goto(server.url);
    const card = page.getByTestId("stat-card").filter({ hasText: "Aktive Mitglieder" });
    await expect(card.getByTestId("stat-value")).toHaveText("2");
    await expect(card).toContainText("3 gesamt");
  });
});
