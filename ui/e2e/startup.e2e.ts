import { expect, test } from "./support/fixtures";

test.describe("first start with an empty data folder", () => {
  test("shows the loading text, then the onboarding screen", async ({ page, server }) => {
    // Hold the club list back so the loading state can be seen; the call then goes through.
    let release!: () => void;
    const held = new Promise<void>((r) => (release = r));
    await page.route("**/api/invoke", async (route) => {
      if (route.request().postDataJSON()?.name === "list_clubs") await held;
      await route.continue();
    });

    await page.goto(server.url);
    await expect(page.getByText("Wird geladen...")).toBeVisible();
    release();
    await expect(page.getByRole("heading", { name: "Willkommen beim Talmora" })).toBeVisible();
    await expect(page.getByText("Wird geladen...")).toHaveCount(0);
    expect(new URL(page.url()).hash).toBe("#/onboarding");
    expect(await page.title()).toBe("Talmora");
    expect(await page.locator("html").getAttribute("lang")).toBe("de");
  });

  for (const path of ["/", "/members", "/groups/123", "/settings"]) {
    test(`"${path}" leads to the onboarding screen`, async ({ page, server }) => {
      await page.goto(`${server.url}#${path}`);
      await expect(page.getByText("Verein erstellen").first()).toBeVisible();
      expect(new URL(page.url()).hash).toBe("#/onboarding");
    });
  }
});

test.describe("start with clubs Zeta e.V. and Alpha e.V.", () => {
  test.use({ clubs: ["Zeta e.V.", "Alpha e.V."] });

  test("works on the club whose name sorts first; the other one is offered in the club switcher", async ({ page, server }) => {
    await page.goto(server.url);
    await expect(page.getByRole("heading", { level: 1 })).toHaveText("Dashboard – Alpha e.V.");
    const switcher = page.getByTestId("club-switcher");
    await expect(switcher.locator("option:checked")).toHaveText("Alpha e.V.");
    await expect(switcher.locator("option")).toHaveText(["Alpha e.V.", "Zeta e.V."]);
  });

  test("a club chosen in the switcher is the one worked on at the next start", async ({ page, server }) => {
    await page.goto(server.url);
    await page.getByTestId("club-switcher").selectOption({ label: "Zeta e.V." });
    await expect(page.getByRole("heading", { level: 1 })).toHaveText("Dashboard – Zeta e.V.");
    await expect.poll(() => server.call<string | null>("get_app_preference", { key: "current_club_id" })).not.toBeNull();
    await page.reload();
    await expect(page.getByRole("heading", { level: 1 })).toHaveText("Dashboard – Zeta e.V.");
  });

  test("once the first screen is up, every screen's code is fetched, so a click fetches none", async ({ page, server }) => {
    const fetched: string[] = [];
    page.on("request", (req) => {
      const file = /\/assets\/([^/]+)-[^/-]+\.js$/.exec(new URL(req.url()).pathname);
      if (file) fetched.push(file[1]);
    });
    await page.goto(server.url);
    await expect(page.getByRole("heading", { level: 1 })).toHaveText("Dashboard – Alpha e.V.");
    const screens = ["MembersPage", "MemberPage", "GroupsPage", "CalendarPage", "MessagesPage", "FinancesPage", "CashbookPage"];
    screens.push("SepaPage", "DonationReceiptsPage", "DocumentsPage", "StatisticsPage", "SettingsPage", "BackupPage");
    await expect.poll(() => screens.filter((name) => !fetched.includes(name))).toEqual([]);

    const before = fetched.length;
    await page.getByRole("link", { name: "Statistiken" }).click();
    await expect(page.getByRole("heading", { level: 1 })).toHaveText("Statistiken");
    await page.getByRole("link", { name: "Mitglieder" }).click();
    await expect(page.getByRole("heading", { level: 1 })).toHaveText("Mitglieder");
    expect(fetched.slice(before)).toEqual([]);
  });

  test("the onboarding screen is closed once a club exists", async ({ page, server }) => {
    await page.goto(`${server.url}#/onboarding`);
    await expect(page.getByRole("heading", { level: 1 })).toHaveText("Dashboard – Alpha e.V.");
    expect(new URL(page.url()).hash).toBe("#/");
  });
});
