#!/usr/bin/env bash
# The program window on a virtual screen: it opens with its title, the embedded page loads and
# reaches the program through the bridge (the page calls list_clubs at start), the window shows
# more than a blank surface, and SIGTERM ends the program cleanly.
#   window_test.sh PATH/TO/talmora
# TALMORA_WINDOW_SHOT=file.png keeps the screenshot.
set -uo pipefail
bin=${1:?path of the talmora executable}

for tool in xvfb-run xauth import identify xwininfo; do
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

XDG_DATA_HOME="$work/data" TALMORA_TRACE_BRIDGE=1 "$bin" >"$work/out" 2>"$work/err" &
pid=$!

# Wait (up to 120 s on a busy machine) for the page's first call through the bridge.
for _ in $(seq 1 1200); do
  grep -qx 'bridge: list_clubs' "$work/err" && break
  kill -0 "$pid" 2>/dev/null || fail "talmora ended before the page called list_clubs"
  sleep 0.1
done
grep -qx 'bridge: list_clubs' "$work/err" || { kill "$pid"; fail "no bridge call list_clubs"; }

tree=$(xwininfo -root -tree)
echo "$tree" | grep -q '"Talmora"' || { kill "$pid"; fail "no window titled Talmora: $tree"; }
echo "$tree" | grep '"Talmora"' | grep -q '1280x800' || {
  kill "$pid"; fail "window is not 1280x800: $(echo "$tree" | grep '"Talmora"')"; }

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
[ "$colours" -gt 16 ] || { kill "$pid"; fail "window looks blank ($colours colours)"; }

kill -TERM "$pid"
wait "$pid"
status=$?
[ "$status" -eq 0 ] || fail "exit status $status after SIGTERM"
echo "OK: list_clubs called, window Talmora 1280x800, $colours colours, clean exit"
INNER

xvfb-run -a -s "-screen 0 1400x900x24" bash "$work/inner.sh" "$bin" "$work"
