#!/usr/bin/env bash
# The member list in the real program window on a virtual screen: a club with members made
# through the command line, the window opened, Ctrl+2 pressed as a user would, and the page asks
# the program for the members and shows them (a screenshot with the rows' text is compared with
# a blank one by its number of colours).
#   window_members_test.sh PATH/TO/talmora
# TALMORA_WINDOW_SHOT=file.png keeps the screenshot.
set -uo pipefail
bin=${1:?path of the talmora executable}

for tool in xvfb-run xauth import identify xwininfo xdotool; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool fehlt (scripts/setup.sh --tests installiert es)"
    exit 77
  fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat >"$work/inner.sh" <<'INNER'
set -uo pipefail
bin=$1 work=$2
fail() { echo "FAIL: $*"; echo "--- stderr of talmora:"; cat "$work/err"; exit 1; }
export XDG_DATA_HOME="$work/data"

club=$("$bin" call create_club '{"club":{"name":"Fenster e.V.","club_type":"sportverein"}}' |
  sed -n 's/.*"id": *"\([^"]*\)".*/\1/p' | head -n1)
[ -n "$club" ] || fail "no club created"
for name in Anna Bernd Carla; do
  "$bin" call create_member "{\"member\":{\"club_id\":\"$club\",\"first_name\":\"$name\",\"last_name\":\"Fenster\",\"join_date\":\"2020-01-01\"}}" >/dev/null ||
    fail "member $name not created"
done

TALMORA_TRACE_BRIDGE=1 "$bin" >"$work/out" 2>"$work/err" &
pid=$!
wait_for() { # wait_for LINE: up to 120 s for a bridge call
  for _ in $(seq 1 1200); do
    grep -qx "$1" "$work/err" && return 0
    kill -0 "$pid" 2>/dev/null || fail "talmora ended while waiting for $1"
    sleep 0.1
  done
  return 1
}
wait_for 'bridge: get_dashboard_stats' || { kill "$pid"; fail "the dashboard never loaded"; }

win=$(xdotool search --name '^Talmora$' | head -n1)
[ -n "$win" ] || { kill "$pid"; fail "no window titled Talmora"; }
# Without a window manager the window is focused directly; then Ctrl+2 as typed by a user.
xdotool windowfocus --sync "$win" 2>/dev/null || xdotool windowfocus "$win" 2>/dev/null
sleep 1
# The dashboard as painted once it stands still (two equal screenshots in a row).
pixels() { compare -metric AE "$1" "$2" null: 2>&1 | sed 's/[^0-9.e+].*//'; }
import -window root "$work/before.png" 2>/dev/null
for _ in $(seq 1 60); do
  sleep 0.5
  import -window root "$work/again.png" 2>/dev/null
  [ "$(pixels "$work/before.png" "$work/again.png")" = "0" ] && break
  mv "$work/again.png" "$work/before.png"
done
xdotool key --clearmodifiers ctrl+2
wait_for 'bridge: list_members_page' || { kill "$pid"; fail "Ctrl+2 did not open the member list"; }

# The screen must change from the dashboard to a list with text in it (many colours).
changed=0 colours=0
for _ in $(seq 1 60); do
  sleep 0.5
  import -window root "$work/shot.png" 2>/dev/null
  changed=$(pixels "$work/before.png" "$work/shot.png")
  colours=$(identify -format '%k' "$work/shot.png" 2>/dev/null || echo 0)
  awk -v c="$changed" 'BEGIN { exit !(c > 20000) }' && [ "$colours" -gt 16 ] && break
done
[ -n "${TALMORA_WINDOW_SHOT:-}" ] && cp "$work/shot.png" "$TALMORA_WINDOW_SHOT"
awk -v c="$changed" 'BEGIN { exit !(c > 20000) }' || { kill "$pid"; fail "the window still shows the dashboard ($changed pixels changed)"; }
[ "$colours" -gt 16 ] || { kill "$pid"; fail "window looks blank ($colours colours)"; }

kill -TERM "$pid"
wait "$pid"
status=$?
[ "$status" -eq 0 ] || fail "exit status $status after SIGTERM"
echo "OK: Ctrl+2 in the window loaded the member list ($changed pixels changed, $colours colours), clean exit"
INNER

xvfb-run -a -s "-screen 0 1400x900x24" bash "$work/inner.sh" "$bin" "$work"
