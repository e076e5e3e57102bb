"""The driver of bench/compare.sh: generates the data, runs every row paired with its peer and
prints the table (medians of wall time, peak memory of the Talmora side)."""
import argparse
import datetime
import json
import os
import shutil
import statistics
import subprocess
import sys
import time

from stored_files import add_stored_files

HERE = os.path.dirname(os.path.abspath(__file__))

MEMBER_SQL = (
    "SELECT * FROM club_members WHERE club_id = '{club}'{extra} ORDER BY last_name, first_name")
SEARCH = (" AND (first_name LIKE '%schm%' OR last_name LIKE '%schm%' OR email LIKE '%schm%')")
DASHBOARD_SQL = (
    "SELECT COUNT(*) FROM club_members WHERE club_id = '{club}';"
    "SELECT COUNT(*) FROM club_members WHERE club_id = '{club}' AND status = 'active';"
    "SELECT COUNT(*) FROM events WHERE club_id = '{club}' AND start_date >= datetime('now') "
    "AND cancelled = 0;"
    "SELECT COUNT(*) FROM member_fees mf JOIN club_members cm ON mf.member_id = cm.id "
    "WHERE cm.club_id = '{club}' AND mf.status = 'open';"
    "SELECT COALESCE(SUM(CASE WHEN entry_type = 'income' THEN amount ELSE -amount END), 0) "
    "FROM cashbook_entries WHERE club_id = '{club}';")


def timed(cmd, env=None, prepare=None):
    """Wall seconds and peak RSS (MB) of one run."""
    if prepare:
        prepare()
    start = time.perf_counter()
    out = subprocess.run(["/usr/bin/time", "-f", "%M", *cmd], env=env, stdout=subprocess.DEVNULL,
                         stderr=subprocess.PIPE, text=True)
    wall = time.perf_counter() - start
    if out.returncode != 0:
        raise RuntimeError(f"{cmd[0]} failed: {out.stderr.strip()[-300:]}")
    rss_kb = int(out.stderr.strip().splitlines()[-1])
    return wall, rss_kb / 1024


def paired(runs, ours, peer):
    """Medians of `runs` alternating runs: (our seconds, our MB, peer seconds, peer MB)."""
    a, b = [], []
    for _ in range(runs):
        a.append(ours())
        if peer:
            b.append(peer())
    med = lambda xs, i: statistics.median(x[i] for x in xs)  # noqa: E731
    return med(a, 0), med(a, 1), (med(b, 0) if b else None), (med(b, 1) if b else None)


def collection_date():
    """A collection date the program accepts whenever the benchmark runs: three weeks ahead, on a
    TARGET2 business day (not a weekend, New Year, Good Friday, Easter Monday, 1 May or 25/26
    December)."""
    def easter(year):  # the Gregorian computus (Meeus/Jones/Butcher)
        a, b, c = year % 19, year // 100, year % 100
        d, e = b // 4, b % 4
        g = (8 * b + 13) // 25
        h = (19 * a + b - d - g + 15) % 30
        i, k = c // 4, c % 4
        l = (32 + 2 * e + 2 * i - h - k) % 7  # noqa: E741
        m = (a + 11 * h + 19 * l) // 433
        month = (h + l - 7 * m + 90) // 25
        return datetime.date(year, month, (h + l - 7 * m + 33 * month + 19) % 32)

    day = datetime.date.today() + datetime.timedelta(days=21)
    while True:
        e = easter(day.year)
        closed = {e - datetime.timedelta(days=2), e + datetime.timedelta(days=1),
                  datetime.date(day.year, 1, 1), datetime.date(day.year, 5, 1),
                  datetime.date(day.year, 12, 25), datetime.date(day.year, 12, 26)}
        if day.weekday() < 5 and day not in closed:
            return day.isoformat()
        day += datetime.timedelta(days=1)


