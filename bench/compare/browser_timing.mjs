// Browser mode's side of screens.py: opens ADDRESS in Debian's chromium at 1280×800 with the
// timing script (page_timing.js, its settings line put before it) and prints the line the script
// reports. Playwright comes from the interface's own node_modules.
//   node browser_timing.mjs UI_FOLDER ADDRESS SCRIPT_FILE
import { createRequire } from "node:module";
import { readFileSync } from "node:fs";
import path from "node:path";

const [uiFolder, address, scriptFile] = process.argv.slice(2);
const require = createRequire(path.join(path.resolve(uiFolder), "package.json"));
const { chromium } = require("@playwright/test");

// A browser window on the same screen as the program window (screens.py runs both under one
// Xvfb), as the user meets browser mode; headless only where there is no screen.
const onScreen = !!process.env.DISPLAY;
const browser = await chromium.launch({
  executablePath: "/usr/bin/chromium",
  headless: !onScreen,
  args: ["--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-background-networking"],
});
try {
  const page = await browser.newPage({ viewport: { width: 1280, height: 800 }, locale: "de-DE" });
  const source = readFileSync(scriptFile, "utf8");
  await page.addInitScript(`document.addEventListener("DOMContentLoaded", () => {${source}\n});`);
  const reported = new Promise((resolve) => {
    page.on("console", (message) => {
      const text = message.text();
      if (text.startsWith("TALMORA_BENCH ")) resolve(text);
    });
  });
  await page.goto(address);
  let timer;
  const line = await Promise.race([
    reported,
    new Promise((_, reject) => {
      timer = setTimeout(() => reject(new Error("no report within 180 s")), 180_000);
    }),
  ]);
  clearTimeout(timer);
  console.log(line);
} finally {
  await browser.close();
}
