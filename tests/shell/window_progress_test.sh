#!/usr/bin/env bash
# Progress of long work in the real program window on a virtual screen: a club of 200 members
# made through the command line, the window opened with every step of a task slowed down
# (TALMORA_SLOW_STEP_MS), the fee run started from its dialog as a user would. While the run
# works on, the window asks how far it has come (get_progress) and the progress bar with the
# program's label appears, so those calls are answered while the run still holds the database;
# "Abbrechen" (cancel_task) then stops it, and the command line finds no fee billed.
#   window_progress_test.sh PATH/TO/talmora
set -uo pipefail
bin=${1:?path of the talmora executable}
bin=$(cd "$(dirname "$bin")" && pwd)/$(basename "$bin")
here=$(cd "$(dirname "$0")" && pwd)

for tool in xvfb-run xauth xdotool dbus-run-session /usr/bin/python3; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool fehlt (scripts/setup.sh --tests installiert es)"
    exit 77
  fi
done
# The accessibility bindings (python3-gi, gir1.2-atspi-2.0) answer the usage text with 2.
/usr/bin/python3 "$here/a11y.py" >/dev/null 2>&1
[ $? -eq 77 ] && { echo "SKIP: python3-gi oder gir1.2-atspi-2.0 fehlt"; exit 77; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat >"$work/inner.sh" <<'INNER'
set -uo pipefail
bin=$1 work=$2 a11y=$3
export XDG_DATA_HOME="$work/data"
pid=
fail() {
  echo "FAIL: $*"
  echo "--- stderr of talmora:"; grep -v '^bridge: ' "$work/err"
  echo "--- bridge calls:"; grep '^bridge: ' "$work/err" | uniq -c | tail -n 20
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  exit 1
}
# poll SECONDS COMMAND...: runs COMMAND every 0.1 s until it succeeds or the time is up.
poll() {
  local tenths=$(($1 * 10)); shift
  for _ in $(seq 1 "$tenths"); do
    "$@" && return 0
    [ -n "$pid" ] && ! kill -0 "$pid" 2>/dev/null && fail "talmora ended while waiting for: $*"
    sleep 0.1
  done
  return 1
}
called() { grep -qx "bridge: $1" "$work/err"; }
calls() { grep -cx "bridge: $1" "$work/err"; }

club=$("$bin" call create_club '{"club":{"name":"Fortschritt e.V.","club_type":"sportverein"}}' |
  sed -n 's/.*"id": *"\([^"]*\)".*/\1/p' | head -n1)
[ -n "$club" ] || fail "no club created"
"$bin" call create_fee_category "{\"category\":{\"club_id\":\"$club\",\"name\":\"Alle\",\"amount\":6000}}" \
  >/dev/null || fail "no fee category"
{
  echo "Vorname;Nachname;Geburtsdatum"
  for i in $(seq 1 200); do echo "Vorname$i;Nachname$i;1980-01-01"; done
} >"$work/mitglieder.csv"
"$bin" call import_members_file "{\"clubId\":\"$club\",\"path\":\"$work/mitglieder.csv\"}" \
  >/dev/null || fail "members not imported"

# 100 ms per member: the run takes 20 s unless it is stopped.
TALMORA_SLOW_STEP_MS=100 TALMORA_TRACE_BRIDGE=1 "$bin" >"$work/out" 2>"$work/err" &
pid=$!
poll 120 called get_dashboard_stats || fail "the dashboard never loaded"
win=$(xdotool search --onlyvisible --name '^Talmora$' | head -n1)
[ -n "$win" ] || fail "no window titled Talmora"
xdotool windowfocus --sync "$win" 2>/dev/null || xdotool windowfocus "$win" 2>/dev/null
xdotool key --clearmodifiers ctrl+6
/usr/bin/python3 "$a11y" press "Beitragslauf starten" 120 || fail "Ctrl+6 showed no \"Beitragslauf starten\""
# Enabled once the preview has been read.
/usr/bin/python3 "$a11y" press "Beitragslauf ausführen" 120 || fail "no \"Beitragslauf ausführen\""
poll 60 called generate_fee_run || fail "the fee run was not started"

# The bar is named with the program's label: an answer of get_progress while the run works.
/usr/bin/python3 "$a11y" shows "Beiträge werden angelegt … " 60 ||
  fail "no progress shown while the fee run works ($(calls get_progress) get_progress calls)"
/usr/bin/python3 "$a11y" press "Abbrechen" 30 || fail "no \"Abbrechen\" while the fee run works"
poll 60 called cancel_task || fail "Abbrechen did not reach the program"
# The run ends and its dialog's button is offered again.
/usr/bin/python3 "$a11y" ready "Beitragslauf ausführen" 60 || fail "the dialog's button did not come back"
asked=$(calls get_progress)
[ "$asked" -ge 2 ] || fail "get_progress called $asked times"

kill -TERM "$pid"
wait "$pid"
status=$?
pid=
[ "$status" -eq 0 ] || fail "exit status $status after SIGTERM"

runs=$("$bin" call list_fee_runs "{\"clubId\":\"$club\"}" | tr -d ' \n')
[ "$runs" = "[]" ] || fail "the cancelled run left fee runs: $runs"
fees=$("$bin" call list_member_fees_detailed "{\"clubId\":\"$club\"}" | tr -d ' \n')
[ "$fees" = "[]" ] || fail "the cancelled run left fees: $(echo "$fees" | head -c 300)"
echo "OK: progress shown in the window ($asked get_progress calls answered during the run), Abbrechen billed nobody, clean exit"
INNER

xvfb-run -a -s "-screen 0 1400x900x24" dbus-run-session -- \
  bash "$work/inner.sh" "$bin" "$work" "$here/a11y.py" 2> >(grep -v -e '^dbus-daemon' -e '^SpiRegistry daemon is running' >&2)
