#!/usr/bin/env bash
# The installer as a user meets it, under Wine in a Wine prefix of its own (a new one per run, so
# nothing of an earlier install or of the other Windows tests is found by accident):
#   tests/windows/installer_test.sh build-windows/Talmora-Setup-<version>-x64.exe <version>
# A silent install (/S) puts the programs into %LOCALAPPDATA%\Programs\Talmora, the Start-menu
# link and the per-user Uninstall key; the installed talmora.exe answers a call and creates the
# data folder; a silent uninstall removes the program, its link and key and keeps the data folder
# with the database unchanged.
# Prints one line per check and ends with "installer: N passed, M failed"; exit 1 on any failure.
set -uo pipefail
setup=$(realpath "$1")
version=$2
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
# shellcheck source=scripts/windows/env.sh
TALMORA_WINEPREFIX=$(mktemp -d /tmp/talmora-installer-prefix.XXXXXX)
source "$repo/scripts/windows/env.sh"
work=$(mktemp -d /tmp/talmora-installer.XXXXXX)
cleanup() {
  wineserver -k 2>/dev/null
  rm -rf "$work" "$WINEPREFIX"
}
trap cleanup EXIT
unset DISPLAY WAYLAND_DISPLAY

passed=0
failed=0
ok() { echo "ok   $1"; passed=$((passed + 1)); }
bad() { echo "FAIL $1${2:+: $2}"; failed=$((failed + 1)); }
check() {  # description, command...
  local what=$1
  shift
  if "$@"; then ok "$what"; else bad "$what"; fi
}
winvar() { wine cmd /c "echo %$1%" 2>/dev/null | tr -d '\r'; }
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Talmora'
# reg query's value of NAME under the Uninstall key, "" when there is none.
reg_value() {
  wine reg query "$key" /v "$1" 2>/dev/null | tr -d '\r' |
    sed -n "s/^ *$1 *REG_[A-Z_]* *//p"
}

talmora_wine_ready
wineserver -w

# --- install ---------------------------------------------------------------------------------------
if wine "$setup" /S >"$work/install.log" 2>&1; then ok "stille Installation (/S)"; else
  bad "stille Installation (/S)" "$(tail -5 "$work/install.log")"; fi
wineserver -w
local_win=$(winvar LOCALAPPDATA)
appdata_win=$(winvar APPDATA)
instdir=$(winepath -u "$local_win\\Programs\\Talmora" 2>/dev/null)
data=$(winepath -u "$appdata_win\\de.talmora.app" 2>/dev/null)
link=$(winepath -u "$appdata_win\\Microsoft\\Windows\\Start Menu\\Programs\\Talmora.lnk" 2>/dev/null)
for f in talmora.exe talmora-sheet-reader.exe uninstall.exe; do
  check "$f in %LOCALAPPDATA%\\Programs\\Talmora" test -s "$instdir/$f"
done
cmp -s "$instdir/talmora.exe" "$(dirname "$setup")/talmora.exe"
check "installiertes talmora.exe ist das gebaute" test $? -eq 0
check "Startmenü-Verknüpfung Talmora.lnk" test -s "$link"
# The link's target and icon are stored as text (UTF-16 or the system code page).
targets=$( { strings -a "$link"; strings -a -el "$link"; } 2>/dev/null)
check "Verknüpfung zeigt auf talmora.exe" grep -qi 'Programs.Talmora.talmora\.exe' <<<"$targets"

check "Uninstall-Schlüssel: DisplayName" test "$(reg_value DisplayName)" = "Talmora"
check "Uninstall-Schlüssel: DisplayVersion $version" test "$(reg_value DisplayVersion)" = "$version"
check "Uninstall-Schlüssel: Publisher" test -n "$(reg_value Publisher)"
uninstall=$(reg_value UninstallString)
check "Uninstall-Schlüssel: UninstallString" grep -qi 'Programs.Talmora.uninstall\.exe' <<<"$uninstall"
check "Uninstall-Schlüssel: DisplayIcon" grep -qi 'talmora\.exe' <<<"$(reg_value DisplayIcon)"
size=$(reg_value EstimatedSize)
# Kilobytes, as a REG_DWORD (0x...): the two programs are several megabytes.
check "Uninstall-Schlüssel: EstimatedSize ($size)" test "$((${size:-0}))" -gt 1000

# --- the installed program -------------------------------------------------------------------------
info=$(wine "$instdir/talmora.exe" call get_app_info 2>"$work/stderr" | tr -d '\r')
check "installiertes talmora.exe call get_app_info" \
  test "$info" = "{\"name\":\"Talmora\",\"version\":\"$version\"}"
wine "$instdir/talmora.exe" call create_club \
  '{"club":{"name":"TSV Deinstallation","club_type":"sportverein"}}' >/dev/null 2>>"$work/stderr"
check "Datenbank im Datenordner angelegt" test -s "$data/fennick.db"
wineserver -w
before=$(sha256sum "$data/fennick.db" 2>/dev/null | cut -c1-64)

