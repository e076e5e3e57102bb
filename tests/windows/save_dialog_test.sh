#!/usr/bin/env bash
# The native "Speichern unter" dialog of talmora.exe under Wine, driven as a user would: the page's
# bridge call `plugin:dialog|save` reaches `talmora.exe serve --no-browser` on loopback, Wine's
# IFileSaveDialog opens on an Xvfb display of the test's own and xdotool works it:
# - a name with blanks typed over the suggested one, Return: the reply names it in the suggested
#   folder, and the member list PDF written there as the page does is read back
#   with pdftotext;
# - the same name again: the dialog asks before replacing and the page gets no answer yet; "No",
#   then Escape: the reply is null (cancelled), nothing written, the PDF unchanged;
# - only a file name suggested, as the member list page asks: a whole path typed without its
#   extension comes back with ".pdf" added;
# - a suggested name with capital umlauts taken with Return alone comes back unchanged.
#   tests/windows/save_dialog_test.sh build-windows/talmora.exe
# Runs in a Wine prefix of its own (a new one per run). Prints one line per check and ends with
# "save dialog: N passed, M failed"; exit 1 on any failure.
# German quotation marks in the printed lines are meant:
# shellcheck disable=SC1111
set -uo pipefail
exe=$(realpath "$1")
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
export TALMORA_WINEPREFIX
TALMORA_WINEPREFIX=$(mktemp -d /tmp/talmora-dialog-prefix.XXXXXX)
# shellcheck source=scripts/windows/env.sh
source "$repo/scripts/windows/env.sh"
work=$(mktemp -d /tmp/talmora-dialog.XXXXXX)
xvfb_pid=
serve_pid=
cleanup() {
  [ -n "$serve_pid" ] && kill "$serve_pid" 2>/dev/null
  wineserver -k 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work" "$WINEPREFIX"
}
trap cleanup EXIT

passed=0
failed=0
ok() { echo "ok   $1"; passed=$((passed + 1)); }
bad() { echo "FAIL $1${2:+: $2}"; failed=$((failed + 1)); }
finish() {
  echo "save dialog: $passed passed, $failed failed"
  [ "$failed" -eq 0 ]
  exit
}
json() { python3 -c "import json,sys; d=json.load(sys.stdin); print(eval(sys.argv[1]))" "$1"; }

# --- an X display of the test's own (Xvfb picks a free number) and the Wine prefix -----------------
for tool in Xvfb xdotool pdftotext curl; do
  command -v "$tool" >/dev/null || { bad "$tool fehlt"; finish; }
done
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 1 50); do [ -s "$work/display" ] && break; sleep 0.1; done
if [ ! -s "$work/display" ]; then bad "Xvfb startet" "$(cat "$work/xvfb.log")"; finish; fi
DISPLAY=":$(head -1 "$work/display")"
export DISPLAY
unset WAYLAND_DISPLAY
talmora_wine_ready
wineserver -w

folder="$work/Vorstand Ablage"
mkdir -p "$folder"
folder_win=$(winepath -w "$folder" 2>/dev/null | tr -d '\r')

# --- browser mode with a club and one member ---------------------------------------------------------
wine "$exe" serve --no-browser >"$work/serve.out" 2>&1 &
serve_pid=$!
url=
for _ in $(seq 1 120); do
  url=$(tr -d '\r' <"$work/serve.out" | grep -o 'http://127\.0\.0\.1:[0-9]*/?code=[0-9a-f]*' | head -1)
  [ -n "$url" ] && break
  sleep 0.5
done
if [ -z "$url" ]; then bad "Browser-Modus startet" "$(cat "$work/serve.out")"; finish; fi
port=$(echo "$url" | sed 's/.*:\([0-9]*\)\/.*/\1/')
# The address's one-time code is exchanged for the session cookie, as a browser does.
curl -s -L -c "$work/cookies" -b "$work/cookies" --max-time 20 "$url" >/dev/null
# invoke NAME ARGS-JSON [SECONDS]: the reply of /api/invoke.
invoke() {
  local body
  body=$(python3 -c 'import json,sys; print(json.dumps({"name":sys.argv[1],"args":json.loads(sys.argv[2])}))' "$1" "$2")
  curl -s --max-time "${3:-30}" -b "$work/cookies" -H "Origin: http://127.0.0.1:$port" \
    -H 'Content-Type: application/json' -d "$body" "http://127.0.0.1:$port/api/invoke"
}
club=$(invoke create_club '{"club":{"name":"TSV Dialogprobe","club_type":"sportverein"}}' | json 'd["value"]["id"]')
invoke create_member "{\"member\":{\"club_id\":\"$club\",\"first_name\":\"Jürgen\",\"last_name\":\"Weißhaupt\",\"join_date\":\"2026-01-01\"}}" >/dev/null
if invoke list_members "{\"clubId\":\"$club\",\"filters\":{}}" | grep -q 'Weißhaupt'; then
  ok "Verein und Mitglied über /api/invoke angelegt"
