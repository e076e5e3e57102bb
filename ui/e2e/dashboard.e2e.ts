import type { Locator } from "@playwright/test";
import { expect, test } from "./support/fixtures";
import type { RunningServer } from "./support/server";

// The dashboard's three lists, filled from records written through the command line on the
// program's own data folder before the page loads.

test.use({ clubs: ["Alpha e.V."] });

interface Row {
  id: string;
}
interface StoredMessage extends Row {
  created_at: string;
}

const pad2 = (n: number) => String(n).padStart(2, "0");

/**
 * A birth date whose birthday falls `daysAhead` days after today on this computer's calendar,
 * which is the calendar the program counts birthdays by. Ages divisible by four keep a
 * 29 February valid in the birth year.
 */
function birthDate(daysAhead: number, age: number): string {
  const d = new Date();
  d.setHours(12, 0, 0, 0);
  d.setDate(d.getDate() + daysAhead);
  return `${d.getFullYear() - age}-${pad2(d.getMonth() + 1)}-${pad2(d.getDate())}`;
}

/** The calendar day of a stored UTC timestamp as the page shows it (the page runs in Berlin time). */
const berlinDays = new Intl.DateTimeFormat("de-DE", {
  timeZone: "Europe/Berlin",
  day: "2-digit",
  month: "2-digit",
  year: "numeric",
});
const berlinDay = (timestamp: string) => berlinDays.format(new Date(timestamp));

function clubOf(server: RunningServer): string {
  const [club] = server.call<Row[]>("list_clubs", {});
  return club.id;
}

function member(server: RunningServer, clubId: string, first: string, extra: Record<string, unknown> = {}): string {
  return server.call<Row>("create_member", {
    member: { club_id: clubId, first_name: first, last_name: "Muster", join_date: "2020-01-01", ...extra },
  }).id;
}

function event(server: RunningServer, clubId: string, fields: Record<string, unknown>): string {
  return server.call<Row>("create_event", { event: { club_id: clubId, ...fields } }).id;
}

function message(
  server: RunningServer,
  clubId: string,
  authorId: string,
  fields: Record<string, unknown>,
): StoredMessage {
  return server.call<StoredMessage>("create_message", {
    message: { club_id: clubId, author_id: authorId, content: "Text", ...fields },
  });
}

/** The rows of one dashboard card; read with innerText, each line of a row ends in a blank. */
const rows = (card: Locator) => card.getByRole("link");

