"""Time to first rows and time per search keystroke of the paged list commands, through the
browser server as the page calls them (HTTP POST /api/invoke on `talmora serve`).

"Cold" is a fresh server process per run: the first call after start-up, as after a click on
"Mitglieder" in a program just opened. The keystrokes are the calls a search field makes while
"schmi" is typed, each waiting for the one before. Medians of RUNS, with the load average, and
beside each time the CPU time the server spent on the call (all its threads, from
/proc/PID/task/*/schedstat), which the other work on a shared machine does not lengthen.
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


def cpu_seconds(pid):
    """CPU time of every thread of process `pid` so far (Linux), or None where unknown."""
    total = 0
    try:
        for task in os.listdir(f"/proc/{pid}/task"):
            with open(f"/proc/{pid}/task/{task}/schedstat") as f:
                total += int(f.read().split()[0])
    except (OSError, ValueError, IndexError):
        return None
    return total / 1e9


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
        cpu_before = cpu_seconds(proc.pid)
        start = time.perf_counter()
        body = opener.open(req).read()
        took = time.perf_counter() - start
        cpu_after = cpu_seconds(proc.pid)
        reply = json.loads(body)
        if not reply.get("ok", False):
            raise RuntimeError(f"{name}: {reply}")
        cpu = None if cpu_before is None or cpu_after is None else cpu_after - cpu_before
        return (took, cpu), reply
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

    def ms(xs):
        wall = f"{statistics.median(x[0] for x in xs) * 1000:.0f} ms"
        cpus = [x[1] for x in xs if x[1] is not None]
        if len(cpus) != len(xs):
            return wall
        return f"{wall} (CPU {statistics.median(cpus) * 1000:.0f} ms)"

    print(f"| first 50 rows, `list_members_page`, {label}, cold | {ms(first['page'])} |")
    print(f"| the whole list, `list_members`, {label}, cold | {ms(first['whole'])} |")
    print(f"| first 50 fee items, `list_member_fees_page`, {label}, cold | {ms(first['fees'])} |")
    print(f"| search keystroke (\"s\" … \"schmi\"), `list_members_page`, {label} | "
          f"{ms(keys)}, max {max(x[0] for x in keys) * 1000:.0f} ms |")


if __name__ == "__main__":
    main()
