"""Time to first rows and time per search keystroke of the paged list commands, through the
browser server as the page calls them (HTTP POST /api/invoke on `talmora serve`).

"Cold" is a fresh server process per run: the first call after start-up, as after a click on
"Mitglieder" in a program just opened. The keystrokes are the calls a search field makes while
"schmi" is typed, each waiting for the one before. Medians of RUNS, with the load average.
Usage: pages.py TALMORA FOLDER CLUB LABEL RUNS   (prints table rows)"""
import http.cookiejar
import json
import os
import re
import statistics
import subprocess
import sys
import time
import urllib.request


def serve(talmora, folder):
    env = dict(os.environ, XDG_DATA_HOME=folder)
    proc = subprocess.Popen([talmora, "serve", "--no-browser", "--port", "0"], env=env,
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    out = ""
    while True:
        line = proc.stdout.readline()
        if not line:
            raise RuntimeError("talmora serve ended before printing its address:\n" + out)
        out += line
        m = re.search(r"http://127\.0\.0\.1:\d+/\?code=[0-9a-f]+", line)
        if m:
            break
    jar = http.cookiejar.CookieJar()
    opener = urllib.request.build_opener(urllib.request.HTTPCookieProcessor(jar))
    opener.open(m.group(0)).read()
    origin = re.match(r"http://127\.0\.0\.1:\d+", m.group(0)).group(0)

    def invoke(name, args):
        req = urllib.request.Request(origin + "/api/invoke", method="POST",
                                     data=json.dumps({"name": name, "args": args}).encode(),
                                     headers={"Content-Type": "application/json",
                                              "Origin": origin})
        start = time.perf_counter()
        body = opener.open(req).read()
        took = time.perf_counter() - start
        reply = json.loads(body)
        if not reply.get("ok", False):
            raise RuntimeError(f"{name}: {reply}")
        return took, reply
    return proc, invoke


def stop(proc):
    proc.terminate()
    try:
        proc.wait(timeout=10)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()


def main():
    talmora, folder, club, label, runs = sys.argv[1:6]
    runs = int(runs)
    first = {"page": [], "whole": [], "fees": []}
    keys = []
    typed = "schmi"
    for _ in range(runs):
        for what in ("page", "whole", "fees"):
            proc, invoke = serve(talmora, folder)
            try:
                if what == "page":
                    took, _ = invoke("list_members_page", {"clubId": club, "filters": {},
                                                           "offset": 0, "limit": 50})
                    for i in range(1, len(typed) + 1):
                        k, _ = invoke("list_members_page",
                                      {"clubId": club, "filters": {"search": typed[:i]},
                                       "offset": 0, "limit": 50})
                        keys.append(k)
                elif what == "whole":
                    took, _ = invoke("list_members", {"clubId": club, "filters": {}})
                else:
                    took, _ = invoke("list_member_fees_page", {"clubId": club, "offset": 0,
                                                               "limit": 50})
                first[what].append(took)
            finally:
                stop(proc)
    ms = lambda xs: f"{statistics.median(xs) * 1000:.0f} ms"  # noqa: E731
    print(f"| first 50 rows, `list_members_page`, {label}, cold | {ms(first['page'])} |")
    print(f"| the whole list, `list_members`, {label}, cold | {ms(first['whole'])} |")
    print(f"| first 50 fee items, `list_member_fees_page`, {label}, cold | {ms(first['fees'])} |")
    print(f"| search keystroke (\"s\" … \"schmi\"), `list_members_page`, {label} | "
          f"{ms(keys)} (max {max(keys) * 1000:.0f} ms) |")


if __name__ == "__main__":
    main()