else
  bad "Verein und Mitglied anlegen" "club=$club"
  finish
fi

# save_dialog ARGS-JSON: starts the bridge call in the background; its reply lands in $work/reply.
save_dialog() {
  rm -f "$work/reply"
  (invoke 'plugin:dialog|save' "$1" 120 >"$work/reply.part"; mv "$work/reply.part" "$work/reply") &
  dialog_call=$!
}
# The dialog's window, by the title the program gives it, waited for up to 60 s.
dialog_window() {
  timeout 60 xdotool search --sync --name '^Speichern unter$' 2>/dev/null | head -1
}
# The dialog's window must be gone and the call answered within 30 s.
await_reply() {
  local _
  for _ in $(seq 1 60); do
    [ -f "$work/reply" ] && break
    sleep 0.5
  done
  wait "$dialog_call" 2>/dev/null
  cat "$work/reply" 2>/dev/null
}
pdf_filter='[{"name":"PDF","extensions":["pdf"]}]'
args=$(python3 -c 'import json,sys; print(json.dumps({"filters":json.loads(sys.argv[1]),"defaultPath":sys.argv[2]}))' \
  "$pdf_filter" "$folder_win\\mitgliederliste.pdf")

# --- a name typed, Return: the path comes back and the PDF is written there --------------------------
# Typed names are plain ASCII with blanks: umlauts typed by xdotool were dropped now and then under
# load ("Liste fr März.pdf", "Mitglieder Kln 2026.pdf"), also with keys of their own in the X
# keymap, and a capital one came as "ü". Umlauts reach the dialog as the suggested name below.
name='Liste fuer Maerz 2026.pdf'
save_dialog "$args"
window=$(dialog_window)
if [ -n "$window" ]; then
  ok "Dialog „Speichern unter“ erscheint (Fenster $window)"
  xdotool windowfocus --sync "$window"
  # The suggested name is replaced: to its end, marked back to the start, typed over.
  xdotool key End shift+Home BackSpace
  xdotool type --delay 40 "$name"
  xdotool key Return
  reply=$(await_reply)
  path=$(echo "$reply" | json 'd["value"]' 2>/dev/null)
  if [ "$path" = "$folder_win\\$name" ]; then
    ok "Antwort nennt den getippten Namen im vorgeschlagenen Ordner: $path"
  else
    bad "Antwort auf Speichern" "erwartet $folder_win\\$name, erhalten $reply"
  fi
  [ -e "$folder/$name" ] && bad "der Dialog selbst schreibt nichts" "$folder/$name existiert schon"
  written=$(invoke export_member_list_pdf "$(python3 -c 'import json,sys; print(json.dumps({"clubId":sys.argv[1],"path":sys.argv[2]}))' "$club" "$path")")
  if echo "$written" | grep -q '"ok":true' && [ -s "$folder/$name" ] &&
      pdftotext "$folder/$name" - 2>/dev/null | grep -q 'Weißhaupt'; then
    ok "Mitgliederliste als PDF unter „$name“ (pdftotext findet Weißhaupt)"
  else
    bad "PDF unter dem gewählten Namen" "$written; $(ls -la "$folder")"
  fi
else
  bad "Dialog „Speichern unter“ erscheint nicht" "$(xdotool search --name . getwindowname %@ 2>/dev/null | sort -u | head)"
  kill "$dialog_call" 2>/dev/null
fi