# --- the window: the installed program started as from the Start menu -----------------------------
# Edge's stand-in (talmora_fake_browser.exe) logs the arguments it gets and stays open until told.
fake=$(dirname "$setup")/talmora_fake_browser.exe
if [ -f "$fake" ]; then
  export TALMORA_APP_BROWSER TALMORA_FAKE_BROWSER_LOG TALMORA_FAKE_BROWSER_QUIT
  TALMORA_APP_BROWSER=$(winepath -w "$fake" 2>/dev/null)
  TALMORA_FAKE_BROWSER_LOG=$(winepath -w "$work/browser.log" 2>/dev/null)
  TALMORA_FAKE_BROWSER_QUIT=$(winepath -w "$work/quit" 2>/dev/null)
  starts() { grep -c '^$' "$work/browser.log" 2>/dev/null || echo 0; }
  wine "$instdir/talmora.exe" >"$work/window.out" 2>&1 &
  first=$!
  for _ in $(seq 1 120); do [ "$(starts)" -ge 1 ] && break; sleep 0.5; done
  args=$(tr -d '\r' <"$work/browser.log" 2>/dev/null)
  check "Fenster: Browser als App-Fenster gestartet" grep -q '^--app=http://127\.0\.0\.1:[0-9]*/?code=[0-9a-f]*$' <<<"$args"
  check "Fenster: eigenes Profil im Datenordner" \
    grep -qix -- '--user-data-dir=.*\\de\.talmora\.app\\edge-profile' <<<"$args"
  # 1280×800 at the first start, made smaller where the screen is smaller (Wine without a display
  # has a 1024×768 one).
  size=$(sed -n 's/^--window-size=\([0-9]*\),\([0-9]*\)$/\1 \2/p' <<<"$args" | head -1)
  check "Fenster: Größe beim ersten Start ($size)" test -n "$size" -a "${size% *}" -le 1280 \
    -a "${size#* }" -le 800 -a "${size% *}" -ge 640
  check "Fenster: ohne gemerkte Position" test -z "$(grep -- '--window-position' <<<"$args")"
  url=$(grep -o 'http://127\.0\.0\.1:[0-9]*/?code=[0-9a-f]*' <<<"$args" | head -1)
  port=$(sed 's/.*:\([0-9]*\)\/.*/\1/' <<<"$url")
  curl -s -o /dev/null -c "$work/cookies" --max-time 20 "$url"
  clubs=$(curl -s --max-time 20 -b "$work/cookies" -H "Origin: http://127.0.0.1:$port" \
    -H 'Content-Type: application/json' -d '{"name":"list_clubs","args":{}}' \
    "http://127.0.0.1:$port/api/invoke")
  check "Fenster: die Seite erreicht die Daten (list_clubs)" grep -q 'TSV Deinstallation' <<<"$clubs"

  # A second start hands over to the first and ends; the first keeps running and opens the
  # address again (its stand-in window cannot be brought to the front).
  timeout 60 wine "$instdir/talmora.exe" >/dev/null 2>&1
  check "Zweiter Start endet (Exit 0)" test $? -eq 0
  for _ in $(seq 1 60); do [ "$(starts)" -ge 2 ] && break; sleep 0.5; done
  check "Zweiter Start: das erste Programm läuft weiter" kill -0 "$first"
  check "Zweiter Start: das erste öffnet die Adresse erneut" test "$(starts)" -eq 2
  second_url=$(tr -d '\r' <"$work/browser.log" | grep -o 'http://127\.0\.0\.1:[0-9]*/?code=[0-9a-f]*' | tail -1)
  check "Zweiter Start: gleicher Port, neuer Code" \
    test "${second_url%%\?*}" = "${url%%\?*}" -a "$second_url" != "$url"

  # Closing the browser window ends the program. It waits on the browser's process; in a fresh
  # Wine prefix that process handle was seen to signal a second after the start while the
  # stand-in ran on, and the program then ends by the page's idle end, a minute after the last
  # call. Both ends are accepted here; the time is printed.
  touch "$work/quit"
  ended=1
  closed=$SECONDS
  for _ in $(seq 1 180); do kill -0 "$first" 2>/dev/null || { ended=0; break; }; sleep 0.5; done
  check "Fenster geschlossen: das Programm endet (nach $((SECONDS - closed)) s)" test "$ended" -eq 0
  check "Fenster geschlossen: beide Browserfenster waren bis dahin offen" \
    test "$(grep -c '^(closed ' "$work/browser.log")" -eq 2
  [ "$ended" -eq 0 ] || tr -d '\r' <"$work/window.out" | tail -5
  wait "$first"
  check "Fenster geschlossen: Exit 0" test $? -eq 0
  kill "$first" 2>/dev/null
  unset TALMORA_APP_BROWSER
  wineserver -w
else
  bad "Fenster-Test" "$fake fehlt"
fi

# --- uninstall -------------------------------------------------------------------------------------
# The uninstaller copies itself to the temporary folder and runs from there; wineserver -w waits
# for that copy too.
if wine "$instdir/uninstall.exe" /S >"$work/uninstall.log" 2>&1; then ok "stille Deinstallation (/S)"
else bad "stille Deinstallation (/S)" "$(tail -5 "$work/uninstall.log")"; fi
wineserver -w
check "Programmordner entfernt" test ! -e "$instdir"
check "Startmenü-Verknüpfung entfernt" test ! -e "$link"
wine reg query "$key" >/dev/null 2>&1
check "Uninstall-Schlüssel entfernt" test $? -ne 0
after=$(sha256sum "$data/fennick.db" 2>/dev/null | cut -c1-64)
check "Datenordner mit der Datenbank bleibt unverändert" test -n "$before" -a "$before" = "$after"

echo "installer: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
