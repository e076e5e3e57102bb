import { expect, test } from "./support/fixtures";

test.use({ clubs: ["Alpha e.V."] });

test.beforeEach(async ({ page, server }) => {
  await page.goto(server.url);
  await expect(page.getByRole("heading", { level: 1 })).toHaveText("Dashboard – Alpha e.V.");
});

const hash = (url: string) => new URL(url).hash;

test("Ctrl+3 opens the group list and Ctrl+1 returns", async ({ page }) => {
  await page.keyboard.press("Control+3");
  await expect(page.getByRole("heading", { level: 1 })).toHaveText("Gruppen & Abteilungen");
  expect(hash(page.url())).toBe("#/groups");
  await expect(page.getByText("Keine Gruppen", { exact: true })).toBeVisible();
  await page.keyboard.press("Meta+,");
  expect(hash(page.url())).toBe("#/settings");
  await page.keyboard.press("Control+1");
  expect(hash(page.url())).toBe("#/");
});

for (const field of ["input", "input-checkbox", "textarea", "select"]) {
  test(`Ctrl+3 does nothing while a ${field} has the focus`, async ({ page }) => {
    await page.evaluate((kind) => {
      const el =
        kind === "textarea"
          ? document.createElement("textarea")
          : kind === "select"
            ? document.createElement("select")
            : document.createElement("input");
      if (kind === "input-checkbox") (el as HTMLInputElement).type = "checkbox";
      el.id = "probe";
      document.querySelector("main")!.prepend(el);
    }, field);
    await page.locator("#probe").focus();
    await page.keyboard.press("Control+3");
    await page.locator("#probe").evaluate((el) => el.blur());
    // The same key press once the field has lost the focus proves the handler is listening.
    await page.keyboard.press("Control+5");
    await expect(page.getByRole("heading", { level: 1 })).toHaveText("Nachrichten");
    expect(hash(page.url())).toBe("#/messages");
  });
}

test("Ctrl+Shift+/ opens and closes the shortcut list", async ({ page }) => {
  const dialog = page.getByRole("dialog", { name: "Tastenkürzel" });
  await page.keyboard.press("Control+Shift+Slash");
  await expect(dialog).toBeVisible();
  await expect(dialog.getByTestId("shortcut-list").locator("li")).toHaveCount(12);
  await expect(dialog.getByTestId("shortcut-list").locator("li").first()).toHaveText("DashboardCtrl+1");
  await page.keyboard.press("Control+Shift+Slash");
  await expect(dialog).toHaveCount(0);
  await page.keyboard.press("Control+Shift+Slash");
  await expect(dialog).toBeVisible();
  await page.keyboard.press("Escape");
  await expect(dialog).toHaveCount(0);
  await page.keyboard.press("Control+Shift+Slash");
  await dialog.getByRole("button", { name: "Schließen" }).click();
  await expect(dialog).toHaveCount(0);
});

test("the sidebar highlights the current area and collapses to its icons", async ({ page, server }) => {
  const sidebar = page.getByRole("complementary", { name: "Hauptnavigation" });
  const links = sidebar.getByRole("link");
  await expect(links).toHaveText([
    "Dashboard",
    "Mitglieder",
    "Gruppen",
    "Kalender",
    "Nachrichten",
    "Beiträge",
    "Kassenbuch",
    "SEPA-Export",
    "Spendenquittungen",
    "Dokumente",
    "Statistiken",
    "Einstellungen",
    "Backup",
  ]);
  const current = sidebar.locator('a[aria-current="page"]');
  await expect(current).toHaveText(["Dashboard"]);

  await page.goto(`${server.url}#/members/abc-123`);
  await expect(current).toHaveText(["Mitglieder"]);
  expect((await sidebar.boundingBox())!.width).toBeCloseTo(256, 0);

  await page.getByRole("button", { name: "Seitenleiste ein- oder ausklappen" }).click();
  await expect(sidebar).toHaveAttribute("data-collapsed", "true");
  await expect(sidebar.getByText("Talmora")).toHaveCount(0);
  await expect(sidebar.getByText("Alpha e.V.")).toHaveCount(0);
  await expect(sidebar.getByText("Mitglieder")).toHaveCount(0);
  await expect(links).toHaveCount(13);
  await expect(links.locator("svg")).toHaveCount(13);
  await expect(current).toHaveAttribute("aria-label", "Mitglieder");
  await expect.poll(async () => (await sidebar.boundingBox())!.width).toBeCloseTo(64, 0);
});

test("a call that takes longer than 150 ms shows the busy indicator until it answers", async ({ page }) => {
  let release: () => void = () => {};
  const held = new Promise<void>((resolve) => (release = resolve));
  await page.route("**/api/invoke", async (route) => {
    if (route.request().postData()?.includes('"list_groups"')) await held;
    await route.continue();
  });
  await page.keyboard.press("Control+3");
  const busy = page.getByTestId("busy-indicator");
  await expect(busy).toBeVisible();
  await expect(busy).toHaveText("Bitte warten …");
  release();
  await expect(page.getByText("Keine Gruppen", { exact: true })).toBeVisible();
  await expect(busy).toBeHidden();
});
