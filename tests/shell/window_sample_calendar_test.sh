#!/usr/bin/env bash
# Two things a secretary meets in the real program window on a virtual screen:
#  - a weekly event begun five weeks before this month stands on every date of this month that
#    falls on its weekday in the calendar (Ctrl+4): its buttons counted through the accessibility
#    bus, as a screen reader sees them;
#  - "Testdaten erstellen" in the settings (Ctrl+,) asks first ("Beispielverein anlegen?");
#    Escape creates nothing; confirmed, the sample club is made beside the user's own club, and
#    the user's own club stays the one worked on.
#   window_sample_calendar_test.sh PATH/TO/talmora
# TALMORA_WINDOW_SHOT=prefix keeps the screenshots (prefix-calendar.png, prefix-question.png).
set -uo pipefail
bin=${1:?path of the talmora executable}
bin=$(cd "$(dirname "$bin")" && pwd)/$(basename "$bin")
here=$(cd "$(dirname "$0")" && pwd)

for tool in xvfb-run xauth xdotool dbus-run-session import /usr/bin/python3; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool fehlt (scripts/setup.sh --tests installiert es)"
    exit 77
  fi
done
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
  echo "--- bridge calls:"; grep '^bridge: ' "$work/err" | tail -n 20
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  exit 1
}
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
# more NAME COUNT: NAME was called more than COUNT times (the dashboard makes some calls too).
more() { [ "$(calls "$1")" -gt "$2" ]; }
shot() { [ -n "${TALMORA_WINDOW_SHOT:-}" ] && import -window root "${TALMORA_WINDOW_SHOT}-$1.png" 2>/dev/null; true; }
id_of() { sed -n 's/.*"id": *"\([^"]*\)".*/\1/p' | head -n1; }

club=$("$bin" call create_club '{"club":{"name":"Eigener Verein e.V.","club_type":"sportverein"}}' | id_of)
[ -n "$club" ] || fail "no club created"
# Begun 35 days (five weeks) before the first of this month: every date of the month on the
# weekday of the first is a repetition, none is stored; that is 5 dates from the 29th on, else 4.
month_start=$(date +%Y-%m-01)
first=$(date -d "$month_start -35 days" +%Y-%m-%d)
days=$(date -d "$month_start +1 month -1 day" +%d)
expected=$([ "$days" -ge 29 ] && echo 5 || echo 4)
"$bin" call create_event "{\"event\":{\"club_id\":\"$club\",\"title\":\"Jugendtraining\",\"event_type\":\"training\",\"start_date\":\"${first}T18:00:00\",\"end_date\":\"${first}T19:30:00\",\"recurrence_rule\":\"FREQ=WEEKLY\"}}" \
  | id_of | grep -q . || fail "no event created"

TALMORA_TRACE_BRIDGE=1 "$bin" >"$work/out" 2>"$work/err" &
pid=$!
poll 120 called get_dashboard_stats || fail "the dashboard never loaded"
win=$(xdotool search --onlyvisible --name '^Talmora$' | head -n1)
[ -n "$win" ] || fail "no window titled Talmora"
xdotool windowfocus --sync "$win" 2>/dev/null || xdotool windowfocus "$win" 2>/dev/null

# --- The calendar: the weekly event on each of its dates of this month ---------------------------
before=$(calls list_repeating_events)
xdotool key --clearmodifiers ctrl+4
poll 120 more list_repeating_events "$before" || fail "Ctrl+4 did not open the calendar"
/usr/bin/python3 "$a11y" buttons Jugendtraining "$expected" 120 ||
  fail "the calendar does not show the weekly event on its $expected dates of this month"
shot calendar

# --- The sample data: asked first, Escape makes nothing, confirmed makes a club of its own --------
before=$(calls get_setting)
xdotool key --clearmodifiers ctrl+comma
poll 120 more get_setting "$before" || fail "Ctrl+, did not open the settings"
/usr/bin/python3 "$a11y" press "Testdaten erstellen" 120 || fail "no button \"Testdaten erstellen\""
/usr/bin/python3 "$a11y" shows "Beispielverein anlegen?" 60 || fail "\"Testdaten erstellen\" did not ask first"
shot question
xdotool key --clearmodifiers Escape
sleep 2
[ "$(calls seed_test_data)" -eq 0 ] || fail "sample data made although the question was cancelled"
/usr/bin/python3 "$a11y" press "Testdaten erstellen" 60 || fail "no button \"Testdaten erstellen\" after Escape"
clubs_before=$(calls list_clubs)
/usr/bin/python3 "$a11y" press "Beispielverein anlegen" 60 || fail "the question has no button \"Beispielverein anlegen\""
poll 120 called seed_test_data || fail "confirming did not make the sample data"
# The club list is read again for the club switcher; the program does not switch clubs.
poll 120 more list_clubs "$clubs_before" || fail "the club list was not read again after the sample data"
sleep 1
[ "$(calls seed_test_data)" -eq 1 ] || fail "seed_test_data called $(calls seed_test_data) times"

kill -TERM "$pid"
wait "$pid"
status=$?
pid=
[ "$status" -eq 0 ] || fail "exit status $status after SIGTERM"

clubs=$("$bin" call list_clubs '{}')
echo "$clubs" | grep -q '"Eigener Verein e.V."' || fail "the own club is gone: $clubs"
[ "$(echo "$clubs" | grep -o '"id"' | wc -l)" -eq 2 ] || fail "not two clubs: $clubs"
current=$("$bin" call get_app_preference '{"key":"current_club_id"}')
case "$current" in
  *"$club"* | null) ;;
  *) fail "the program switched to another club: $current" ;;
esac
echo "OK: weekly event on its $expected dates of the month; sample data asked for, cancelled, then made beside the own club; clean exit"
INNER

xvfb-run -a -s "-screen 0 1400x900x24" dbus-run-session -- \
  bash "$work/inner.sh" "$bin" "$work" "$here/a11y.py" 2> >(grep -v -e '^dbus-daemon' -e '^SpiRegistry daemon is running' >&2)
