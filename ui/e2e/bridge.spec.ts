import { expect, test } from "./support/fixtures";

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

test("the page's own calls carry the key from its address", async ({ page, server }) => {
  const keys: Array<string | undefined> = [];
  page.on("request", (req) => {
    if (req.url().endsWith("/api/invoke")) keys.push(req.headers()["x-talmora-key"]);
  });
  await page.goto(server.url);
  await expect(page.getByRole("heading", { name: "Willkommen beim Talmora" })).toBeVisible();
  expect(keys.length).toBeGreaterThan(0);
  expect(new Set(keys)).toEqual(new Set([server.key]));
});