def make_folder(work, name, members, stored_files=False):
    folder = os.path.join(work, name)
    data = os.path.join(folder, "de.talmora.app")
    db = os.path.join(data, "fennick.db")
    club_file = os.path.join(folder, "club.txt")
    if not os.path.exists(club_file):
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        subprocess.run([ARGS.talmora, "call", "get_app_info"], env=env_for(folder), check=True,
                       stdout=subprocess.DEVNULL)
        club = subprocess.run([sys.executable, os.path.join(HERE, "make_club.py"), db,
                               str(members), "1"], check=True, capture_output=True,
                              text=True).stdout.strip()
        with open(club_file, "w") as f:
            f.write(club)
        # Start once so the indexes the program adds at start-up exist before anything is timed.
        subprocess.run([ARGS.talmora, "call", "get_app_info"], env=env_for(folder), check=True,
                       stdout=subprocess.DEVNULL)
    with open(club_file) as f:
        club = f.read().strip()
    if stored_files:
        # Receipts and documents beside the database, for the backup of a whole data folder.
        add_stored_files(ARGS.talmora, folder, env_for(folder), db, club,
                         os.path.join(work, "stored-sources"))
    return folder, db, club


def env_for(folder):
    env = dict(os.environ)
    env["XDG_DATA_HOME"] = folder
    return env


def call(folder, command, args):
    return [ARGS.talmora, "call", command, json.dumps(args)]


def measure_row(rows, runs, work_name, ours, peer, peer_name):
    """Appends one row of the table: medians of `runs` paired runs and the ratio."""
    try:
        t, m, pt, pm = paired(runs, ours, peer)
    except RuntimeError as e:
        rows.append((work_name, f"failed: {e}", peer_name, "", ""))
        return
    ratio = f"{t / pt:.2f}" if pt else "—"
    peer_text = f"{pt * 1000:.0f} ms, {pm:.0f} MB" if pt else "—"
    rows.append((work_name, f"{t * 1000:.0f} ms, {m:.0f} MB", f"{peer_name}: {peer_text}",
                 ratio, ""))
    print(f"  {work_name}: {rows[-1][1]} | {rows[-1][2]} | {ratio}", file=sys.stderr,
          flush=True)


def print_rows(rows, runs):
    load = os.getloadavg()
    print(f"\n{time.strftime('%Y-%m-%d %H:%M UTC', time.gmtime())}, {os.cpu_count()} cores, "
          f"load average {load[0]:.1f} / {load[1]:.1f} / {load[2]:.1f}, medians of {runs} paired "
          f"runs\n")
    print("| Work | Talmora | Peer | Ratio |")
    print("|---|---|---|---|")
    for r in rows:
        print(f"| {r[0]} | {r[1]} | {r[2]} | {r[3]} |")


def backup_row(row, folder, db, out):
    """The ZIP backup of the whole data folder against `sqlite3 .backup` and `zip -6` of the
    copy and the same stored-file folders."""
    data = os.path.join(folder, "de.talmora.app")
    with open(os.path.join(folder, "files.txt")) as f:
        held = json.load(f)
    folders = [os.path.join(data, sub) for sub in ("receipts", "documents", "donation_receipts")
               if os.path.isdir(os.path.join(data, sub))]
    size = os.path.getsize(db) + sum(os.path.getsize(os.path.join(d, n))
                                     for d in folders for n in os.listdir(d))
    backup_zip = os.path.join(out, "sicherung.zip")
    peer_zip = os.path.join(out, "peer.zip")

    def peer_backup():
        copy = os.path.join(out, "peer.db")
        for p in (copy, peer_zip):
            if os.path.exists(p):
                os.remove(p)
        a = timed(["sqlite3", db, f".backup {copy}"])
        b = timed(["zip", "-6", "-q", "-r", peer_zip, copy, *folders])
        return a[0] + b[0], max(a[1], b[1])

    def our_backup():
        if os.path.exists(backup_zip):
            os.remove(backup_zip)
        return timed(call(folder, "create_backup", {"path": backup_zip}), env_for(folder))

    row(f"ZIP backup, 10,000-member data folder with {held['receipts']} receipts and "
        f"{held['documents']} documents ({size / 1e6:.0f} MB)", our_backup, peer_backup,
        "`sqlite3 .backup` + `zip -6`")
    sizes = [os.path.getsize(p) / 1e6 for p in (backup_zip, peer_zip)]
    print(f"  archive sizes: Talmora {sizes[0]:.1f} MB, peer {sizes[1]:.1f} MB", file=sys.stderr,
          flush=True)


