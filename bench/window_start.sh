#!/usr/bin/env bash
# The window's start-up and idle time on a virtual screen (a benchmark, not a test).
#   bench/window_start.sh PATH/TO/talmora [BIRTHDAYS] [RUNS] [IDLE_SECONDS]
# BIRTHDAYS (default 200) active members with a birthday in the next 30 days join the sample
# club, so that the dashboard is long enough to scroll. Needs xvfb-run and dbus-run-session (both
# installed by scripts/setup.sh --tests) and python3.
set -euo pipefail
bin=$(realpath "${1:?path of the talmora executable}")
birthdays=${2:-200}
runs=${3:-5}
idle=${4:-10}
here=$(cd "$(dirname "$0")" && pwd)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
XDG_DATA_HOME="$work" "$bin" call seed_test_data >/dev/null
sqlite3 "$work/de.talmora.app/fennick.db" <<SQL
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $birthdays)
INSERT INTO club_members (id, club_id, member_number, first_name, last_name, date_of_birth,
                          gender, join_date, status, role)
SELECT printf('bench-%06d', i), (SELECT id FROM clubs LIMIT 1), printf('B%05d', i),
       'Vorname' || i, 'Nachname' || i, date('now', '+' || (i % 30) || ' days', '-40 years'),
       'female', '2020-01-01', 'active', 'member'
FROM n;
SQL
echo "$(date -u '+%F %H:%M UTC'), load $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores"
xvfb-run -a -s "-screen 0 1400x900x24" dbus-run-session -- \
  python3 "$here/window_start.py" "$bin" "$work" "$runs" "$idle" 2> >(grep -v '^dbus-daemon' >&2)
