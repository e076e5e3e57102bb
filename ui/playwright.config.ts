import { defineConfig } from "@playwright/test";

// The page runs in the club's time zone (timezoneId below). The tests and the program
// they start run in the same one, so "today" is one date on all three sides, also
// around midnight UTC. Workers and the started program inherit this.
process.env.TZ = "Europe/Berlin";

// Debian's own chromium: no browser download, nothing fetched at test time.
export default defineConfig({
  testDir: "e2e",
  testMatch: "**/*.e2e.ts",
  // Each test starts its own program with its own data folder, so two run side by side.
  workers: 2,
  retries: 0,
  timeout: 30_000,
  reporter: [["list"], ["json", { outputFile: "reports/e2e.json" }]],
  use: {
    browserName: "chromium",
    viewport: { width: 1280, height: 800 },
    locale: "de-DE",
    timezoneId: "Europe/Berlin",
    launchOptions: {
      executablePath: "/usr/bin/chromium",
      args: [
        "--headless",
        "--no-sandbox",
        "--disable-gpu",
        "--disable-quic",
        "--no-first-run",
        "--disable-background-networking",
        "--disable-component-update",
        "--disable-sync",
      ],
    },
  },
});
