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
wine "$instdir/talmora.exe" call create_club '{"club":{"name":"TSV Deinstallation"}}' \
  >/dev/null 2>>"$work/stderr"
check "Datenbank im Datenordner angelegt" test -s "$data/fennick.db"
wineserver -w
before=$(sha256sum "$data/fennick.db" 2>/dev/null | cut -c1-64)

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
