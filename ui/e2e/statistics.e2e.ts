import type { Page } from "@playwright/test";
import { formatEuro } from "../src/lib/format";
import { expect, test } from "./support/fixtures";
import { addMember, clubId } from "./support/seed";
import type { RunningServer } from "./support/server";

// The statistics screen over the sample club, a small club and an empty one.

interface Finance {
  total_income: number;
  total_expense: number;
  balance: number;
}

const chart = (page: Page, id: string) => page.getByTestId(`chart-${id}`);
/** The names along a bar chart's horizontal axis. */
const xTicks = (page: Page, id: string) => chart(page, id).locator(".recharts-xAxis-tick-labels .recharts-cartesian-axis-tick-value");
const statValue = (page: Page, title: string) =>
  page.getByTestId("stat-card").filter({ has: page.getByText(title, { exact: true }) }).getByTestId("stat-value");

/** Opens the statistics and waits until all three figures have been read. */
async function openStatistics(page: Page, server: RunningServer) {
  const reads = ["get_member_statistics", "get_finance_statistics", "get_attendance_statistics"].map((name) =>
    page.waitForResponse((r) => r.url().endsWith("/api/invoke") && r.request().postDataJSON()?.name === name),
  );
  await page.goto(`${server.url}#/statistics`);
  await Promise.all(reads);
  await expect(page.getByRole("heading", { level: 1 })).toHaveText("Statistiken");
  await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => done(null))));
}

test.describe("the sample club", () => {
  test("shows every figure and chart", async ({ page, server }) => {
    test.setTimeout(120_000);
    server.call("seed_test_data", {});
    const club = clubId(server);
    const year = new Date().getFullYear();
    // A booking in the year shown, whatever year the test runs in.
    server.call("create_cashbook_entry", {
      entry: {
        club_id: club,
        date: `${year}-05-02`,
        description: "Kursgebühr Yoga",
        category: "Kursgebühren",
        amount: 12345,
        entry_type: "income",
        fiscal_year: year,
      },
    });
    // One fee paid in full: 120,00 € paid, the other 16 items (1.920,00 €) open.
    const fees = server.call<Array<{ id: string; status: string }>>("list_member_fees", { clubId: club });
    server.call("record_payment", { feeId: fees.find((f) => f.status === "open")!.id, amount: 12000, method: "bar" });
    // Attendance of two events: 3 of 4 and 2 of 2 present, so 87.5 % on average; the chart lists
    // the later event first.
    const events = server.call<Array<{ id: string; title: string }>>("list_events", {
      clubId: club,
      range: { from: "2026-01-01", to: "2026-12-31" },
    });
    const members = server.call<Array<{ id: string }>>("list_members", { clubId: club, filters: {} });
    const mark = (title: string, present: boolean[]) =>
      server.call("record_attendance", {
        eventId: events.find((e) => e.title === title)!.id,
        records: present.map((p, i) => ({ member_id: members[i].id, present: p })),
      });
    mark("Sommerfest", [true, true, true, false]);
    mark("Trainingsstart Jugend", [true, true]);
    const finance = server.call<Finance>("get_finance_statistics", { clubId: club, year });

    await openStatistics(page, server);
    for (const [title, value] of [
      ["Gesamt", "30"],
      ["Aktiv", "25"],
      ["Inaktiv", "3"],
      ["Ausgetreten", "2"],
      ["Einnahmen", formatEuro(finance.total_income)],
      ["Ausgaben", formatEuro(finance.total_expense)],
      ["Kassenstand", formatEuro(finance.balance)],
      ["Erfasste Veranstaltungen", "2"],
      ["Durchschn. Anwesenheitsquote", "88 %"],
    ]) {
      await expect(statValue(page, title), title).toHaveText(value);
    }
    await expect(page.getByRole("heading", { name: `Finanzen (${year})` })).toBeVisible();

    await expect(chart(page, "status")).toContainText("Aktiv: 25");
    await expect(chart(page, "status")).toContainText("Inaktiv: 3");
    await expect(chart(page, "status")).toContainText("Ausgetreten: 2");
    await expect(chart(page, "gender")).toContainText("Männlich: 15");
    await expect(chart(page, "gender")).toContainText("Weiblich: 15");
    await expect(xTicks(page, "role")).toHaveCount(5);
    expect((await xTicks(page, "role").allTextContents()).sort()).toEqual(
      ["Administrator", "Ehrenmitglied", "Kassenwart", "Mitglied", "Vorstand"],
    );
    const categoryNames = server
      .call<{ by_category: Array<[string, number]> }>("get_finance_statistics", { clubId: club, year })
      .by_category.map(([name]) => name);
    expect(categoryNames).toContain("Kursgebühren");
    await expect(xTicks(page, "categories")).toHaveCount(categoryNames.length);
    expect((await xTicks(page, "categories").allTextContents()).sort()).toEqual(categoryNames.sort());
    await expect(chart(page, "categories")).toContainText("Einnahmen");
    await expect(chart(page, "categories")).toContainText("Ausgaben");
    await expect(chart(page, "fees")).toContainText("Bezahlt: 120,00 €");
    await expect(chart(page, "fees")).toContainText("Offen: 1.920,00 €");
    await expect(xTicks(page, "attendance")).toHaveText(["Sommerfest", "Trainingsstart Jug..."]);
    for (const id of ["status", "gender", "role", "categories", "fees", "attendance"]) {
      await expect(chart(page, id).locator("svg.recharts-surface").first(), id).toBeVisible();
    }
  });
});

