#!/usr/bin/env bash
# Runs ESLint (one suite: passed when clean), the interface's unit tests (Vitest) and browser
# tests (Playwright against `talmora serve`); the last line is "ui: N passed, M failed" over all.
set -uo pipefail
cd "$(dirname "$0")/.."

export PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1
if [ ! -d node_modules ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
  npm ci --no-audit --no-fund || { echo "ui: 0 passed, 1 failed"; exit 1; }
fi

mkdir -p reports
rm -f reports/unit.json reports/e2e.json
passed=0
failed=0

# Reads passed and failed counts from a reporter's JSON file; "0 1" when it is missing.
count() {
  node -e '
    const fs = require("fs");
    const [file, kind] = process.argv.slice(1);
    let r;
    try { r = JSON.parse(fs.readFileSync(file, "utf8")); } catch { console.log("0 1"); process.exit(0); }
    if (kind === "vitest") console.log(`${r.numPassedTests} ${r.numFailedTests + (r.success ? 0 : r.numFailedTests ? 0 : 1)}`);
    else console.log(`${r.stats.expected + r.stats.flaky} ${r.stats.unexpected + (r.errors?.length ? 1 : 0)}`);
  ' "$1" "$2"
}

if npx eslint --max-warnings 0 .; then passed=$((passed + 1)); else failed=$((failed + 1)); fi

npx vitest run --reporter=default --reporter=json --outputFile.json=reports/unit.json
read -r p f < <(count reports/unit.json vitest)
passed=$((passed + p)); failed=$((failed + f))

# The browser tests run against the program, which embeds dist/ when it is built (the
# top-level scripts build both). After a change here, the page and the program are rebuilt
# first, so the tests never see an outdated page.
stale() { [ ! -f dist/index.html ] || find src index.html vite.config.ts package-lock.json -newer dist/index.html | grep -q .; }
if [ ! -x ../build/talmora ]; then
  echo "../build/talmora fehlt: die Browser-Tests brauchen das gebaute Programm." >&2
  failed=$((failed + 1))
elif stale && ! npm run build --silent; then
  failed=$((failed + 1))
elif [ dist/index.html -nt ../build/talmora ] && ! cmake --build ../build --target talmora >/dev/null; then
  failed=$((failed + 1))
else
  npx playwright test
  read -r p f < <(count reports/e2e.json playwright)
  passed=$((passed + p)); failed=$((failed + f))
fi

echo "ui: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
