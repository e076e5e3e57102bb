import { defineConfig } from "@playwright/test";
import base from "../playwright.config";

// Benchmarks, not tests: run by hand with
//   npx playwright test -c bench/playwright.config.ts
// They print their figures; nothing here fails on a slow machine.
export default defineConfig({
  ...base,
  testDir: ".",
  testMatch: "**/*.bench.ts",
  timeout: 600_000,
  reporter: [["list"]],
});
