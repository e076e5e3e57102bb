"""The member list in the program window against browser mode, as the user meets it: the click on
"Mitglieder" to the first rows on screen (cold: the first visit after the program started), and
each keystroke of a search to its rows on screen. Both front ends run the same script in the page
(page_timing.js): the window (WebKitGTK) through TALMORA_BENCH_SCRIPT, browser mode in Debian's
chromium driven by Playwright (browser_timing.mjs). Runs inside an X server and a session bus
(run.py starts it under xvfb-run and dbus-run-session).

Usage: screens.py TALMORA UI_FOLDER FOLDER CLUB LABEL RUNS   (prints table rows)"""
import json
import os
import pty
import re
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
TYPED = "schmi"


def total(talmora, env, club, search):
    args = {"clubId": club, "filters": {"search": search} if search else {}, "offset": 0,
            "limit": 1}
    out = subprocess.run([talmora, "call", "list_members_page", json.dumps(args)], env=env,
                         check=True, capture_output=True, text=True).stdout
    return json.loads(out)["total"]


def report(line):
    m = re.search(r"TALMORA_BENCH (\{.*\})", line)
    if not m:
        return None
    result = json.loads(m.group(1))
    if "error" in result:
        raise RuntimeError(f"the page's script failed: {result}")
    return result


def in_window(talmora, env, script):
    # The web process writes the page's console through stdio, which holds a
    # pipe's text until exit: a terminal makes it write each line at once.
    env = dict(env, TALMORA_BENCH_SCRIPT=script, GDK_BACKEND="x11")
    leader, follower = pty.openpty()
    proc = subprocess.Popen([talmora], env=env, stdout=follower, stderr=follower)
    os.close(follower)
    try:
        with os.fdopen(leader, "r", errors="replace") as out:
            for line in out:
                result = report(line)
                if result:
                    return result
        raise RuntimeError("the window ended without a report")
    except OSError as e:  # the terminal closes with the program
        raise RuntimeError(f"the window ended without a report ({e})")
    finally:
        proc.terminate()
        try:
            proc.wait(timeout=20)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


def in_browser(talmora, ui, env, script):
    proc = subprocess.Popen([talmora, "serve", "--no-browser", "--port", "0"], env=env,
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    try:
        address = None
        for line in proc.stdout:
            m = re.search(r"http://127\.0\.0\.1:\d+/\?code=[0-9a-f]+", line)
            if m:
                address = m.group(0)
                break
        if not address:
            raise RuntimeError("talmora serve ended before printing its address")
        out = subprocess.run(["node", os.path.join(HERE, "browser_timing.mjs"), ui, address,
                              script], check=True, capture_output=True, text=True)
        result = report(out.stdout)
        if not result:
            raise RuntimeError(f"no report from the browser: {out.stdout} {out.stderr}")
        return result
    finally:
        proc.terminate()
        try:
            proc.wait(timeout=20)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


def main():
    talmora, ui, folder, club, label, runs = sys.argv[1:7]
    runs = int(runs)
    env = dict(os.environ, XDG_DATA_HOME=folder)
    totals = {TYPED[:i]: total(talmora, env, club, TYPED[:i]) for i in range(len(TYPED) + 1)}
    with open(os.path.join(HERE, "page_timing.js")) as f:
        source = f.read()
    with tempfile.NamedTemporaryFile("w", suffix=".js", delete=False) as f:
        f.write(f"const TALMORA_BENCH = {json.dumps({'typed': TYPED, 'totals': totals})};\n")
        f.write(source)
        script = f.name
    try:
        first = {"window": [], "browser": []}
        keys = {"window": [], "browser": []}
        calls = {"window": [], "browser": []}
        bridge = {"window": [], "browser": []}
        for _ in range(runs):
            for side in ("window", "browser"):
                r = (in_window(talmora, env, script) if side == "window"
                     else in_browser(talmora, ui, env, script))
                first[side].append(r["first"])
                # Where the first rows' time went, in ms after the click, for reading by eye.
                bridge[side].append(r["bridge"])
                print(f"  {label}, {side}: first rows {r['first']:.0f} ms; "
                      f"split {json.dumps(r.get('split'))}", file=sys.stderr, flush=True)
                keys[side].extend(r["keys"])
                calls[side].extend(r["calls"])
    finally:
        os.unlink(script)
    med = statistics.median
    for what, values in (("first rows after the click, cold", first),
                         (f"search keystroke (\"s\" … \"{TYPED}\")", keys),
                         ("of which the call, from the page's request to its reply", calls),
                         ("a small call's round trip (get_app_info), nothing painted", bridge)):
        w, b = med(values["window"]), med(values["browser"])
        print(f"| {what}, {label} | {w:.0f} ms | {b:.0f} ms | {w / b:.2f} |")


if __name__ == "__main__":
    main()
