import type { Page } from "@playwright/test";

/**
 * Holds every call of the command `name` back until the returned function is called, so a test
 * can look at the screen while that answer is on its way. Set it before the page is opened.
 */
export async function holdCall(page: Page, name: string): Promise<() => void> {
  let release!: () => void;
  const held = new Promise<void>((r) => (release = r));
  await page.route("**/api/invoke", async (route) => {
    if (route.request().postDataJSON()?.name === name) await held;
    await route.continue();
  });
  return release;
}