# --- the same name again: asked before replacing; "No", then Escape: cancelled, the file unchanged ----
sum_before=$(sha256sum "$folder/$name" 2>/dev/null)
listing_before=$(ls -A "$folder" | sort)
save_dialog "$args"
window=$(dialog_window)
if [ -n "$window" ]; then
  xdotool windowfocus --sync "$window"
  xdotool key End shift+Home BackSpace
  xdotool type --delay 40 "$name"
  xdotool key Return
  # Wine's question comes as a second window with the dialog's title.
  prompt=
  for _ in $(seq 1 40); do
    prompt=$(xdotool search --name '^Speichern unter$' 2>/dev/null | grep -vx "$window" | head -1)
    [ -n "$prompt" ] && break
    sleep 0.25
  done
  if [ -n "$prompt" ] && [ ! -f "$work/reply" ]; then
    ok "vorhandene Datei: Rückfrage vor dem Ersetzen, noch keine Antwort an die Seite"
    # "Yes" has the focus; Tab moves it to "No" (whatever language Wine labels them in).
    xdotool windowfocus --sync "$prompt"
    xdotool key Tab Return
    sleep 1
  else
    bad "vorhandene Datei: keine Rückfrage" "$(cat "$work/reply" 2>/dev/null)"
  fi
  xdotool windowfocus --sync "$window" 2>/dev/null
  xdotool key Escape
  reply=$(await_reply)
  if [ "$(echo "$reply" | json 'repr((d["ok"], d["value"]))' 2>/dev/null)" = "(True, None)" ]; then
    ok "„Nein“, dann Escape: Antwort ohne Pfad (abgebrochen): $reply"
  else
    bad "„Nein“, dann Escape: Antwort" "$reply"
  fi
  if timeout 2 xdotool search --sync --name '^Speichern unter$' >/dev/null 2>&1; then
    bad "Escape: Dialog ist noch offen"
  else
    ok "Escape: Dialog geschlossen"
  fi
  if [ "$(ls -A "$folder" | sort)" = "$listing_before" ] &&
      [ "$(sha256sum "$folder/$name")" = "$sum_before" ]; then
    ok "abgebrochen: nichts geschrieben, die vorhandene PDF unverändert"
  else
    bad "abgebrochen: Ordner verändert" "$(ls -la "$folder")"
  fi
else
  bad "Dialog für die vorhandene Datei erscheint nicht"
  kill "$dialog_call" 2>/dev/null
fi

# --- as the member list page asks (only a file name suggested): a whole path typed -------------------
page_args=$(python3 -c 'import json,sys; print(json.dumps({"filters":json.loads(sys.argv[1]),"defaultPath":"mitgliederliste.pdf"}))' "$pdf_filter")
typed="$folder_win\\Mitglieder Koeln 2026"
save_dialog "$page_args"
window=$(dialog_window)
if [ -n "$window" ]; then
  xdotool windowfocus --sync "$window"
  xdotool key End shift+Home BackSpace
  xdotool type --delay 40 "$typed"
  xdotool key Return
  reply=$(await_reply)
  path=$(echo "$reply" | json 'd["value"]' 2>/dev/null)
  if [ "$path" = "$typed.pdf" ]; then
    ok "ganzer Pfad getippt: Antwort nennt ihn, mit „.pdf“ ergänzt"
  else
    bad "ganzer Pfad getippt" "erwartet $typed.pdf, erhalten $reply"
  fi
else
  bad "Dialog mit den Angaben der Mitgliederliste erscheint nicht"
  kill "$dialog_call" 2>/dev/null
fi

# --- the suggested name taken as it is (capital umlauts, a blank): Return alone -----------------------
suggested='Übersicht Ärger.pdf'
suggest_args=$(python3 -c 'import json,sys; print(json.dumps({"filters":json.loads(sys.argv[1]),"defaultPath":sys.argv[2]}))' \
  "$pdf_filter" "$folder_win\\$suggested")
save_dialog "$suggest_args"
window=$(dialog_window)
if [ -n "$window" ]; then
  xdotool windowfocus --sync "$window"
  xdotool key Return
  reply=$(await_reply)
  path=$(echo "$reply" | json 'd["value"]' 2>/dev/null)
  if [ "$path" = "$folder_win\\$suggested" ]; then
    ok "vorgeschlagener Name mit Return übernommen: $suggested"
  else
    bad "vorgeschlagener Name" "erwartet $folder_win\\$suggested, erhalten $reply"
  fi
else
  bad "Dialog mit vorgeschlagenem Namen erscheint nicht"
  kill "$dialog_call" 2>/dev/null
fi

# The program still answers after the dialogs.
if invoke list_clubs '{}' | grep -q 'Dialogprobe'; then
  ok "talmora.exe antwortet weiter"
else
  bad "talmora.exe antwortet nicht mehr"
fi
finish
