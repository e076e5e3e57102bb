import { expect, test } from "./support/fixtures";
import { startServer } from "./support/server";

const body = { name: "list_clubs", args: {} };

test("a call needs the key of this start", async ({ request, server }) => {
  const invoke = (headers: Record<string, string>) => request.post(`${server.origin}/api/invoke`, { data: body, headers });
  const cases: Array<[string, Record<string, string>, number]> = [
    ["no key", {}, 403],
    ["a wrong key", { "X-Talmora-Key": "0".repeat(64) }, 403],
    ["the key in another case", { "X-Talmora-Key": server.key.toUpperCase() }, 403],
    ["the right key", { "X-Talmora-Key": server.key }, 200],
  ];
  for (const [what, headers, status] of cases) {
    const res = await invoke(headers);
    expect(res.status(), what).toBe(status);
    if (status === 200) expect(await res.json()).toEqual({ ok: true, value: [] });
    else expect((await res.text()).length, what).toBeGreaterThan(0);
  }
});

test("the page's own calls carry the session cookie, never the key in a header", async ({ page, server }) => {
  const sent: Array<{ key?: string; cookie?: string }> = [];
  page.on("request", async (req) => {
    if (!req.url().endsWith("/api/invoke")) return;
    const headers = await req.allHeaders();
    sent.push({ key: headers["x-talmora-key"], cookie: headers["cookie"] });
  });
  await page.goto(server.url);
  await expect(page.getByRole("heading", { name: "Willkommen beim Talmora" })).toBeVisible();
  await expect.poll(() => sent.length).toBeGreaterThan(0);
  for (const s of sent) {
    expect(s.key).toBeUndefined();
    expect(s.cookie).toContain(`${server.cookie.name}=${server.key}`);
  }
});

test("the printed address opens once and leaves no secret in the address bar", async ({ browser }) => {
  // A server whose printed address is still unused, and a context without the fixtures' cookie.
  const server = await startServer(["Alpha e.V."], { exchange: false });
  const context = await browser.newContext();
  const page = await context.newPage();
  const responses: Record<string, string>[] = [];
  page.on("response", (res) => {
    if (new URL(res.url()).pathname === "/") responses.push(res.headers());
  });
  const address = server.printed;
  await page.goto(`${address}#/groups`);
  await expect(page.getByRole("heading", { level: 1 })).toHaveText("Gruppen & Abteilungen");
  expect(page.url()).toBe(`${server.origin}/#/groups`);
  const cookies = await context.cookies();
  expect(cookies).toEqual([expect.objectContaining({ name: server.cookie.name, httpOnly: true, sameSite: "Strict" })]);
  expect(address).not.toContain(cookies[0].value);
  const pageHeaders = responses.at(-1)!;
  expect(pageHeaders["cache-control"]).toBe("no-store");
  expect(pageHeaders["content-security-policy"]).toContain("frame-ancestors 'none'");
  expect(pageHeaders["x-content-type-options"]).toBe("nosniff");
  expect(pageHeaders["referrer-policy"]).toBe("no-referrer");

  // The same address in a browser without the session opens nothing.
  const stranger = await browser.newContext();
  const other = await stranger.newPage();
  const again = await other.goto(address);
  expect(again?.status()).toBe(403);
  await expect(other.locator("body")).toContainText("nur für ein einziges Öffnen");
  await stranger.close();
  await context.close();
  await server.stop();
});

test.describe("the page's own boxes and links go to the program", () => {
  test.use({ clubs: ["Alpha e.V."] });

  test("alert() shows the native message box", async ({ page, server }) => {
    const answered: unknown[] = [];
    // Dialogs are answered at the bridge, as the program's window would after the user's click.
    await page.route("**/api/invoke", async (route) => {
      const call = route.request().postDataJSON();
      if (!String(call.name).startsWith("plugin:dialog|")) return route.continue();
      answered.push(call);
      await route.fulfill({ json: { ok: true, value: null } });
    });
    await page.goto(server.url);
    await expect(page.getByRole("heading", { level: 1 })).toHaveText("Dashboard – Alpha e.V.");
    await page.evaluate(() => window.alert(42));
    await expect.poll(() => answered).toEqual([{ name: "plugin:dialog|message", args: { message: "42" } }]);
  });

  test("a new-window link opens with the desktop's program, other links stay in the page", async ({ page, server }) => {
    const opened: string[] = [];
    // Nothing is launched on the test machine: the open call is taken off at the bridge.
    await page.route("**/api/invoke", async (route) => {
      const call = route.request().postDataJSON();
      if (call.name !== "plugin:shell|open") return route.continue();
      opened.push(call.args.path);
      await route.fulfill({ json: { ok: true, value: null } });
    });
    await page.goto(server.url);
    await expect(page.getByRole("heading", { level: 1 })).toHaveText("Dashboard – Alpha e.V.");
    await page.evaluate(() => {
      const add = (href: string, text: string, blank: boolean) => {
        const a = document.createElement("a");
        a.href = href;
        a.textContent = text;
        if (blank) a.target = "_blank";
        document.querySelector("main")!.prepend(a);
      };
      add("https://example.org/satzung", "Web", true);
      add("mailto:vorstand@example.org", "Mail", true);
      add("tel:+49123456789", "Telefon", true);
      add("#/groups", "Zu den Gruppen", false);
    });
    for (const text of ["Web", "Mail", "Telefon"]) await page.getByRole("link", { name: text, exact: true }).click();
    await expect.poll(() => opened).toEqual(["https://example.org/satzung", "mailto:vorstand@example.org", "tel:+49123456789"]);
    expect(page.context().pages()).toHaveLength(1);
    await page.getByRole("link", { name: "Zu den Gruppen", exact: true }).click();
    await expect(page.getByRole("heading", { level: 1 })).toHaveText("Gruppen & Abteilungen");
    expect(opened).toHaveLength(3);
  });
});
