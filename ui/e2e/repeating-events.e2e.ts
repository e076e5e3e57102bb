import { expect, test } from "./support/fixtures";
import { clubId } from "./support/seed";

// Repeating events on every date they fall on, German type labels from one table, times, and an
// end before the start refused by the form and by the program.

test.use({ clubs: ["Alpha e.V."] });
test.describe.configure({ timeout: 120_000 });

const pad2 = (n: number) => String(n).padStart(2, "0");
const iso = (d: Date) => `${d.getFullYear()}-${pad2(d.getMonth() + 1)}-${pad2(d.getDate())}`;

/** The dates of the current month that fall on the weekday of `first`, from `first` on. */
function weeklyDatesThisMonth(first: Date): string[] {
  const now = new Date();
  const dates: string[] = [];
  for (let d = new Date(now.getFullYear(), now.getMonth(), 1); d.getMonth() === now.getMonth(); d.setDate(d.getDate() + 1)) {
    if (d.getDay() === first.getDay() && d >= first) dates.push(iso(d));
  }
  return dates;
}

for (const viewport of [
  { width: 1280, height: 800 },
  { width: 900, height: 600 },
]) {
  for (const colorScheme of ["light", "dark"] as const) {
    test(`a weekly event shows on every date of the month and in the next events (${viewport.width}×${viewport.height}, ${colorScheme})`, async ({ page, server }) => {
      await page.setViewportSize(viewport);
      await page.emulateMedia({ colorScheme });
      const club = clubId(server);
      // Begun five weeks before this month: the month holds only repetitions, none is stored.
      const now = new Date();
      const first = new Date(now.getFullYear(), now.getMonth(), 1);
      first.setDate(first.getDate() - 35);
      const training = server.call<{ id: string }>("create_event", {
        event: {
          club_id: club,
          title: "Jugendtraining",
          event_type: "training",
          location: "Halle",
          start_date: `${iso(first)}T18:00:00`,
          end_date: `${iso(first)}T19:30:00`,
          recurrence_rule: "FREQ=WEEKLY",
        },
      });

      await page.goto(`${server.url}#/calendar`);
      const expected = weeklyDatesThisMonth(first);
      for (const date of expected) {
        await expect(page.getByTestId(`day-${date}`).getByTestId("event-chip"), date).toHaveText("Jugendtraining");
      }
      await expect(page.getByTestId("month-grid").getByTestId("event-chip")).toHaveCount(expected.length);
      if (colorScheme === "dark") await expect(page.locator("html")).toHaveClass(/(^|\s)dark(\s|$)/);
      await page.screenshot({ path: test.info().outputPath(`calendar-${viewport.width}-${colorScheme}.png`) });

      await page.getByRole("button", { name: "Liste" }).click();
      const cards = page.getByTestId("event-card");
      await expect(cards).toHaveCount(expected.length);
      await expect(cards.first()).toContainText("Training");
      await expect(cards.first()).toContainText(/\d{2}\.\d{2}\.\d{4}, 18:00 – 19:30 Uhr/);
      await expect(cards.first()).toContainText(/Jede Woche am (Montag|Dienstag|Mittwoch|Donnerstag|Freitag|Samstag|Sonntag)/);

      // Every showing opens the one stored event.
      await cards.first().click();
      await expect(page).toHaveURL(new RegExp(`#/calendar/${training.id}$`));

      // The dashboard lists each coming date of the training.
      await page.getByRole("link", { name: "Dashboard" }).click();
      const next = page.getByTestId("upcoming-events").getByRole("link");
      await expect(next).toHaveCount(5);
      await expect(next.filter({ hasText: "Jugendtraining" })).toHaveCount(5);
      await expect(next.first()).toContainText("Training · Halle");
      await expect(next.first()).toContainText("18:00 Uhr");
    });
  }
}

