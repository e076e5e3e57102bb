#!/usr/bin/env bash
# The native file dialog of the program window on a virtual screen, as a treasurer meets it: a
# club with bookings made through the command line, the window opened, Ctrl+7 for the cash book,
# "PDF Export" pressed (through the accessibility bus, as a screen reader would), and the GTK save
# dialog answered with the keyboard:
#  - Escape closes it and nothing is written (no export called, no file anywhere in the test's
#    folders);
#  - a path typed into it, confirmed with Return, gets the cash report: a PDF that poppler reads,
#    with the club and a booking in it; the program says so in a message box.
#   window_dialogs_test.sh PATH/TO/talmora
set -uo pipefail
bin=${1:?path of the talmora executable}
bin=$(cd "$(dirname "$bin")" && pwd)/$(basename "$bin")  # the program starts in another folder
here=$(cd "$(dirname "$0")" && pwd)

for tool in xvfb-run xauth xdotool dbus-run-session pdftotext /usr/bin/python3; do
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
# The GTK dialog itself, never a desktop portal's.
unset GTK_USE_PORTAL
pid=
fail() {
  echo "FAIL: $*"
  echo "--- stderr of talmora:"; grep -v '^bridge: ' "$work/err"
  echo "--- bridge calls:"; grep '^bridge: ' "$work/err" | tail -n 20
  echo "--- windows:"; xwininfo -root -tree 2>/dev/null | grep -v 'has no name' | head -n 30
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  exit 1
}
press() { /usr/bin/python3 "$a11y" press "$1" 120 || fail "no button \"$1\" to press"; }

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
# The visible window titled exactly $1 other than the program's main window.
dialog() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | grep -vx "$win" | head -n 1; }
# Without a window manager a window is focused directly.
focus() { xdotool windowfocus --sync "$1" 2>/dev/null || xdotool windowfocus "$1" 2>/dev/null; }
has_dialog() { [ -n "$(dialog "$1")" ]; }
no_dialog() { [ -z "$(dialog "$1")" ]; }

year=$(date +%Y)
club=$("$bin" call create_club '{"club":{"name":"Kassen e.V.","club_type":"sportverein"}}' |
  sed -n 's/.*"id": *"\([^"]*\)".*/\1/p' | head -n1)
[ -n "$club" ] || fail "no club created"
for booking in "Mitgliedsbeiträge Januar:income:12050" "Ballpumpe:expense:1999"; do
  IFS=: read -r text type cents <<<"$booking"
  "$bin" call create_cashbook_entry "{\"entry\":{\"club_id\":\"$club\",\"date\":\"$year-02-03\",\"description\":\"$text\",\"category\":\"Sonstiges\",\"amount\":$cents,\"entry_type\":\"$type\",\"fiscal_year\":$year}}" \
    >/dev/null || fail "booking $text not made"
done

# Started in a folder of its own, so that a file written to the dialog's default name (a bare
# file name) would show up there.
mkdir -p "$work/cwd" "$work/export"
(cd "$work/cwd" && exec env TALMORA_TRACE_BRIDGE=1 "$bin") >"$work/out" 2>"$work/err" &
pid=$!
poll 120 called get_dashboard_stats || fail "the dashboard never loaded"
win=$(xdotool search --onlyvisible --name '^Talmora$' | head -n1)
[ -n "$win" ] || fail "no window titled Talmora"
focus "$win"
xdotool key --clearmodifiers ctrl+7
poll 120 called list_cashbook_page || fail "Ctrl+7 did not open the cash book"

# --- Cancelled: Escape closes the dialog, nothing is written ------------------------------------
press "PDF Export"
poll 120 has_dialog "Speichern unter" || fail "PDF Export opened no save dialog"
box=$(dialog "Speichern unter")
focus "$box"
xdotool key --clearmodifiers Escape
poll 60 no_dialog "Speichern unter" || fail "Escape did not close the save dialog"

# --- Saved: a path typed into the dialog gets the report ----------------------------------------
# The button is pressed again only once the page is ready for it (enabled), so a late export
# from the cancelled dialog would be counted below.
press "PDF Export"
poll 120 has_dialog "Speichern unter" || fail "PDF Export opened no save dialog the second time"
box=$(dialog "Speichern unter")
target="$work/export/Kassenbericht Test.pdf"
focus "$box"
# The name field has the focus with the suggested name in it; a whole path typed there is taken.
xdotool key --clearmodifiers ctrl+a
xdotool type --delay 20 "$target"
xdotool key --clearmodifiers Return
poll 60 no_dialog "Speichern unter" || fail "Return did not close the save dialog"
poll 120 called "plugin:dialog|message" || fail "no message after the export"
/usr/bin/python3 "$a11y" shows "PDF-Kassenbericht wurde erstellt!" 60 || fail "the message does not say the report was made"
[ "$(calls export_cashbook_pdf)" -eq 1 ] || fail "export called $(calls export_cashbook_pdf) times, not once"

[ -s "$target" ] || fail "no file at $target: $(ls -la "$work/export")"
[ "$(head -c 5 "$target")" = "%PDF-" ] || fail "not a PDF: $(head -c 40 "$target" | od -c | head -n 2)"
text=$(pdftotext -layout "$target" - 2>&1) || fail "poppler cannot read the report: $text"
for want in "Kassen e.V." "Mitgliedsbeiträge Januar" "Ballpumpe"; do
  echo "$text" | grep -qF "$want" || fail "the report lacks \"$want\": $text"
done
# The only file written anywhere in the test's folders outside the data folder.
written=$(find "$work/cwd" "$work/export" -type f)
[ "$written" = "$target" ] || fail "files written: $written"

# Return closes the message box; then SIGTERM ends the program cleanly.
msg=$(dialog "Talmora")
[ -n "$msg" ] || fail "no message box"
focus "$msg"
xdotool key --clearmodifiers Return
poll 60 no_dialog "Talmora" || fail "the message box stayed open"
kill -TERM "$pid"
wait "$pid"
status=$?
pid=
[ "$status" -eq 0 ] || fail "exit status $status after SIGTERM"
echo "OK: save dialog cancelled (nothing written) and answered ($(stat -c %s "$target") bytes of PDF with the bookings), clean exit"
INNER

xvfb-run -a -s "-screen 0 1400x900x24" dbus-run-session -- \
  bash "$work/inner.sh" "$bin" "$work" "$here/a11y.py" 2> >(grep -v -e '^dbus-daemon' -e '^SpiRegistry daemon is running' >&2)
