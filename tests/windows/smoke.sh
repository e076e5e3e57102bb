#!/usr/bin/env bash
# talmora.exe under Wine, as a user meets it: the sample club, member lists in every format with
# umlauts in the file names, a SEPA file checked against the schema, the member list as PDF read
# back with pdftotext, a ZIP backup restored over changed data, a member's data erased, and the
# names Windows reserves refused with a German text and nothing written.
#   tests/windows/smoke.sh build-windows/talmora.exe
# Prints one line per check and ends with "smoke: N passed, M failed"; exit 1 on any failure.
set -uo pipefail
exe=$(realpath "$1")
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
# shellcheck source=scripts/windows/env.sh
source "$repo/scripts/windows/env.sh"
xsd=${TALMORA_SHARED_DIR:-$repo/../shared}/fixtures/sepa/pain.008.001.02.xsd

work=$(mktemp -d /tmp/talmora-windows-smoke.XXXXXX)
trap 'rm -rf "$work"' EXIT
folder="$work/Prüfung Vorstand"
mkdir -p "$folder"
# The data folder lies in the Wine prefix's roaming application data; a fresh one per run.
appdata=$(wine cmd /c 'echo %APPDATA%' 2>/dev/null | tr -d '\r')
data_unix=$(winepath -u "$appdata\\de.talmora.app" 2>/dev/null)
[ -n "$data_unix" ] && rm -rf "$data_unix"

passed=0
failed=0
ok() { echo "ok   $1"; passed=$((passed + 1)); }
bad() { echo "FAIL $1${2:+: $2}"; failed=$((failed + 1)); }
win() { winepath -w "$1" 2>/dev/null; }
# call NAME JSON: the result on stdout; exit status of the program.
call() { wine "$exe" call "$1" "$2" 2>"$work/stderr" | tr -d '\r'; return "${PIPESTATUS[0]}"; }
json() { python3 -c "import json,sys; d=json.load(sys.stdin); print(eval(sys.argv[1]))" "$1"; }

# --- start, sample club ---------------------------------------------------------------------------
if call seed_test_data '{}' >/dev/null; then ok "seed_test_data"; else bad "seed_test_data" "$(cat "$work/stderr")"; fi
[ -f "$data_unix/fennick.db" ] && ok "Datenbank in %APPDATA%\\de.talmora.app" ||
  bad "Datenbank in %APPDATA%\\de.talmora.app" "$data_unix"
club=$(call list_clubs '{}' | json 'd[0]["id"]')
count_members() { call list_members "{\"clubId\":\"$1\",\"filters\":{}}" | json 'len(d)'; }
seeded=$(count_members "$club")
[ "${seeded:-0}" -gt 0 ] && ok "Beispielverein mit $seeded Mitgliedern" || bad "Beispielverein" "$seeded"

# --- member lists: export and import in each format, umlauts in the names ---------------------------
# Each format into a club of its own: the same members twice in one club would be refused (their
# mandate references are taken).
total=0
for ext in csv xlsx ods; do
  target=$(call create_club "{\"club\":{\"name\":\"Import Müller $ext\",\"club_type\":\"sportverein\"}}" |
    json 'd["id"]')
  file="$folder/Mitglieder_Müller.$ext"
  if call export_members_file "{\"clubId\":\"$club\",\"path\":\"$(win "$file" | sed 's/\\/\\\\/g')\"}" \
      >/dev/null && [ -s "$file" ]; then
    ok "Export $ext nach $(basename "$file")"
  else
    bad "Export $ext" "$(cat "$work/stderr")"
    continue
  fi
  result=$(call import_members_file \
    "{\"clubId\":\"$target\",\"path\":\"$(win "$file" | sed 's/\\/\\\\/g')\"}")
  imported=$(echo "$result" | json 'd["imported"]' 2>/dev/null)
  total=$((total + ${imported:-0}))
  [ "${imported:-0}" = "$seeded" ] && ok "Import $ext: $imported Mitglieder" ||
    bad "Import $ext" "$result $(cat "$work/stderr")"
done
xls="${TALMORA_SHARED_DIR:-$repo/../shared}/fixtures/members/mitglieder.xls"
cp "$xls" "$folder/Mitglieder_Größe.xls"
result=$(call import_members_file \
  "{\"clubId\":\"$target\",\"path\":\"$(win "$folder/Mitglieder_Größe.xls" | sed 's/\\/\\\\/g')\"}")
