"""Only the XLSX import and member-list PDF rows of bench/compare.sh, for measuring a change to
either quickly: the same generated 10,000-member club, the same commands and peers, paired runs,
medians of wall time and of CPU time (the process with its children, the sheet reader included).

Usage (Debian's Python, where openpyxl and reportlab are):
  /usr/bin/python3 bench/compare/import_pdf_rows.py TALMORA RUNS [xlsx|pdf|both] [WORK]
"""
import json
import os
import resource
import shutil
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))


def env_for(folder):
    env = dict(os.environ)
    env["XDG_DATA_HOME"] = folder
    return env


def timed(cmd, env=None):
    """Wall seconds and CPU seconds (user + system of the process and its children)."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    out = subprocess.run(cmd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                         text=True)
    wall = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    if out.returncode != 0:
        raise RuntimeError(f"{cmd[0]} failed: {out.stderr.strip()[-300:]}")
    cpu = (after.ru_utime + after.ru_stime) - (before.ru_utime + before.ru_stime)
    return wall, cpu


def main():
    talmora, runs = sys.argv[1], int(sys.argv[2])
    which = sys.argv[3] if len(sys.argv) > 3 else "both"
    work = sys.argv[4] if len(sys.argv) > 4 else "/tmp/talmora-compare-rows"
    call = lambda command, args: [talmora, "call", command, json.dumps(args)]  # noqa: E731

    small = os.path.join(work, "club-10000")
    db = os.path.join(small, "de.talmora.app", "fennick.db")
    club_file = os.path.join(small, "club.txt")
    if not os.path.exists(club_file):
        shutil.rmtree(small, ignore_errors=True)
        os.makedirs(small)
        subprocess.run(call("get_app_info", {}), env=env_for(small), check=True,
                       stdout=subprocess.DEVNULL)
        club = subprocess.run([sys.executable, os.path.join(HERE, "make_club.py"), db, "10000",
                               "1"], check=True, capture_output=True, text=True).stdout.strip()
        with open(club_file, "w") as f:
            f.write(club)
        subprocess.run(call("get_app_info", {}), env=env_for(small), check=True,
                       stdout=subprocess.DEVNULL)
    with open(club_file) as f:
        club = f.read().strip()
    out = os.path.join(work, "out")
    os.makedirs(out, exist_ok=True)
    xlsx = os.path.join(out, "mitglieder-10000.xlsx")
    subprocess.run(call("export_members_file", {"clubId": club, "path": xlsx}),
                   env=env_for(small), check=True, stdout=subprocess.DEVNULL)
    empty = os.path.join(work, "empty")

    def import_once():
        shutil.rmtree(empty, ignore_errors=True)
        os.makedirs(empty)
        subprocess.run(call("create_club", {"club": {"name": "Leer e.V.",
                                                     "club_type": "verein"}}),
                       env=env_for(empty), check=True, stdout=subprocess.DEVNULL)
        target = json.loads(subprocess.run(call("list_clubs", {}), env=env_for(empty),
                                           check=True, capture_output=True).stdout)[0]["id"]
        return timed(call("import_members_file", {"clubId": target, "path": xlsx}),
                     env_for(empty))

    peer = [sys.executable, os.path.join(HERE, "peers.py")]
    rows = []
    if which in ("both", "xlsx"):
        rows.append(("XLSX import, 10,000 rows (parse + store) | openpyxl read-only",
                     import_once, lambda: timed([*peer, "xlsx-read", xlsx])))
    if which in ("both", "pdf"):
        rows.append(("member list PDF, 10,000 members | reportlab",
                     lambda: timed(call("export_member_list_pdf",
                                        {"clubId": club, "path": os.path.join(out, "liste.pdf")}),
                                   env_for(small)),
                     lambda: timed([*peer, "pdf", os.path.join(out, "peer.pdf"), db, club])))
    print("load average", " / ".join(f"{x:.1f}" for x in os.getloadavg()))
    for name, ours, theirs in rows:
        a, b = [], []
        for _ in range(runs):
            a.append(ours())
            b.append(theirs())
        med = lambda xs, i: statistics.median(x[i] for x in xs)  # noqa: E731
        print(f"{name}: {med(a, 0) * 1000:.0f} ms (CPU {med(a, 1) * 1000:.0f} ms) against "
              f"{med(b, 0) * 1000:.0f} ms (CPU {med(b, 1) * 1000:.0f} ms), ratio "
              f"{med(a, 0) / med(b, 0):.2f} (CPU {med(a, 1) / med(b, 1):.2f})", flush=True)
    print("load average", " / ".join(f"{x:.1f}" for x in os.getloadavg()))


if __name__ == "__main__":
    main()