test("the three lists show the club's coming events, newest messages and birthdays", async ({ page, server }) => {
  test.setTimeout(60_000);
  const clubId = clubOf(server);
  const year = new Date().getUTCFullYear();
  const next = year + 1;

  // Created out of order: the list must sort by start. The cancelled event would be the first
  // one, the past one is long over, and the sixth coming event is one too many for the list.
  const planned: Array<{ title: string; start: string; type?: string; location?: string; cancel?: true }> = [
    { title: "Neujahrsempfang", start: `${year + 2}-01-01T10:00:00`, type: "sports", location: "Rathaus" },
    { title: "Kreismeisterschaft", start: `${next}-03-05T18:00:00`, type: "competition", location: "Stadion" },
    { title: "Vorjahresfest", start: `${year - 1}-06-01T10:00:00`, type: "social" },
    { title: "Jahreshauptversammlung", start: `${next}-02-01T19:00:00`, type: "meeting", location: "Vereinsheim" },
    { title: "Maiwanderung", start: `${next}-05-01T11:00:00`, type: "social" },
    { title: "Abgesagtes Turnier", start: `${next}-01-10T10:00:00`, type: "sports", cancel: true },
    { title: "Faschingsfeier", start: `${next}-02-14` },
    { title: "Hallentraining", start: `${next}-04-20T17:30:00`, type: "training", location: "Sporthalle" },
  ];
  const eventIds = new Map<string, string>();
  for (const e of planned) {
    const id = event(server, clubId, { title: e.title, start_date: e.start, event_type: e.type, location: e.location });
    if (e.cancel) server.call("cancel_event", { id, reason: "Halle gesperrt" });
    eventIds.set(e.title, id);
  }

  const author = member(server, clubId, "Anna");
  // One after the other, so each is newer than the one before; the oldest is pinned, which
  // must not lift it into the list of the newest five.
  const sent = [
    message(server, clubId, author, { title: "Alte Info", message_type: "info" }),
    message(server, clubId, author, { title: "Hallenschließung", message_type: "urgent" }),
    message(server, clubId, author, { title: "Sommerfest geplant" }),
    message(server, clubId, author, { title: "Abstimmung Trikots", message_type: "poll" }),
    message(server, clubId, author, { title: "Neue Trainingszeiten", message_type: "info" }),
    message(server, clubId, author, { title: "Wasserschaden", message_type: "urgent" }),
  ];
  server.call("pin_message", { messageId: sent[0].id, pinned: true });

  // Birthdays, created out of order; the list sorts by days until the birthday.
  member(server, clubId, "Dora", { date_of_birth: birthDate(30, 60) });
  member(server, clubId, "Emil", { date_of_birth: birthDate(31, 20) });
  member(server, clubId, "Berta", { date_of_birth: birthDate(0, 40) });
  member(server, clubId, "Franz", { date_of_birth: birthDate(0, 44), status: "inactive" });
  member(server, clubId, "Carl", { date_of_birth: birthDate(3, 28) });
  member(server, clubId, "Bruno", { date_of_birth: birthDate(1, 32) });

  await page.goto(server.url);
  await expect(page.getByRole("heading", { level: 1 })).toHaveText("Dashboard – Alpha e.V.");

  const events = page.getByTestId("upcoming-events");
  await expect(events.getByRole("heading")).toHaveText("Nächste Termine");
  await expect(rows(events)).toHaveText(
    [
      `01.02.${next}, 19:00 Uhr Jahreshauptversammlung Sitzung · Vereinsheim`,
      `14.02.${next} Faschingsfeier Allgemein`,
      `05.03.${next}, 18:00 Uhr Kreismeisterschaft Wettkampf · Stadion`,
      `20.04.${next}, 17:30 Uhr Hallentraining Training · Sporthalle`,
      `01.05.${next}, 11:00 Uhr Maiwanderung Gesellig`,
    ],
    { useInnerText: true },
  );
  // The count and the list use the same notion of "coming": six events, of which five are listed.
  const count = page.getByTestId("stat-card").filter({ hasText: "Kommende Termine" });
  await expect(count.getByTestId("stat-value")).toHaveText("6");
  await expect(rows(events).nth(2)).toHaveAttribute("href", `#/calendar/${eventIds.get("Kreismeisterschaft")}`);

  const messages = page.getByTestId("recent-messages");
  await expect(messages.getByRole("heading")).toHaveText("Neueste Nachrichten");
  const newestFirst = sent.slice(1).reverse();
  const expected: Array<[string, string, string]> = [
    ["Dringend", "destructive", "Wasserschaden"],
    ["Info", "outline", "Neue Trainingszeiten"],
    ["poll", "outline", "Abstimmung Trikots"],
    ["Ankündigung", "outline", "Sommerfest geplant"],
    ["Dringend", "destructive", "Hallenschließung"],
  ];
  await expect(rows(messages)).toHaveText(
    expected.map(([label, , title], i) => `${label} ${title} ${berlinDay(newestFirst[i].created_at)}`),
    { useInnerText: true },
  );
  for (const [i, [label, variant]] of expected.entries()) {
    const badge = rows(messages).nth(i).locator("[data-variant]");
    await expect(badge).toHaveText(label);
    await expect(badge).toHaveAttribute("data-variant", variant);
  }

  const birthdays = page.getByTestId("upcoming-birthdays");
  await expect(birthdays.getByRole("heading")).toHaveText("Geburtstage (30 Tage)");
  const due: Array<[string, string, string]> = [
    ["Berta Muster wird 40 Jahre", "Heute!", "success"],
    ["Bruno Muster wird 32 Jahre", "Morgen", "outline"],
    ["Carl Muster wird 28 Jahre", "in 3 Tagen", "outline"],
    ["Dora Muster wird 60 Jahre", "in 30 Tagen", "outline"],
  ];
  await expect(rows(birthdays)).toHaveText(
    due.map(([person, days]) => `${person} ${days}`),
    { useInnerText: true },
  );
  for (const [i, [, days, variant]] of due.entries()) {
    const badge = rows(birthdays).nth(i).locator("[data-variant]");
    await expect(badge).toHaveText(days);
    await expect(badge).toHaveAttribute("data-variant", variant);
  }
  // Four birthdays: nothing left out, no line under the list.
  await expect(birthdays.getByTestId("list-more")).toHaveCount(0);
});

test("a club with more coming birthdays than the card holds lists the first ten and counts the rest", async ({
  page,
  server,
}) => {
  test.setTimeout(60_000);
  const clubId = clubOf(server);
  // Twelve birthdays on days 0 to 11: the card keeps the ten nearest.
  const names = Array.from({ length: 12 }, (_, i) => `Person${String(i).padStart(2, "0")}`);
  names.forEach((name, i) => member(server, clubId, name, { date_of_birth: birthDate(i, 30 + i) }));

  await page.goto(server.url);
  const birthdays = page.getByTestId("upcoming-birthdays");
  await expect(rows(birthdays)).toHaveCount(10);
  await expect(rows(birthdays).first()).toContainText("Person00 Muster");
  await expect(rows(birthdays).last()).toContainText("Person09 Muster");
  await expect(birthdays.getByTestId("list-more")).toHaveText("… und 2 weitere");
});

interface Ids {
  event: string;
  message: string;
  member: string;
}

const targets: Array<{ card: string; row: string; path: (ids: Ids) => string; heading: string }> = [
  { card: "upcoming-events", row: "Probe", path: (ids) => `#/calendar/${ids.event}`, heading: "Probe" },
  { card: "recent-messages", row: "Rundschreiben", path: (ids) => `#/messages/${ids.message}`, heading: "Rundschreiben" },
  { card: "upcoming-birthdays", row: "Gerda Muster", path: (ids) => `#/members/${ids.member}`, heading: "Gerda Muster" },
];

for (const t of targets) {
  test(`a row of ${t.card} opens its record page`, async ({ page, server }) => {
    const clubId = clubOf(server);
    const memberId = member(server, clubId, "Gerda", { date_of_birth: birthDate(5, 36) });
    const ids: Ids = {
      member: memberId,
      event: event(server, clubId, { title: "Probe", start_date: `${new Date().getUTCFullYear() + 1}-06-01T19:00:00` }),
      message: message(server, clubId, memberId, { title: "Rundschreiben" }).id,
    };

    await page.goto(server.url);
    await page.getByTestId(t.card).getByRole("link").filter({ hasText: t.row }).click();
    await expect(page.getByRole("heading", { level: 1 })).toHaveText(t.heading);
    expect(new URL(page.url()).hash).toBe(t.path(ids));
  });
}
