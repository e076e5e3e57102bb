import { expect, test } from "../e2e/support/fixtures";
import { clubId, importMembers } from "../e2e/support/seed";

// A club of 10,000 members in the browser: the time from a click on "Mitglieder" to the first
// rows painted, and from a keystroke in the search field to the filtered rows painted. Times are
// taken inside the page (performance.now); "painted" is the first animation frame after the
// change reached the page, plus the task that follows it.

const MEMBERS = 10_000;
const FIRST = ["Anna", "Bernd", "Carla", "Dieter", "Eva", "Frank", "Greta", "Hans", "Ilse", "Jonas", "Karin", "Lars"];
const LAST = ["Bauer", "Becker", "Fischer", "Hoffmann", "Koch", "Krause", "Lehmann", "Meyer", "Neumann", "Richter"];

test.use({ clubs: ["Benchmark e.V."] });

function clubOfTenThousand(): Array<Record<string, string>> {
  return Array.from({ length: MEMBERS }, (_, i) => {
    // Every prefix of "zin" narrows the list: Kranz (z), Zimmermann (zi), Zinke (zin).
    const last = i % 100 === 0 ? "Zinke" : i % 10 === 0 ? "Zimmermann" : i % 7 === 0 ? "Kranz" : LAST[i % LAST.length];
    return {
      Vorname: FIRST[i % FIRST.length],
      Nachname: last,
      "E-Mail": `m${i}@example.org`,
      Status: i % 5 === 0 ? "inactive" : "active",
    };
  });
}

const median = (xs: number[]) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

test("member list with 10,000 members", async ({ page, server }) => {
  const result = importMembers(server, clubId(server), clubOfTenThousand());
  expect(result.imported).toBe(MEMBERS);

  const openTimes: number[] = [];
  for (let round = 0; round < 5; round++) {
    await page.goto(server.url);
    await expect(page.getByRole("heading", { level: 1 })).toHaveText("Dashboard – Benchmark e.V.");
    openTimes.push(
      await page.evaluate(
        () =>
          new Promise<number>((resolve) => {
            const t0 = performance.now();
            const done = () => requestAnimationFrame(() => setTimeout(() => resolve(performance.now() - t0), 0));
            const seen = () => document.querySelector('[data-testid="member-table"] tr[data-row-id]');
            const observer = new MutationObserver(() => {
              if (!seen()) return;
              observer.disconnect();
              done();
            });
            observer.observe(document.body, { childList: true, subtree: true });
            (document.querySelector('a[href="#/members"]') as HTMLAnchorElement).click();
          }),
      ),
    );
  }
  await expect(page.getByTestId("member-count")).toHaveText(`${MEMBERS} von ${MEMBERS} Mitgliedern`);

  // Each keystroke changes the count line, so its change marks the filtered rows.
  await page.evaluate(() => {
    const w = window as unknown as { keyTimes: number[] };
    w.keyTimes = [];
    let t0 = 0;
    const count = document.querySelector('[data-testid="member-count"]')!;
    document.addEventListener("keydown", () => (t0 = performance.now()), true);
    new MutationObserver(() => {
      const start = t0;
      requestAnimationFrame(() => setTimeout(() => w.keyTimes.push(performance.now() - start), 0));
    }).observe(count, { childList: true, subtree: true, characterData: true });
  });
  const search = page.getByPlaceholder("Mitglieder suchen...");
  await search.focus();
  const expected = [];
  for (let round = 0; round < 5; round++) {
    for (const key of ["z", "i", "n", "Backspace", "Backspace", "Backspace"]) {
      await page.keyboard.press(key);
      expected.push(key);
      await expect.poll(() => page.evaluate(() => (window as unknown as { keyTimes: number[] }).keyTimes.length)).toBe(expected.length);
    }
  }
  const keyTimes = await page.evaluate(() => (window as unknown as { keyTimes: number[] }).keyTimes);
  const fromAll = keyTimes.filter((_, i) => i % 6 === 0); // the first keystroke, on all 10,000
  const toAll = keyTimes.filter((_, i) => i % 6 === 5); // the last Backspace, back to all

  const fmt = (xs: number[]) => `median ${median(xs).toFixed(1)} ms, max ${Math.max(...xs).toFixed(1)} ms`;
  console.log(`members: ${MEMBERS}`);
  console.log(`open /members to first rows painted: ${fmt(openTimes)}`);
  console.log(`keystroke to filtered rows painted (all keystrokes): ${fmt(keyTimes)}`);
  console.log(`  first keystroke on all members: ${fmt(fromAll)}`);
  console.log(`  last Backspace back to all members: ${fmt(toAll)}`);
});
