#!/usr/bin/env bash
# The program window on a virtual screen with a session bus, as a user meets it:
#  - it opens titled "Talmora" at 1280 x 800 with its icon set, the embedded page loads and
#    reaches the program through the bridge (the page calls list_clubs at start), and the window
#    shows more than a blank surface;
#  - a second start on the same data folder ends with 0 and leaves exactly one window;
#  - size and position changed by the user come back at the next start;
#  - SIGTERM ends the program cleanly;
#  - a database that cannot be opened shows a message box (and the same text on stderr as the
#    command line), and the program ends with 1 once the box is closed;
#  - TALMORA_TRACE_START=1 writes the start-up phases in their order, with rising times.
#   window_test.sh PATH/TO/talmora
# TALMORA_WINDOW_SHOT=file.png keeps the screenshot.
set -uo pipefail
bin=${1:?path of the talmora executable}

for tool in xvfb-run xauth import identify xwininfo xprop xdotool dbus-run-session; do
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
export NO_AT_BRIDGE=1
pid=
fail() {
  echo "FAIL: $*"
  for f in "$work"/err*; do echo "--- $f:"; grep -v '^bridge: ' "$f"; done
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  exit 1
}

# The visible windows titled exactly "Talmora" (GTK also keeps an unmapped 10x10 leader window).
windows() { xdotool search --onlyvisible --name '^Talmora$' 2>/dev/null; }

# start NAME DATA: the program on data folder DATA, stderr in $work/err.NAME; waits (up to 120 s
# on a busy machine) until the page's first call went through the bridge.
start() {
  XDG_DATA_HOME="$2" TALMORA_TRACE_BRIDGE=1 TALMORA_TRACE_START=1 "$bin" >"$work/out.$1" \
    2>"$work/err.$1" &
  pid=$!
  for _ in $(seq 1 1200); do
    grep -qx 'bridge: list_clubs' "$work/err.$1" && return 0
    kill -0 "$pid" 2>/dev/null || fail "$1: talmora ended before the page called list_clubs"
    sleep 0.1
  done
  fail "$1: no bridge call list_clubs"
}

stop() {
  kill -TERM "$pid"
  wait "$pid"
  local status=$?
  pid=
  [ "$status" -eq 0 ] || fail "$1: exit status $status after SIGTERM"
}

# --- First start ----------------------------------------------------------------------------
start first "$work/data"
win=$(windows)
[ "$(echo "$win" | grep -c .)" -eq 1 ] || fail "expected one window titled Talmora: $(xwininfo -root -tree)"

# The start-up trace: these phases in this order (each one causes the next), at times that never
# go back. The answer's line follows the call's by a moment.
for _ in $(seq 1 100); do
  grep -q 'ms answered list_clubs' "$work/err.first" && break
  sleep 0.1
done
last_line=0 last_ms=0
for phase in 'main' 'GTK module and its libraries loaded' 'GTK initialised' \
  'first window of the data folder' 'database opened' 'web view created' \
  'served index.html (' 'page load committed' 'call list_clubs' 'answered list_clubs'; do
  hit=$(grep -n -F "ms $phase" "$work/err.first" | head -1)
  [ -n "$hit" ] || fail "start trace lacks \"$phase\""
  line=${hit%%:*}
  ms=$(echo "$hit" | sed -E 's/^[0-9]+:start: ([0-9.]+) ms .*/\1/')
  [ "$line" -gt "$last_line" ] || fail "start trace: \"$phase\" out of order"
  awk -v a="$last_ms" -v b="$ms" 'BEGIN { exit !(b >= a) }' || fail "start trace: time goes back at \"$phase\""
  last_line=$line last_ms=$ms