[ "$(echo "$result" | json 'd["imported"]' 2>/dev/null)" = 4 ] && ok "Import xls (Fixture): 4 Mitglieder" ||
  bad "Import xls" "$result $(cat "$work/stderr")"

# --- SEPA file against the schema ---------------------------------------------------------------------
call generate_fee_run "{\"clubId\":\"$club\",\"year\":2026}" >/dev/null
fees=$(call list_member_fees_detailed "{\"clubId\":\"$club\"}" |
  json 'json.dumps([f["id"] for f in d if f.get("status")=="open"][:5])')
sepa="$folder/Lastschrift_März.xml"
request="{\"request\":{\"club_id\":\"$club\",\"creditor_iban\":\"DE02120300000000202051\",\
\"creditor_bic\":\"BYLADEM1001\",\"creditor_id\":\"DE98ZZZ09999999999\",\
\"collection_date\":\"2026-12-28\",\"fee_ids\":$fees,\
\"output_path\":\"$(win "$sepa" | sed 's/\\/\\\\/g')\"}}"
if call generate_sepa_xml "$request" >/dev/null && xmllint --noout --schema "$xsd" "$sepa" 2>"$work/xmllint"; then
  ok "SEPA-Datei gültig nach pain.008.001.02.xsd"
else
  bad "SEPA-Datei" "$(cat "$work/stderr" "$work/xmllint" 2>/dev/null | head -5)"
fi

# --- member list PDF ----------------------------------------------------------------------------------
pdf="$folder/Mitgliederliste_Übersicht.pdf"
first=$(call list_members "{\"clubId\":\"$club\",\"filters\":{}}" | json 'd[0]["last_name"]')
if call export_member_list_pdf "{\"clubId\":\"$club\",\"path\":\"$(win "$pdf" | sed 's/\\/\\\\/g')\"}" \
    >/dev/null && pdftotext "$pdf" - | grep -q "$first"; then
  ok "Mitgliederliste als PDF (pdftotext findet $first)"
else
  bad "Mitgliederliste als PDF" "$(cat "$work/stderr")"
fi

# --- ZIP backup and restore ------------------------------------------------------------------------
zip="$folder/Sicherung_Käse.zip"
before=$(call list_members "{\"clubId\":\"$target\",\"filters\":{}}" | json 'len(d)')
if call create_backup "{\"path\":\"$(win "$zip" | sed 's/\\/\\\\/g')\"}" >/dev/null && [ -s "$zip" ]; then
  ok "ZIP-Sicherung geschrieben"
else
  bad "ZIP-Sicherung" "$(cat "$work/stderr")"
fi
ids=$(call list_members "{\"clubId\":\"$target\",\"filters\":{}}" | json 'json.dumps([m["id"] for m in d])')
for id in $(echo "$ids" | json '" ".join(d[:3])'); do call delete_member "{\"id\":\"$id\"}" >/dev/null; done
after_delete=$(count_members "$target")
if call restore_backup "{\"backupPath\":\"$(win "$zip" | sed 's/\\/\\\\/g')\"}" >/dev/null; then
  restored=$(count_members "$target")
  [ "$restored" = "$before" ] && [ "$after_delete" != "$before" ] &&
    ok "Wiederherstellung: $restored von $before Mitgliedern zurück (gelöscht: $after_delete übrig)" ||
    bad "Wiederherstellung" "vorher $before, nach Löschen $after_delete, danach $restored"
  check=$(sqlite3 "$data_unix/fennick.db" 'PRAGMA integrity_check' 2>&1)
  [ "$check" = ok ] && ok "Datenbank nach Wiederherstellung unversehrt" || bad "integrity_check" "$check"
else
  bad "Wiederherstellung" "$(cat "$work/stderr")"
fi

# --- anonymize_member -------------------------------------------------------------------------------
member=$(call list_members "{\"clubId\":\"$target\",\"filters\":{}}" | json 'd[0]["id"]')
call bulk_update_member_status "{\"memberIds\":[\"$member\"],\"status\":\"exited\"}" >/dev/null
call update_member "{\"id\":\"$member\",\"data\":{\"exit_date\":\"2025-12-31\"}}" >/dev/null 2>&1
if call anonymize_member "{\"id\":\"$member\"}" | grep -q 'Personenbezogene Daten gelöscht'; then
  ok "anonymize_member"
