import { defineConfig } from "@playwright/test";
import base from "./playwright.config";

// Browser mode of the Windows program: talmora.exe under Wine (TALMORA_WINE_EXE, set by
// scripts/windows/test.sh), reached from Debian's chromium on loopback. The program keeps its data
// in the Wine prefix's one application-data folder, so the tests run one at a time; Wine starts
// each program call more slowly than Linux does.
if (!process.env.TALMORA_WINE_EXE) throw new Error("TALMORA_WINE_EXE fehlt: bitte über scripts/windows/test.sh starten");

export default defineConfig({
  ...base,
  testMatch: "**/*.wine.ts",
  workers: 1,
  timeout: 120_000,
  expect: { timeout: 15_000 },
  reporter: [["list"], ["json", { outputFile: "reports/e2e-wine.json" }]],
});