done
geometry=$(xwininfo -id "$win" | grep -E 'Width|Height' | tr -s ' ' | cut -d' ' -f3 | paste -sd x)
[ "$geometry" = "1280x800" ] || fail "window is $geometry, not 1280x800"
# The icon property may follow the first paint by a moment on a busy machine.
icons=
for _ in $(seq 1 50); do
  icons=$(xprop -id "$win" _NET_WM_ICON 2>&1 | grep -o 'Icon ([0-9]* x [0-9]*)')
  echo "$icons" | grep -q 'Icon (64 x 64)' && break
  sleep 0.2
done
echo "$icons" | grep -q 'Icon (64 x 64)' || fail "window has no 64x64 icon: ${icons:-none}"

# A blank window has one or two colours; rendered text and boxes bring many (anti-aliasing).
# Painting may lag the call a little, so look again until it shows or 30 s have passed.
colours=0
for _ in $(seq 1 60); do
  import -window root "$work/shot.png" 2>/dev/null
  colours=$(identify -format '%k' "$work/shot.png" 2>/dev/null || echo 0)
  [ "$colours" -gt 16 ] && break
  sleep 0.5
done
[ -n "${TALMORA_WINDOW_SHOT:-}" ] && cp "$work/shot.png" "$TALMORA_WINDOW_SHOT"
[ "$colours" -gt 16 ] || fail "window looks blank ($colours colours)"

# --- Second start on the same folder: hands over and ends --------------------------------------
XDG_DATA_HOME="$work/data" timeout 60 "$bin" >"$work/out.second" 2>"$work/err.second"
status=$?
[ "$status" -eq 0 ] || fail "second start ended with $status"
sleep 1
[ "$(windows | grep -c .)" -eq 1 ] || fail "after a second start: $(xwininfo -root -tree)"

# --- The user resizes and moves the window; the next start brings it back ---------------------
xdotool windowsize --sync "$win" 1000 700
xdotool windowmove --sync "$win" 50 60
sleep 1
stop first
grep -qx 'width=1000' "$work/data/de.talmora.app/window.ini" || fail "size not kept: $(cat "$work/data/de.talmora.app/window.ini")"

start again "$work/data"
win=$(windows)
info=$(xwininfo -id "$win")
echo "$info" | grep -q 'Width: 1000' && echo "$info" | grep -q 'Height: 700' \
  && echo "$info" | grep -q 'Absolute upper-left X:  50' \
  && echo "$info" | grep -q 'Absolute upper-left Y:  60' || fail "not restored: $info"
stop again

# --- A database that cannot be opened: message box, then exit 1 -------------------------------
mkdir -p "$work/broken/de.talmora.app"
head -c 4096 /dev/urandom >"$work/broken/de.talmora.app/fennick.db"
XDG_DATA_HOME="$work/broken" "$bin" call get_app_info >/dev/null 2>"$work/err.call"
XDG_DATA_HOME="$work/broken" "$bin" >"$work/out.broken" 2>"$work/err.broken" &
pid=$!
box=
for _ in $(seq 1 600); do
  box=$(windows)
  [ -n "$box" ] && break
  kill -0 "$pid" 2>/dev/null || fail "broken database: ended without a message box"
  sleep 0.1
done
[ -n "$box" ] || fail "broken database: no message box"
[ -s "$work/err.call" ] && grep -qxF "$(cat "$work/err.call")" "$work/err.broken" \
  || fail "broken database: stderr lacks the command line's text: $(cat "$work/err.call")"
xdotool windowfocus --sync "$box" key Return
for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && fail "broken database: still running after the box was closed"
wait "$pid"
status=$?
pid=
[ "$status" -eq 1 ] || fail "broken database: exit status $status, not 1"

echo "OK: list_clubs called, start trace in order, window Talmora 1280x800 with icon, $colours colours; second start" \
  "handed over; 1000x700+50+60 restored; start-up error shown in a box, exit 1"
INNER

xvfb-run -a -s "-screen 0 1400x900x24" dbus-run-session -- bash "$work/inner.sh" "$bin" "$work" \
  2> >(grep -v '^dbus-daemon' >&2)
