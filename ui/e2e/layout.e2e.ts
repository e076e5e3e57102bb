import type { Page } from "@playwright/test";
import { expect, test } from "./support/fixtures";
import type { RunningServer } from "./support/server";

// The screens with the widest tables and the longest titles over the sample club, in the two
// window sizes the program is made for: no table hides its last column behind a horizontal
// scroll bar and no page title is cut short.

const SIZES = [
  { width: 1280, height: 800 },
  { width: 900, height: 600 },
];

/** The element's content is wider than its box (the rest is scrolled away or cut off). */
const overflowing = (page: Page, selector: string) =>
  page.locator(selector).evaluateAll((elements) =>
    elements.filter((e) => e.scrollWidth > e.clientWidth + 1).map((e) => `${e.tagName}: ${e.textContent?.slice(0, 60)}`),
  );

/** Width of the table that no visible heading covers: a spanning row counting hidden columns
 * adds a column of its own, which takes its width from the others. */
const uncovered = (page: Page) =>
  page.locator("main table").first().evaluate((table) => {
    const heads = Array.from(table.querySelectorAll("thead th")) as HTMLElement[];
    return (table as HTMLElement).offsetWidth - heads.reduce((sum, th) => sum + th.offsetWidth, 0);
  });

async function open(page: Page, server: RunningServer, route: string, title: string) {
  await page.goto(`${server.url}#${route}`);
  await expect(page.getByRole("heading", { level: 1 })).toHaveText(title);
  await expect(page.locator("main table tbody tr").first()).toBeVisible();
}

test("fee, cash-book, SEPA, member and group tables fit, and their titles are whole", async ({ page, server }) => {
  test.setTimeout(180_000);
  server.call("seed_test_data", {});
  const clubId = server.call<Array<{ id: string }>>("list_clubs", {})[0].id;
  const events = server.call<Array<{ id: string; title: string }>>("list_events", {
    clubId,
    range: { from: "2000-01-01", to: "2100-12-31" },
  });
  const meeting = events.find((e) => e.title === "Mitgliederversammlung")!;
  const group = server.call<Array<{ id: string; name: string }>>("list_groups", { clubId })[0];

  for (const size of SIZES) {
    await page.setViewportSize(size);
    for (const [route, title] of [
      ["/finances", "Beitragsverwaltung"],
      ["/cashbook", "Kassenbuch"],
      ["/sepa", "SEPA-Lastschrift"],
      ["/members", "Mitglieder"],
      [`/groups/${group.id}`, group.name],
    ]) {
      await open(page, server, route, title);
      // The shared table's box is the element around the table.
      expect(await overflowing(page, "main div:has(> table)"), `${route} at ${size.width} px`).toEqual([]);
      expect(await overflowing(page, "h1"), `${route} at ${size.width} px`).toEqual([]);
      expect(Math.abs(await uncovered(page)), `${route} at ${size.width} px`).toBeLessThanOrEqual(2);
    }
    // A long title beside four buttons.
    await page.goto(`${server.url}#/calendar/${meeting.id}`);
    await expect(page.getByRole("heading", { level: 1 })).toHaveText("Mitgliederversammlung");
    expect(await overflowing(page, "h1"), `event at ${size.width} px`).toEqual([]);
  }
});
