import type { Page } from "@playwright/test";
import { expect, test } from "./support/fixtures";
import type { RunningServer } from "./support/server";

// The calendar and the event page against the program, with members and events written through
// the command line on its data folder and every change read back the same way.

test.use({ clubs: ["Alpha e.V."] });
// Each test walks through a whole screen with several program calls on a shared machine.
test.describe.configure({ timeout: 90_000 });

interface Row {
  id: string;
}
interface StoredEvent extends Row {
  title: string;
  start_date: string;
  end_date: string | null;
  event_type: string;
  description: string | null;
  cancelled: number;
  cancel_reason: string | null;
}
interface Attendance {
  member_id: string;
  member_name: string;
  present: boolean;
}

const pad2 = (n: number) => String(n).padStart(2, "0");

function clubOf(server: RunningServer): string {
  return server.call<Row[]>("list_clubs", {})[0].id;
}

function member(server: RunningServer, clubId: string, first: string, last: string, extra: Record<string, unknown> = {}): string {
  return server.call<Row>("create_member", {
    member: { club_id: clubId, first_name: first, last_name: last, join_date: "2020-01-01", ...extra },
  }).id;
}

function event(server: RunningServer, clubId: string, fields: Record<string, unknown>): string {
  return server.call<Row>("create_event", { event: { club_id: clubId, title: "Termin", ...fields } }).id;
}

const getEvent = (server: RunningServer, id: string) => server.call<StoredEvent>("get_event", { eventId: id });

/** The current month of the browser's clock in the zone the page runs in. */
async function shownMonth(page: Page): Promise<{ year: number; month: number; days: number }> {
  return page.evaluate(() => {
    const d = new Date();
    return { year: d.getFullYear(), month: d.getMonth() + 1, days: new Date(d.getFullYear(), d.getMonth() + 1, 0).getDate() };
  });
}

async function openCalendar(page: Page, server: RunningServer) {
  await page.goto(`${server.url}#/calendar`);
  await expect(page.getByRole("heading", { level: 1 })).toHaveText("Kalender");
}

const dayCell = (page: Page, iso: string) => page.getByTestId(`day-${iso}`);

