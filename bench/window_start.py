#!/usr/bin/env python3
"""Window start-up and idle: where the time to the dashboard's data goes, and what runs after.

Runs inside an X server and a session bus (bench/window_start.sh sets them up). Each run starts
the program with TALMORA_TRACE_START=1 on a data folder whose dashboard lists enough birthdays to
scroll, waits for the dashboard's answers, then samples for IDLE_SECONDS:
  - the CPU seconds (user + system) of the program and of each WebKit child, per second;
  - PSS from /proc/<pid>/smaps_rollup of the program and its children at the end.
Prints the phase times (median over the runs) and the CPU/memory figures.

  window_start.py TALMORA DATA_HOME RUNS IDLE_SECONDS
"""
import os
import statistics
import subprocess
import sys
import time

TICK = os.sysconf("SC_CLK_TCK")
DASHBOARD_CALLS = ["get_dashboard_stats", "get_upcoming_events", "get_recent_messages",
                   "get_upcoming_birthdays"]


def children(root):
    """All descendants of root (pid), with their command names."""
    parent = {}
    names = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                stat = f.read()
        except OSError:
            continue
        name = stat[stat.index("(") + 1:stat.rindex(")")]
        fields = stat[stat.rindex(")") + 2:].split()
        parent[int(entry)] = int(fields[1])
        names[int(entry)] = name
    out = {}
    for pid in parent:
        p = pid
        while p in parent and p != root and p > 1:
            p = parent[p]
        if p == root and pid != root:
            out[pid] = names[pid]
    return out


def cpu_seconds(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            stat = f.read()
    except OSError:
        return None
    fields = stat[stat.rindex(")") + 2:].split()
    return (int(fields[11]) + int(fields[12])) / TICK


def pss_mb(pid):
    try:
        with open(f"/proc/{pid}/smaps_rollup") as f:
            for line in f:
                if line.startswith("Pss:"):
                    return int(line.split()[1]) / 1024
    except OSError:
        pass
    return None


def one_run(talmora, data_home, idle_seconds):
    env = dict(os.environ, XDG_DATA_HOME=data_home, TALMORA_TRACE_START="1", NO_AT_BRIDGE="1")
    err_path = os.path.join(data_home, "trace.txt")
    with open(err_path, "w") as err:
        launched = time.monotonic()
        proc = subprocess.Popen([talmora], env=env, stdout=subprocess.DEVNULL, stderr=err)
        phases = {}
        answered = set()
        deadline = launched + 120
        while time.monotonic() < deadline and not set(DASHBOARD_CALLS) <= answered:
            time.sleep(0.02)
            with open(err_path) as f:
                for line in f:
                    if not line.startswith("start: "):
                        continue
                    ms, _, phase = line[7:].rstrip("\n").partition(" ms ")
                    phases.setdefault(phase, float(ms))
                    if phase.startswith("answered "):
                        answered.add(phase[9:])
            if proc.poll() is not None:
                break
        if not set(DASHBOARD_CALLS) <= answered:
            proc.terminate()
            proc.wait(30)
            with open(err_path) as f:
                print("run failed, the dashboard's calls were not answered:\n" + f.read()[-2000:])
            return None
        data_at = time.monotonic() - launched
        # CPU per process, sampled every second from the dashboard's answers on.
        samples = []
        for _ in range(idle_seconds + 1):
            kids = children(proc.pid)
            row = {"talmora": cpu_seconds(proc.pid)}
            for pid, name in kids.items():
                row[name] = (row.get(name) or 0) + (cpu_seconds(pid) or 0)
            samples.append(row)
            time.sleep(1)
        kids = children(proc.pid)
        pss = {"talmora": pss_mb(proc.pid)}
        for pid, name in kids.items():
            pss[name] = (pss.get(name) or 0) + (pss_mb(pid) or 0)
        proc.terminate()
        proc.wait(30)
    return phases, data_at, samples, pss


def main():
    talmora, data_home, runs, idle_seconds = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
    all_phases, data_times, all_samples, all_pss = [], [], [], []
    for i in range(runs):
        result = one_run(talmora, data_home, idle_seconds)
        if result is None:
            continue
        phases, data_at, samples, pss = result
        all_phases.append(phases)
        data_times.append(data_at)
        all_samples.append(samples)
        all_pss.append(pss)
        print(f"run {i + 1}: dashboard answered {data_at * 1000:.0f} ms after launch (wall, polled)",
              flush=True)

    if not all_phases:
        sys.exit("no run succeeded")
    print("\nPhase (ms since the program's start; median of %d runs)" % runs)
    order = sorted(all_phases[0], key=lambda p: all_phases[0][p])
    for phase in order:
        values = [p[phase] for p in all_phases if phase in p]
        print(f"  {statistics.median(values):8.1f}  {phase}")

    names = sorted({n for s in all_samples for row in s for n in row})
    print("\nCPU seconds after the dashboard's answers (median of the runs), cumulative per second:")
    print("  " + "".join(f"{n:>18}" for n in names))
    for t in range(idle_seconds + 1):
        cells = []
        for n in names:
            values = [s[t].get(n) for s in all_samples if s[t].get(n) is not None]
            cells.append(f"{statistics.median(values):18.2f}" if values else f"{'-':>18}")
        print(f"  {'+' + str(t) + ' s':>5}" + "".join(cells))
    print("\nCPU seconds from +1 s to +%d s (the idle window), per run:" % idle_seconds)
    for n in names:
        deltas = [(s[-1].get(n) or 0) - (s[1].get(n) or 0) for s in all_samples]
        print(f"  {n:>18}: " + " ".join(f"{d:.2f}" for d in deltas))
    print("\nPSS at the end, MB (median):")
    total = []
    for n in sorted({n for p in all_pss for n in p}):
        values = [p[n] for p in all_pss if p.get(n) is not None]
        print(f"  {n:>18}: {statistics.median(values):7.1f}")
    for p in all_pss:
        total.append(sum(v for v in p.values() if v))
    print(f"  {'total':>18}: {statistics.median(total):7.1f}")


if __name__ == "__main__":
    main()