else
  bad "anonymize_member" "$(cat "$work/stderr")"
fi

# --- names Windows reserves: a German refusal and nothing written -----------------------------------
for name in CON.csv NUL.xlsx aux.xlsx "com1.csv" "nul .ods" 'Liste?.csv'; do
  path="$(win "$folder" | sed 's/\\/\\\\/g')\\\\$name"
  if call export_members_file "{\"clubId\":\"$club\",\"path\":\"$path\"}" >/dev/null; then
    bad "\"$name\" abgelehnt" "die Ausgabe wurde angenommen"
  elif grep -q 'Windows' "$work/stderr"; then
    ok "\"$name\" abgelehnt: $(head -c 120 "$work/stderr")"
  else
    bad "\"$name\" abgelehnt" "$(cat "$work/stderr")"
  fi
done
for path in '\\\\?\\C:\\Windows\\Temp\\liste.csv' '\\\\.\\C:\\liste.csv'; do
  if call export_members_file "{\"clubId\":\"$club\",\"path\":\"$path\"}" >/dev/null; then
    bad "Gerätepfad $path abgelehnt"
  elif grep -q 'Gerät' "$work/stderr"; then
    ok "Gerätepfad abgelehnt: $(head -c 100 "$work/stderr")"
  else
    bad "Gerätepfad $path abgelehnt" "$(cat "$work/stderr")"
  fi
done
# --- browser mode: talmora.exe serve under Wine, reached on loopback from Linux -----------------------
wine "$exe" serve --no-browser >"$work/serve.out" 2>&1 &
serve_pid=$!
url=
for _ in $(seq 1 120); do
  url=$(tr -d '\r' <"$work/serve.out" | grep -o 'http://127\.0\.0\.1:[0-9]*/?code=[0-9a-f]*' | head -1)
  [ -n "$url" ] && break
  sleep 0.5
done
if [ -n "$url" ]; then
  port=$(echo "$url" | sed 's/.*:\([0-9]*\)\/.*/\1/')
  # The address's one-time code is exchanged for the session cookie, as a browser does.
  page=$(curl -s -L -c "$work/cookies" -b "$work/cookies" --max-time 20 "$url")
  echo "$page" | grep -qi '<html' && ok "Browser-Modus liefert die Oberfläche" || bad "Browser-Modus: Seite" "$page"
  invoke() {  # AUTH-ARGS... JSON
    local body=${!#}
    curl -s --max-time 20 "${@:1:$#-1}" -H "Origin: http://127.0.0.1:$port" \
      -H 'Content-Type: application/json' -d "$body" "http://127.0.0.1:$port/api/invoke"
  }
  made=$(invoke -b "$work/cookies" "{\"name\":\"create_member\",\"args\":{\"member\":{\"club_id\":\"$club\",\"first_name\":\"Zoë\",\"last_name\":\"Groß\",\"join_date\":\"2026-01-01\"}}}")
  listed=$(invoke -b "$work/cookies" "{\"name\":\"list_members\",\"args\":{\"clubId\":\"$club\",\"filters\":{}}}")
  echo "$listed" | grep -q 'Groß' && ok "Browser-Modus: Mitglied angelegt und gelistet" ||
    bad "Browser-Modus: Mitglied" "$made $listed"
  refused=$(invoke -H "X-Talmora-Key: 0000" '{"name":"list_clubs","args":{}}')
  echo "$refused" | grep -q 'Zugriff verweigert' && ok "Browser-Modus: falscher Schlüssel abgelehnt" ||
    bad "Browser-Modus: falscher Schlüssel" "$refused"
else
  bad "Browser-Modus startet" "$(cat "$work/serve.out")"
fi
kill "$serve_pid" 2>/dev/null
wait "$serve_pid" 2>/dev/null

left=$(find "$folder" -name '.*.tmp' | wc -l)
[ "$left" = 0 ] && ok "keine Reste temporärer Dateien" || bad "temporäre Dateien übrig" "$left"

echo "smoke: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