def main():
    work = ARGS.work
    os.makedirs(work, exist_ok=True)
    runs = ARGS.runs
    small, small_db, small_club = make_folder(work, "club-10000", 10000, stored_files=True)
    if ARGS.backup_only:
        rows = []
        out = os.path.join(work, "out")
        os.makedirs(out, exist_ok=True)
        backup_row(lambda *a: measure_row(rows, runs, *a), small, small_db, out)
        print_rows(rows, runs)
        return
    large, large_db, large_club = make_folder(work, "club-100000", 100000)
    clubs = ((small, small_club, "10,000"), (large, large_club, "100,000"))
    if ARGS.pages_only:
        print_pages(clubs, runs)
        print_screens(clubs, runs)
        return
    rows = []

    def row(work_name, ours, peer, peer_name):
        measure_row(rows, runs, work_name, ours, peer, peer_name)

    sqlite = lambda db, sql, *opts: (lambda: timed(["sqlite3", *opts, db, sql]))  # noqa: E731
    ours = lambda folder, command, args, prepare=None: (  # noqa: E731
        lambda: timed(call(folder, command, args), env_for(folder), prepare))

    row("`talmora --version`", lambda: timed([ARGS.talmora, "--version"]),
        lambda: timed(["/bin/true"]), "an empty program (/bin/true)")
    row("`talmora call get_app_info`", ours(small, "get_app_info", {}),
        sqlite(small_db, "select 1"), "`sqlite3 fennick.db 'select 1'`")
    row("`list_members`, 10,000, search \"schm\"",
        ours(small, "list_members", {"clubId": small_club, "filters": {"search": "schm"}}),
        sqlite(small_db, MEMBER_SQL.format(club=small_club, extra=SEARCH), "-json"),
        "the same SELECT in sqlite3 -json")
    for folder, db, club, n in ((small, small_db, small_club, "10,000"),
                                (large, large_db, large_club, "100,000")):
        row(f"`list_members`, {n}, no filter",
            ours(folder, "list_members", {"clubId": club, "filters": {}}),
            sqlite(db, MEMBER_SQL.format(club=club, extra=""), "-json"),
            "the same SELECT in sqlite3 -json")
    for folder, db, club, n in ((small, small_db, small_club, "10,000"),
                                (large, large_db, large_club, "100,000")):
        row(f"`get_dashboard_stats`, {n}", ours(folder, "get_dashboard_stats", {"clubId": club}),
            sqlite(db, DASHBOARD_SQL.format(club=club)), "the five queries in sqlite3")

    # XLSX: export 100,000 members; import the 10,000-member export into an empty club.
    out = os.path.join(work, "out")
    os.makedirs(out, exist_ok=True)
    xlsx_large = os.path.join(out, "mitglieder-100000.xlsx")
    row("XLSX export, 100,000 members",
        ours(large, "export_members_file", {"clubId": large_club, "path": xlsx_large}),
        lambda: timed([sys.executable, os.path.join(HERE, "peers.py"), "xlsx-write",
                       os.path.join(out, "peer.xlsx"), "100000"]),
        "openpyxl write-only")
    xlsx_small = os.path.join(out, "mitglieder-10000.xlsx")
    subprocess.run(call(small, "export_members_file", {"clubId": small_club, "path": xlsx_small}),
                   env=env_for(small), check=True, stdout=subprocess.DEVNULL)
    empty = os.path.join(work, "empty")

    def fresh_empty():
        shutil.rmtree(empty, ignore_errors=True)
        os.makedirs(empty)
        subprocess.run(call(empty, "create_club", {"club": {"name": "Leer e.V.",
                                                            "club_type": "verein"}}),
                       env=env_for(empty), check=True, stdout=subprocess.DEVNULL)

    fresh_empty()

    def import_once():
        fresh_empty()
        club = json.loads(subprocess.run(call(empty, "list_clubs", {}), env=env_for(empty),
                                         check=True, capture_output=True).stdout)[0]["id"]
        return timed(call(empty, "import_members_file", {"clubId": club, "path": xlsx_small}),
                     env_for(empty))

    row("XLSX import, 10,000 rows (parse + store)", import_once,
        lambda: timed([sys.executable, os.path.join(HERE, "peers.py"), "xlsx-read", xlsx_small]),
        "openpyxl read-only, only reading")
    row("member list PDF, 10,000 members",
        ours(small, "export_member_list_pdf", {"clubId": small_club,
                                                "path": os.path.join(out, "liste.pdf")}),
        lambda: timed([sys.executable, os.path.join(HERE, "peers.py"), "pdf",
                       os.path.join(out, "peer.pdf"), small_db, small_club]),
        "reportlab, a similar layout")
    # A debit needs the member's mandate; the generated members have none, so each gets one.
    subprocess.run(["sqlite3", small_db, "UPDATE club_members SET sepa_mandate_ref = 'TM' || "
                    "replace(id, '-', ''), sepa_mandate_date = '2020-01-15' "
                    "WHERE sepa_mandate_ref IS NULL OR sepa_mandate_date IS NULL"], check=True)
    fee_ids = [line for line in subprocess.run(
        ["sqlite3", small_db, "SELECT id FROM member_fees"], capture_output=True, text=True,
        check=True).stdout.split()]
    sepa_args = os.path.join(out, "sepa-args.json")
    with open(sepa_args, "w") as f:
        json.dump({"request": {"club_id": small_club, "creditor_iban": "DE02120300000000202051",
                               "creditor_bic": "BYLADEM1001", "creditor_id": "DE98ZZZ09999999999",
                               "collection_date": collection_date(), "fee_ids": fee_ids,
                               "output_path": os.path.join(out, "sepa.xml"),
                               # Every run exports the same items again, on purpose.
                               "allow_repeat": True}}, f)
    row("SEPA file, 10,000 transactions",
        lambda: timed([ARGS.talmora, "call", "generate_sepa_xml", "@" + sepa_args],
                      env_for(small)),
        lambda: timed(["node", os.path.join(HERE, "sepa_peer.js"),
                       os.path.join(out, "peer-sepa.xml"), "10000"],
                      dict(os.environ, NODE_PATH=os.path.join(work, "npm", "node_modules"))),
        "npm `sepa` 3.0.0")
    backup_row(row, small, small_db, out)

    print_rows(rows, runs)
    print_pages(clubs, runs)
    print_screens(clubs, runs)


