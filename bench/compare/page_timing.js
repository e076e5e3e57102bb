// Times the member list as a user meets it, from inside the page: the click on "Mitglieder" to
// the first rows on screen, then each keystroke of a search to its rows on screen. The same
// script runs in the program window (TALMORA_BENCH_SCRIPT) and in a browser against browser mode.
//
// The driver puts a line before this one: `const TALMORA_BENCH = {typed, totals}`, where totals
// maps "" and each prefix of `typed` to the number of matching members (asked from the program
// beforehand), so that "the rows are on screen" means the pager names the right count.
// A time is taken at the first animation frame after the screen shows what it should.
// Reports one console line: TALMORA_BENCH {"first": ms, "keys": [ms, …]} (or {"error": …}).
(() => {
  if (window.top !== window || window.__talmoraBenchStarted) return;
  window.__talmoraBenchStarted = true;
  const cfg = TALMORA_BENCH; // eslint-disable-line no-undef

  function until(check, timeoutMs) {
    return new Promise((resolve, reject) => {
      const started = performance.now();
      const look = () => {
        if (check()) {
          requestAnimationFrame(() => resolve(performance.now()));
          return true;
        }
        return false;
      };
      if (look()) return;
      const observer = new MutationObserver(() => {
        if (look()) stop();
      });
      const timer = setInterval(() => {
        if (look()) stop();
        else if (performance.now() - started > timeoutMs) {
          stop();
          reject(new Error("timed out after " + timeoutMs + " ms"));
        }
      }, 5);
      function stop() {
        observer.disconnect();
        clearInterval(timer);
      }
      observer.observe(document.documentElement, { subtree: true, childList: true, characterData: true });
    });
  }
  const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

  // Replies to list_members_page that have arrived: a keystroke counts as done only once the
  // call it caused has answered, also when the rows stay the same ("schm" and "schmi").
  let answered = 0;
  const seen = [];
  const calls = []; // how long each list_members_page took from the page's call to its reply
  const timeline = []; // [name, sent, answered] of every call, in ms from the page's start
  const counted = (name, promise) => {
    seen.push(name);
    const started = performance.now();
    const entry = [name, Math.round(started), null];
    timeline.push(entry);
    return promise.finally(() => {
      entry[2] = Math.round(performance.now());
      if (name !== "list_members_page") return;
      answered += 1;
      calls.push(performance.now() - started);
    });
  };
  const pageFetch = window.fetch;
  window.fetch = (input, init) => {
    let name = "";
    try {
      name = JSON.parse(init && init.body).name;
    } catch (e) {
      // not a command call
    }
    return counted(name, pageFetch(input, init));
  };
  // The window's handler object may be made anew on each access, so its prototype is wrapped.
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.talmora;
  const post = handler && Object.getPrototypeOf(handler).postMessage;
  if (handler) {
    const proto = Object.getPrototypeOf(handler);
    proto.postMessage = function (message) {
      return counted(message && message.name, post.call(this, message));
    };
  }

  // The pager reads "1–50 von 10.000 (Seite 1 von 200)"; how the count is grouped depends on the
  // engine's locale data, so only its digits are compared.
  function shows(total) {
    const range = document.querySelector('[data-testid="pager-range"]');
    const rows = document.querySelectorAll("tbody tr").length;
    if (total > 50) {
      const m = range && /von ([^(]+)\(/.exec(range.textContent);
      return !!m && m[1].replace(/\D/g, "") === String(total);
    }
    return !range && rows >= total && rows > 0;
  }

  function navLink(label) {
    return [...document.querySelectorAll("a")].find((a) => a.textContent.trim() === label);
  }

  // One small command's round trip through the page's channel, without painting: the bridge's
  // own cost (median of 15 calls of get_app_info, after the page has settled).
  async function roundTrip() {
    const once = () =>
      handler
        ? post.call(handler, { name: "get_app_info", args: {} })
        : pageFetch("/api/invoke", {
            method: "POST",
            credentials: "same-origin",
            headers: { "Content-Type": "application/json" },
            body: JSON.stringify({ name: "get_app_info", args: {} }),
          }).then((r) => r.text());
    const times = [];
    for (let i = 0; i < 15; i++) {
      const t = performance.now();
      await once();
      times.push(performance.now() - t);
    }
    times.sort((a, b) => a - b);
    return times[7];
  }

  async function run() {
    await until(() => !!navLink("Mitglieder"), 60000);
    await sleep(1500); // the dashboard's own calls are done
    const bridge = await roundTrip();
    await sleep(200);
    const t0 = performance.now();
    navLink("Mitglieder").click();
    const firstAt = await until(() => answered > 0 && shows(cfg.totals[""]), 60000);
    const first = firstAt - t0;
    // Where the first rows' time went: the screen's code fetched, each call, relative to the click.
    const rel = (t) => (t === null ? null : Math.round(t - t0));
    const split = {
      code: performance
        .getEntriesByType("resource")
        .filter((e) => e.startTime >= t0 && e.startTime <= firstAt && /\.js($|\?)/.test(e.name))
        .map((e) => [e.name.split("/").pop(), rel(e.startTime), rel(e.responseEnd)]),
      calls: timeline.filter((c) => c[1] >= t0).map((c) => [c[0], rel(c[1]), rel(c[2])]),
      // The page's start, relative to the click: the first script and the last one fetched.
      scripts: (() => {
        const all = performance.getEntriesByType("resource").filter((e) => /\.js($|\?)/.test(e.name));
        return all.length ? [all.length, rel(Math.min(...all.map((e) => e.startTime))), rel(Math.max(...all.map((e) => e.responseEnd)))] : [];
      })(),
    };
    await sleep(300);
    const field = document.querySelector('input[aria-label="Mitglieder suchen"]');
    if (!field) throw new Error("no search field");
    const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set;
    const keys = [];
    const keySplit = [];
    for (let i = 1; i <= cfg.typed.length; i++) {
      const prefix = cfg.typed.slice(0, i);
      field.focus();
      const before = answered;
      // The page's thread busy: gaps in a 1 ms ticker while the keystroke is handled.
      const ticks = [];
      const ticker = setInterval(() => ticks.push(performance.now()), 1);
      const t = performance.now();
      setValue.call(field, prefix);
      field.dispatchEvent(new Event("input", { bubbles: true }));
      const handled = performance.now() - t; // the page's own handling of the letter, synchronous
      const done = await until(() => answered > before && shows(cfg.totals[prefix]), 60000);
      keys.push(done - t);
      // The keystroke's call: sent and answered, in ms after the keystroke.
      const call = timeline.find((c) => c[0] === "list_members_page" && c[1] >= t);
      clearInterval(ticker);
      const busy = [];
      let last = t;
      for (const tick of ticks) {
        if (tick - last > 6) busy.push([Math.round(last - t), Math.round(tick - t)]);
        last = tick;
      }
      keySplit.push(call ? [Math.round(call[1] - t), Math.round(call[2] - t), Math.round(done - t), Math.round(handled), busy] : []);
      await sleep(100);
    }
    return { first, keys, calls, split: { ...split, keys: keySplit }, bridge };
  }

  run().then(
    (r) => console.log("TALMORA_BENCH " + JSON.stringify(r)),
    (e) => {
      const range = document.querySelector('[data-testid="pager-range"]');
      const state = { answered, seen: seen.slice(-20), range: range && range.textContent, rows: document.querySelectorAll("tbody tr").length };
      console.log("TALMORA_BENCH " + JSON.stringify({ error: String(e), state, text: document.body.innerText.slice(0, 300) }));
    },
  );
})();