test("every type reads German on the event page, in its form and on the dashboard", async ({ page, server }) => {
  const club = clubId(server);
  const year = new Date().getFullYear() + 1;
  const types: Array<[string, string]> = [
    ["assembly", "Versammlung"],
    ["meeting", "Sitzung"],
    ["competition", "Wettkampf"],
  ];
  const ids: string[] = [];
  for (const [i, [type]] of types.entries()) {
    ids.push(
      server.call<{ id: string }>("create_event", {
        event: { club_id: club, title: `Termin ${type}`, event_type: type, start_date: `${year}-01-1${i}T19:00:00`, end_date: `${year}-01-1${i}T21:00:00` },
      }).id,
    );
  }
  for (const [i, [type, label]] of types.entries()) {
    await page.goto(`${server.url}#/calendar/${ids[i]}`);
    await expect(page.getByRole("heading", { level: 1 })).toHaveText(`Termin ${type}`);
    await expect(page.getByText(label, { exact: true })).toBeVisible();
    await expect(page.getByText(type, { exact: true })).toHaveCount(0);
    await expect(page.getByTestId("event-when")).toHaveText(`1${i}.01.${year}, 19:00 – 21:00 Uhr`);
    await page.getByRole("button", { name: "Bearbeiten" }).click();
    await expect(page.getByRole("dialog").getByLabel("Typ").locator("option:checked")).toHaveText(label);
    await page.getByRole("dialog").getByRole("button", { name: "Abbrechen" }).click();
  }
  await page.getByRole("link", { name: "Dashboard" }).click();
  const next = page.getByTestId("upcoming-events").getByRole("link");
  await expect(next).toHaveText([/Versammlung/, /Sitzung/, /Wettkampf/]);
});

test("an end before the start is refused by the form and by the program", async ({ page, server }) => {
  const club = clubId(server);
  await page.goto(`${server.url}#/calendar`);
  await page.getByRole("button", { name: "Neuer Termin" }).click();
  const dialog = page.getByRole("dialog", { name: "Neuer Termin" });
  await dialog.getByLabel("Titel *").fill("Vorstandssitzung");
  await dialog.getByLabel("Von").fill("20:00");
  await dialog.getByLabel("Bis").fill("18:00");
  await expect(dialog.getByTestId("event-time-problem")).toHaveText("Das Ende liegt vor dem Beginn. Bitte prüfen Sie „Von“ und „Bis“.");
  await expect(dialog.getByRole("button", { name: "Erstellen" })).toBeDisabled();
  await dialog.getByLabel("Bis").fill("21:00");
  await expect(dialog.getByTestId("event-time-problem")).toHaveCount(0);
  await expect(dialog.getByRole("button", { name: "Erstellen" })).toBeEnabled();
  // The repetition in plain words.
  await dialog.getByLabel("Wiederholung").selectOption({ label: "Alle 2 Wochen" });
  await expect(dialog).toContainText(/Alle 2 Wochen am (Montag|Dienstag|Mittwoch|Donnerstag|Freitag|Samstag|Sonntag)/);

  for (const [start, end] of [
    ["2027-01-12T20:00:00", "2027-01-12T18:00:00"],
    ["2027-01-12T20:00:00", "2027-01-11"],
  ]) {
    expect(() =>
      server.call("create_event", { event: { club_id: club, title: "X", start_date: start, end_date: end } }),
    ).toThrow(/Das Ende des Termins liegt vor seinem Beginn/);
  }
  const ok = server.call<{ id: string }>("create_event", {
    event: { club_id: club, title: "Ganzer Tag", start_date: "2027-01-12T20:00:00", end_date: "2027-01-12" },
  });
  expect(() => server.call("update_event", { id: ok.id, data: { start_date: "2027-01-13T08:00:00" } })).toThrow(
    /Das Ende des Termins liegt vor seinem Beginn/,
  );
  expect(server.call<{ start_date: string }>("get_event", { eventId: ok.id }).start_date).toBe("2027-01-12T20:00:00");
});