test.describe("a small club", () => {
  test.use({ clubs: ["Alpha e.V."] });

  test("all active: one status slice; no gender: Nicht angegeben; paid only: one green fee slice", async ({ page, server }) => {
    // Several commands and a page load on a machine that may be busy.
    test.setTimeout(120_000);
    const club = clubId(server);
    addMember(server, club, { first_name: "Max", last_name: "Muster", gender: "male" });
    addMember(server, club, { first_name: "Kim", last_name: "Muster" });
    server.call("create_fee_category", { category: { club_id: club, name: "Beitrag", amount: 6000 } });
    server.call("generate_fee_run", { clubId: club, year: 2026 });
    for (const fee of server.call<Array<{ id: string }>>("list_member_fees", { clubId: club })) {
      server.call("record_payment", { feeId: fee.id, amount: 6000, method: "bar" });
    }

    await openStatistics(page, server);
    await expect(chart(page, "status").locator(".recharts-pie-sector")).toHaveCount(1);
    await expect(chart(page, "status")).toContainText("Aktiv: 2");
    await expect(chart(page, "gender")).toContainText("Männlich: 1");
    await expect(chart(page, "gender")).toContainText("Nicht angegeben: 1");
    await expect(chart(page, "fees").locator(".recharts-pie-sector")).toHaveCount(1);
    await expect(chart(page, "fees")).toContainText("Bezahlt: 120,00 €");
    await expect(chart(page, "fees").locator(".recharts-pie-sector path")).toHaveAttribute("fill", "#16a34a");
    await expect(chart(page, "categories")).toHaveCount(0);
    for (const title of ["Einnahmen", "Ausgaben", "Kassenstand"]) {
      await expect(statValue(page, title)).toHaveText(formatEuro(0));
    }
  });
});

test.describe("two equal halves", () => {
  test.use({ clubs: ["Hälften e.V."] });

  // Two equal slices put one label straight above and one straight below the ring, where the
  // legend used to be drawn over it.
  test("the ring labels stay clear of the legend in a wide and a narrow window", async ({ page, server }) => {
    test.setTimeout(120_000);
    const club = clubId(server);
    addMember(server, club, { first_name: "Anna", last_name: "Hälfte", gender: "female" });
    addMember(server, club, { first_name: "Bernd", last_name: "Hälfte", gender: "male" });
    const box = async (locator: ReturnType<Page["locator"]>) => (await locator.boundingBox())!;
    await openStatistics(page, server);
    const gender = chart(page, "gender");
    for (const viewport of [
      { width: 1280, height: 800 },
      { width: 900, height: 600 },
    ]) {
      // The charts follow the window's width once it has changed.
      await page.setViewportSize(viewport);
      await expect(gender).toContainText("Weiblich: 1");
      await expect
        .poll(async () => (await box(gender.locator("svg.recharts-surface").first())).width)
        .toBeLessThanOrEqual((await box(gender)).width);
      // Names and figures stand in the legend below the ring, inside the card.
      await expect(gender.locator(".recharts-pie-label-text")).toHaveCount(0);
      const legend = await box(gender.locator(".recharts-default-legend"));
      expect(legend.height, "legend drawn").toBeGreaterThan(0);
      const boxes = [legend];
      const card = await box(gender);
      for (const label of boxes) {
        expect(label.y, `${viewport.width}px: label inside the card`).toBeGreaterThanOrEqual(card.y);
        expect(label.x + label.width).toBeLessThanOrEqual(card.x + card.width);
      }
    }
  });
});

test.describe("an empty club", () => {
  test.use({ clubs: ["Leer e.V."] });

  test("shows zeros and leaves out the sections without data", async ({ page, server }) => {
    await openStatistics(page, server);
    for (const title of ["Gesamt", "Aktiv", "Inaktiv", "Ausgetreten"]) await expect(statValue(page, title)).toHaveText("0");
    for (const title of ["Einnahmen", "Ausgaben", "Kassenstand"]) await expect(statValue(page, title)).toHaveText("0,00\u00a0€");
    await expect(chart(page, "status")).toHaveText(/Keine Daten vorhanden/);
    await expect(chart(page, "gender")).toHaveText(/Keine Daten vorhanden/);
    for (const id of ["role", "categories", "fees", "attendance"]) await expect(chart(page, id), id).toHaveCount(0);
    await expect(page.getByRole("heading", { name: "Anwesenheit" })).toHaveCount(0);
    await expect(page.getByText("Erfasste Veranstaltungen")).toHaveCount(0);
  });
});
