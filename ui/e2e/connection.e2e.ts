import { answerDialogs } from "./support/dialogs";
import { expect, test } from "./support/fixtures";

// A failed load never looks like an empty club, and a program that stopped never leaves a blank
// page: the screen says what happened and offers to try again.

test.use({ clubs: ["Alpha e.V."] });
test.describe.configure({ timeout: 90_000 });

for (const viewport of [
  { width: 1280, height: 800 },
  { width: 900, height: 600 },
]) {
  test.describe(`${viewport.width}×${viewport.height}`, () => {
    test.use({ viewport });

    test("a fee list or cash book that cannot be loaded shows the error with a retry, and no zeros", async ({ page, server }) => {
      const log = await answerDialogs(page, { fail: { list_member_fees_page: "no such table: member_fees", list_cashbook_page: "disk I/O error" } });
      await page.goto(`${server.url}#/finances`);
      const notice = page.getByTestId("notice").filter({ hasText: "Die Beiträge konnten nicht geladen werden." });
      // The first screen of a fresh start on a busy machine.
      await expect(notice).toBeVisible({ timeout: 30_000 });
      await expect(notice).toContainText("Die Datenbank passt nicht zu dieser Programmversion");
      await expect(page.locator("#fees-heading")).toHaveText("Beiträge");
      await expect(page.getByText(/Noch keine/)).toHaveCount(0);
      await expect(page.getByTestId("stat-value").filter({ hasText: "0,00" })).toHaveCount(0);
      await expect(page.getByTestId("failed-row")).toBeVisible();

      // The retry loads again: once the program answers, the list is there.
      log.fail = {};
      await notice.getByRole("button", { name: "Erneut versuchen" }).click();
      await expect(page.getByTestId("notice")).toHaveCount(0);
      await expect(page.locator("#fees-heading")).toHaveText("Beiträge (0)");

      log.fail = { list_cashbook_page: "disk I/O error" };
      await page.getByRole("link", { name: "Kassenbuch" }).click();
      const cashNotice = page.getByTestId("notice").filter({ hasText: "Das Kassenbuch konnte nicht geladen werden." });
      await expect(cashNotice).toContainText("Beim Lesen oder Schreiben des Datenträgers");
      await expect(cashNotice.getByRole("button", { name: "Erneut versuchen" })).toBeVisible();
      await expect(page.getByText(/Noch keine Buchungen/)).toHaveCount(0);
      await expect(page.getByTestId("stat-value")).toHaveText(["–", "–", "–"]);
    });

    test("a screen whose code cannot be fetched says there is no connection and loads on retry", async ({ page, server }) => {
      // The program does not answer for the statistics screen's code, also not while the page
      // fetches the screens' code in idle time, so the click is the screen's first fetch.
      await page.route(/\/assets\/StatisticsPage[^/]*\.js/, (route) => route.abort("connectionrefused"));
      await page.goto(server.url);
      await expect(page.getByRole("heading", { level: 1 })).toHaveText("Dashboard – Alpha e.V.");
      await page.getByRole("link", { name: "Statistiken" }).click();
      const failure = page.getByTestId("screen-failure");
      await expect(failure).toContainText("Keine Verbindung zum Programm");
      await expect(page.getByTestId("sidebar-club")).toHaveText("Alpha e.V.");
      await page.screenshot({ path: test.info().outputPath(`no-connection-${viewport.width}.png`) });

      await page.unroute(/\/assets\/StatisticsPage[^/]*\.js/);
      await failure.getByRole("button", { name: "Erneut versuchen" }).click();
      await expect(page.getByRole("heading", { level: 1 })).toHaveText("Statistiken");
    });
  });
}

test("after the program has stopped, an unopened screen shows the lost connection instead of a white page", async ({ page, server }) => {
  // Kept from the idle-time fetch, so that the documents screen's code is still to be fetched.
  await page.route(/\/assets\/DocumentsPage[^/]*\.js/, (route) => route.abort("connectionrefused"));
  await page.goto(server.url);
  await expect(page.getByRole("heading", { level: 1 })).toHaveText("Dashboard – Alpha e.V.");
  await server.stop();
  await page.unroute(/\/assets\/DocumentsPage[^/]*\.js/);
  await page.getByRole("link", { name: "Dokumente" }).click();
  await expect(page.getByTestId("screen-failure")).toContainText("Keine Verbindung zum Programm");
  await expect(page.getByRole("button", { name: "Erneut versuchen" })).toBeVisible();
  await expect(page.getByRole("complementary")).toBeVisible();
});