test("an event made from a day cell appears in the grid, its chip opens its page", async ({ page, server }) => {
  const clubId = clubOf(server);
  await page.goto(server.url);
  await expect(page.getByRole("heading", { level: 1 })).toHaveText("Dashboard – Alpha e.V.");
  const { year, month } = await shownMonth(page);
  const day = `${year}-${pad2(month)}-15`;
  // Three events already on that day: two chips and "+1 weitere" before the new one comes.
  for (const [title, time] of [["Frühsport", "07:00"], ["Vorstand", "19:00"], ["Stammtisch", "21:00"]]) {
    event(server, clubId, { title, start_date: `${day}T${time}:00` });
  }
  await openCalendar(page, server);
  const cell = dayCell(page, day);
  await expect(cell.getByRole("button")).toHaveText(["Frühsport", "Vorstand"]);
  await expect(cell).toContainText("+1 weitere");

  await cell.click({ position: { x: 5, y: 70 } });
  const dialog = page.getByRole("dialog", { name: "Neuer Termin" });
  await expect(dialog.getByLabel("Datum *")).toHaveValue(day);
  await expect(dialog.getByRole("button", { name: "Erstellen" })).toBeDisabled();
  await dialog.getByLabel("Titel *").fill("  Sommerfest  ");
  await dialog.getByLabel("Typ").selectOption({ label: "Wettkampf" });
  await dialog.getByLabel("Von").fill("17:30");
  await dialog.getByLabel("Bis").fill("16:00");
  // An end before the start cannot be created.
  await expect(dialog.getByRole("button", { name: "Erstellen" })).toBeDisabled();
  await dialog.getByLabel("Bis").fill("19:00");
  await dialog.getByLabel("Ort").fill("Vereinsheim");
  await dialog.getByLabel("Wiederholung").selectOption({ label: "Monatlich" });
  await dialog.getByRole("button", { name: "Erstellen" }).click();
  await expect(dialog).toBeHidden();
  await expect(cell).toContainText("+2 weitere");

  const stored = server.call<StoredEvent[]>("list_events", {
    clubId,
    range: { from: day, to: `${day}T23:59:59` },
  });
  const created = stored.find((e) => e.title === "Sommerfest");
  // Local date-times without a zone.
  expect(created).toMatchObject({
    start_date: `${day}T17:30:00`,
    end_date: `${day}T19:00:00`,
    event_type: "competition",
    location: "Vereinsheim",
    recurrence_rule: "FREQ=MONTHLY",
    description: null,
  });

  // The list view: sorted by start, the calendar's own type label.
  await page.getByRole("button", { name: "Liste", exact: true }).click();
  const cards = page.getByTestId("event-card");
  await expect(cards).toHaveCount(4);
  await expect(cards.nth(0)).toContainText("Frühsport");
  await expect(cards.nth(1)).toContainText("Sommerfest");
  await expect(cards.nth(1)).toContainText("Wettkampf");
  await expect(cards.nth(1)).toContainText(`15.${pad2(month)}.${year}, 17:30`);
  await page.getByRole("button", { name: "Monat", exact: true }).click();
  // The day's chips in the order of their times, the new event among them.
  await expect(cell.getByRole("button")).toHaveText(["Frühsport", "Sommerfest"]);

  await cell.getByRole("button", { name: "Frühsport" }).click();
  await expect(page).toHaveURL(/#\/calendar\/[0-9a-f-]{36}$/);
  await expect(page.getByRole("heading", { level: 1 })).toHaveText("Frühsport");
  await expect(page.getByRole("dialog")).toHaveCount(0);
});

for (const viewport of [
  { width: 1280, height: 800 },
  { width: 900, height: 600 },
]) {
  test(`attendance of a group's training: group filter and "Alle der Gruppe auswählen" (${viewport.width}×${viewport.height})`, async ({ page, server }) => {
    await page.setViewportSize(viewport);
    const clubId = clubOf(server);
    const youth = server.call<{ id: string }>("create_group", { group: { club_id: clubId, name: "Jugend" } }).id;
    for (const [first, last] of [["Lena", "Jung"], ["Tim", "Jung"], ["Otto", "Alt"]]) {
      const id = member(server, clubId, first, last);
      if (last === "Jung") server.call("add_member_to_group", { groupId: youth, memberId: id });
    }
    const id = event(server, clubId, { title: "Jugendtraining", start_date: "2026-03-30T18:00:00" });
    await page.goto(`${server.url}#/calendar/${id}`);
    await page.getByRole("button", { name: "Anwesenheit erfassen" }).click();
    const picker = page.getByTestId("attendance-edit");
    await picker.getByLabel("Gruppe").selectOption({ label: "Jugend" });
    await expect(picker.getByRole("listbox").getByRole("option")).toHaveCount(2);
    await picker.getByRole("button", { name: "Alle der Gruppe auswählen" }).click();
    await expect(picker.getByTestId("picker-count")).toHaveText("2 ausgewählt");
    await page.getByRole("button", { name: "Speichern" }).click();
    await expect(page.getByRole("button", { name: "Anwesenheit erfassen" })).toBeVisible();
    const stored = server.call<Attendance[]>("get_event_attendance", { eventId: id }).map((a) => `${a.member_name} ${a.present}`);
    expect(stored.sort()).toEqual(["Lena Jung true", "Tim Jung true"]);
  });
}

test("attendance: two of five ticked and saved, then changed and saved again", async ({ page, server }) => {
  const clubId = clubOf(server);
  const ids: Record<string, string> = {};
  for (const [first, last] of [["Anna", "Arndt"], ["Ben", "Bauer"], ["Cara", "Clemens"], ["Dirk", "Dorn"], ["Eva", "Ernst"]]) {
    ids[first] = member(server, clubId, first, last);
  }
  member(server, clubId, "Ina", "Ausgetreten", { status: "exited" });
  const id = event(server, clubId, { title: "Training", start_date: "2025-03-30T18:00:00" });
  const attendance = () =>
    server
      .call<Attendance[]>("get_event_attendance", { eventId: id })
      .map((a) => [a.member_name, a.present])
      .sort();

  await page.goto(`${server.url}#/calendar/${id}`);
  await expect(page.getByRole("heading", { level: 1 })).toHaveText("Training");
  await expect(page.getByText("Noch keine Anwesenheit erfasst.")).toBeVisible();
  await page.getByRole("button", { name: "Anwesenheit erfassen" }).click();
  const picker = page.getByTestId("attendance-edit");
  const option = (name: RegExp) => picker.getByRole("listbox").getByRole("option", { name });
  // Active members only, through the shared picker.
  await expect(picker.getByRole("listbox").getByRole("option")).toHaveCount(5);
  await option(/Bauer, Ben/).click();
  await option(/Dorn, Dirk/).click();
  await expect(picker.getByTestId("picker-count")).toHaveText("2 ausgewählt");
  await page.getByRole("button", { name: "Speichern" }).click();
  await expect(page.getByRole("button", { name: "Anwesenheit erfassen" })).toBeVisible();
  expect(attendance()).toEqual([
    ["Ben Bauer", true],
    ["Dirk Dorn", true],
  ]);
  await expect(page.getByRole("row")).toHaveCount(3);

  // A cancelled edit sends nothing and keeps the stored marks.
  await page.getByRole("button", { name: "Anwesenheit erfassen" }).click();
  await option(/Arndt, Anna/).click();
  await page.getByRole("button", { name: "Abbrechen" }).click();
  await page.getByRole("button", { name: "Anwesenheit erfassen" }).click();
  await expect(option(/Arndt, Anna/)).toHaveAttribute("aria-selected", "false");
  await expect(option(/Bauer, Ben/)).toHaveAttribute("aria-selected", "true");

  // The search narrows the list; a member dropped stays recorded as absent.
  await picker.getByRole("combobox", { name: /Suche/ }).fill("dorn");
  await expect(picker.getByRole("listbox").getByRole("option")).toHaveCount(1);
  await option(/Dorn, Dirk/).click();
  await picker.getByRole("combobox", { name: /Suche/ }).fill("");
  await option(/Ernst, Eva/).click();
  await page.getByRole("button", { name: "Speichern" }).click();
  await expect(page.getByRole("button", { name: "Anwesenheit erfassen" })).toBeVisible();
  expect(attendance()).toEqual([
    ["Ben Bauer", true],
    ["Dirk Dorn", false],
    ["Eva Ernst", true],
  ]);
});

test("cancelling with and without a reason, then deleting", async ({ page, server }) => {
  const clubId = clubOf(server);
  const withReason = event(server, clubId, { title: "Sitzung", start_date: "2025-10-26T10:00:00" });
  const withoutReason = event(server, clubId, { title: "Grillen", start_date: "2025-11-02T12:00:00" });

  const cases: Array<[string, string, string, string | null]> = [
    [withReason, "Sitzung", "Halle gesperrt", "Halle gesperrt"],
    [withoutReason, "Grillen", "", null],
  ];
  for (const [id, title, typed, stored] of cases) {
    await page.goto(`${server.url}#/calendar/${id}`);
    await expect(page.getByRole("heading", { level: 1 })).toHaveText(title);
    await page.getByRole("button", { name: "Absagen" }).click();
    const confirm = page.getByRole("dialog", { name: "Veranstaltung absagen" });
    if (typed) await confirm.getByPlaceholder("Grund der Absage (optional)").fill(typed);
    await confirm.getByRole("button", { name: "Absagen" }).click();
    await expect(page.getByText("Abgesagt", { exact: true })).toBeVisible();
    await expect(page.getByRole("button", { name: "Bearbeiten" })).toHaveCount(0);
    await expect(page.getByRole("button", { name: "Absagen" })).toHaveCount(0);
    if (stored) await expect(page.getByText(`Absagegrund: ${stored}`)).toBeVisible();
    else await expect(page.getByText("Absagegrund")).toHaveCount(0);
    expect(getEvent(server, id)).toMatchObject({ cancelled: 1, cancel_reason: stored, title });
  }

  await page.getByRole("button", { name: "Löschen" }).click();
  await page.getByRole("dialog", { name: "Veranstaltung löschen" }).getByRole("button", { name: "Löschen" }).click();
  await expect(page.getByRole("heading", { level: 1 })).toHaveText("Kalender");
  const left = server.call<StoredEvent[]>("list_events", { clubId, range: { from: "2025", to: "2026" } });
  expect(left.map((e) => e.title)).toEqual(["Sitzung"]);

  // The deleted event's address no longer spins for ever.
  await page.goto(`${server.url}#/calendar/${withoutReason}`);
  await expect(page.getByText("Termin nicht gefunden.")).toBeVisible();
});

test("the event page shows the German type, the times and the repetition; editing clears a description", async ({ page, server }) => {
  const clubId = clubOf(server);
  const id = event(server, clubId, {
    title: "Kreismeisterschaft",
    event_type: "competition",
    description: "Anreise gemeinsam",
    start_date: "2026-03-29T09:00:00",
    end_date: "2026-03-29T17:00:00",
    recurrence_rule: "FREQ=YEARLY",
  });
  await page.goto(`${server.url}#/calendar/${id}`);
  await expect(page.getByRole("heading", { level: 1 })).toHaveText("Kreismeisterschaft");
  await expect(page.getByText("Wettkampf", { exact: true })).toBeVisible();
  await expect(page.getByText("competition", { exact: true })).toHaveCount(0);
  await expect(page.getByTestId("event-when")).toHaveText("29.03.2026, 09:00 – 17:00 Uhr");
  await expect(page.getByTestId("event-repetition")).toHaveText("Jedes Jahr am 29. März");
  await page.getByRole("button", { name: "Bearbeiten" }).click();
  const dialog = page.getByRole("dialog", { name: "Termin bearbeiten" });
  await expect(dialog.getByLabel("Typ")).toHaveValue("competition");
  await expect(dialog.getByLabel("Von")).toHaveValue("09:00");
  await expect(dialog.getByLabel("Bis")).toHaveValue("17:00");
  await expect(dialog.getByLabel("Typ").locator("option:checked")).toHaveText("Wettkampf");
  await expect(dialog.getByLabel("Wiederholung", { exact: true })).toHaveValue("FREQ=YEARLY");
  await expect(dialog.getByText("Wiederholung (RRULE)")).toHaveCount(0);
  await dialog.getByLabel("Titel *").fill("Bezirksmeisterschaft");
  await dialog.getByLabel("Beschreibung").fill("");
  await dialog.getByRole("button", { name: "Speichern" }).click();
  await expect(dialog).toBeHidden();
  await expect(page.getByRole("heading", { level: 1 })).toHaveText("Bezirksmeisterschaft");

  await page.reload();
  await expect(page.getByRole("heading", { level: 1 })).toHaveText("Bezirksmeisterschaft");
  await expect(page.getByText("Anreise gemeinsam")).toHaveCount(0);
  expect(getEvent(server, id)).toMatchObject({
    event_type: "competition",
    description: "",
    start_date: "2026-03-29T09:00:00",
    recurrence_rule: "FREQ=YEARLY",
  });
});

// The page runs in the zone of the user's computer; the month it asks for must hold the events
// of its first and last day there, also west and east of Greenwich.
for (const timezoneId of ["America/New_York", "Asia/Tokyo"]) {
  test.describe(`in ${timezoneId}`, () => {
    test.use({ timezoneId });

    test("the first and the last day of the month show their events", async ({ page, server }) => {
      const clubId = clubOf(server);
      await page.goto(server.url);
      await expect(page.getByRole("heading", { level: 1 })).toHaveText("Dashboard – Alpha e.V.");
      const { year, month, days } = await shownMonth(page);
      const first = `${year}-${pad2(month)}-01`;
      const last = `${year}-${pad2(month)}-${pad2(days)}`;
      const before = new Date(Date.UTC(year, month - 1, 0)).toISOString().slice(0, 10);
      event(server, clubId, { title: "Mitternacht", start_date: `${first}T00:30:00` });
      event(server, clubId, { title: "Altdaten", start_date: first });
      event(server, clubId, { title: "Spätschicht", start_date: `${last}T23:00:00` });
      event(server, clubId, { title: "Vormonat", start_date: `${before}T23:30:00` });

      await openCalendar(page, server);
      await expect(dayCell(page, first).getByRole("button")).toHaveText(["Altdaten", "Mitternacht"]);
      await expect(dayCell(page, last).getByRole("button")).toHaveText(["Spätschicht"]);
      await page.getByRole("button", { name: "Liste", exact: true }).click();
      await expect(page.getByTestId("event-card")).toHaveCount(3);
    });
  });
}