def print_screens(clubs, runs):
    """The member list in the program window against browser mode, under a virtual screen
    (screens.py)."""
    load = os.getloadavg()
    print(f"\nThe member list on screen, window (WebKitGTK under Xvfb) against browser mode "
          f"(chromium), medians of {runs} runs, load average {load[0]:.1f} / {load[1]:.1f} / "
          f"{load[2]:.1f}\n")
    print("| Measure | Window | Browser mode | Ratio |")
    print("|---|---|---|---|")
    ui = os.path.join(os.path.dirname(os.path.dirname(HERE)), "ui")
    for folder, club, label in clubs:
        subprocess.run(["xvfb-run", "-a", "-s", "-screen 0 1400x900x24", "dbus-run-session", "--",
                        sys.executable, os.path.join(HERE, "screens.py"), ARGS.talmora, ui,
                        folder, club, label, str(runs)], check=True)


def print_pages(clubs, runs):
    """The list screens a page at a time, through the browser server (pages.py)."""
    load = os.getloadavg()
    print(f"\nLists a page at a time, through `talmora serve`, medians of {runs} runs, load "
          f"average {load[0]:.1f} / {load[1]:.1f} / {load[2]:.1f}\n")
    print("| Measure | Median |")
    print("|---|---|")
    for folder, club, label in clubs:
        subprocess.run([sys.executable, os.path.join(HERE, "pages.py"), ARGS.talmora, folder,
                        club, label, str(runs)], check=True)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--talmora", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--backup-only", action="store_true",
                        help="only the ZIP backup of the data folder")
    parser.add_argument("--pages-only", action="store_true",
                        help="only the paged lists (time to first rows, per keystroke)")
    ARGS = parser.parse_args()
    ARGS.talmora = os.path.abspath(ARGS.talmora)
    main()
