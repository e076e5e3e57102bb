"""Stored receipts and documents for a benchmark data folder, registered as the program does it.

A club's data folder holds more than the database: receipts attached to cash book entries (scans
as JPEG, invoices as PDF) and the club's documents (photos, minutes, lists, spreadsheets). The
source files are made once with the program itself (the member list as PDF, a fee reminder as
PDF, the member list as XLSX, ODS and CSV), with poppler (pages of that PDF rendered to JPEG and
PNG, like scans) and ImageMagick (seeded photo-like JPEGs); then every file goes through the
program's own commands: `copy_receipt_file` + `create_cashbook_entry` for a receipt,
`create_document` for a document. Everything is deterministic (fixed seeds, fixed names) and made
once per folder; `files.txt` in the folder marks it done and records what it holds.

Usage (from run.py): add_stored_files(talmora, folder, env, club) -> summary dict
"""
import json
import os
import shutil
import sqlite3
import subprocess

RECEIPT_SCANS = 180  # JPEG scans of paper receipts
RECEIPT_PDFS = 90  # invoices received as PDF
PHOTOS = 24  # JPEG photos of club life
PNGS = 6  # PNG pictures (logos, screenshots)
LIST_PDFS = 8  # member lists and reports kept as PDF
SHEETS = 4  # each as XLSX, ODS and CSV
TEXTS = 8  # minutes and notes as plain text
# Debian's ImageMagick (package imagemagick, installed by scripts/setup.sh --tests).
CONVERT = "/usr/bin/convert"


def _call(talmora, env, command, args):
    out = subprocess.run([talmora, "call", command, json.dumps(args)], env=env, check=True,
                         capture_output=True, text=True).stdout
    return json.loads(out) if out.strip() else None


def _sources(talmora, env, db, club, src):
    """The source files, in `src`: made once."""
    done = os.path.join(src, "done")
    if os.path.exists(done):
        return
    shutil.rmtree(src, ignore_errors=True)
    os.makedirs(src)
    members_pdf = os.path.join(src, "Mitgliederliste.pdf")
    _call(talmora, env, "export_member_list_pdf", {"clubId": club, "path": members_pdf})
    with sqlite3.connect(db) as conn:
        fee = conn.execute("SELECT mf.id FROM member_fees mf JOIN club_members cm "
                           "ON mf.member_id = cm.id WHERE cm.club_id = ? ORDER BY cm.member_number "
                           "LIMIT 1", (club,)).fetchone()[0]
    _call(talmora, env, "export_fee_reminder_pdf",
          {"clubId": club, "feeIds": [fee], "path": os.path.join(src, "Rechnung.pdf")})
    for ext in ("xlsx", "ods"):
        _call(talmora, env, "export_members_file",
              {"clubId": club, "path": os.path.join(src, f"Mitglieder.{ext}")})
    _call(talmora, env, "export_members_csv",
          {"clubId": club, "path": os.path.join(src, "Mitglieder.csv")})
    # Scans of paper receipts: pages rendered at 100 dpi, JPEG quality 75.
    subprocess.run(["pdftoppm", "-q", "-r", "100", "-jpeg", "-jpegopt", "quality=75", "-f", "1",
                    "-l", "12", members_pdf, os.path.join(src, "scan")], check=True)
    subprocess.run(["pdftoppm", "-q", "-r", "72", "-png", "-f", "1", "-l", str(PNGS),
                    members_pdf, os.path.join(src, "bild")], check=True)
    for i in range(PHOTOS):
        subprocess.run([CONVERT, "-seed", str(1000 + i), "-size", "1600x1200",
                        "plasma:fractal", "-quality", "85",
                        os.path.join(src, f"foto{i:02d}.jpg")], check=True)
    line = ("TOP {n}: Der Vorstand berichtet über das Vereinsjahr, die Kasse und die geplanten "
            "Veranstaltungen. Beschluss einstimmig angenommen.\n")
    for i in range(TEXTS):
        with open(os.path.join(src, f"Protokoll{i}.txt"), "w", encoding="utf-8") as f:
            f.write("".join(line.format(n=n) for n in range(1, 400 + 50 * i)))
    with open(done, "w") as f:
        f.write("ok\n")


def _listed(src, prefix, ext):
    return sorted(os.path.join(src, n) for n in os.listdir(src)
                  if n.startswith(prefix) and n.endswith(ext))


def _named_copy(source, folder, name):
    """`source` under another name, so that each stored file is one of its own."""
    target = os.path.join(folder, name)
    shutil.copyfile(source, target)
    return target


def add_stored_files(talmora, folder, env, db, club, src):
    marker = os.path.join(folder, "files.txt")
    if os.path.exists(marker):
        with open(marker) as f:
            return json.load(f)
    _sources(talmora, env, db, club, src)
    staging = os.path.join(folder, "staging")
    shutil.rmtree(staging, ignore_errors=True)
    os.makedirs(staging)
    scans = _listed(src, "scan", ".jpg")
    receipts = []
    for i in range(RECEIPT_SCANS):
        receipts.append(_named_copy(scans[i % len(scans)], staging, f"Beleg_{i:04d}.jpg"))
    for i in range(RECEIPT_PDFS):
        receipts.append(_named_copy(os.path.join(src, "Rechnung.pdf"), staging,
                                    f"Rechnung_{i:04d}.pdf"))
    for i, source in enumerate(receipts):
        stored = _call(talmora, env, "copy_receipt_file", {"sourcePath": source})
        _call(talmora, env, "create_cashbook_entry", {"entry": {
            "club_id": club, "date": f"2025-{1 + i % 12:02d}-{1 + i % 28:02d}",
            "description": f"Beleg {i + 1}", "category": "Material", "amount": 1000 + 37 * i,
            "entry_type": "expense", "receipt_path": stored, "fiscal_year": 2025}})
    documents = []
    documents += [(p, "Fotos", "image/jpeg") for p in _listed(src, "foto", ".jpg")]
    documents += [(p, "Bilder", "image/png") for p in _listed(src, "bild", ".png")]
    documents += [(_named_copy(os.path.join(src, "Mitgliederliste.pdf"), staging,
                               f"Mitgliederliste_{2018 + i}.pdf"), "Listen", "application/pdf")
                  for i in range(LIST_PDFS)]
    sheet_types = {"xlsx": "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
                   "ods": "application/vnd.oasis.opendocument.spreadsheet", "csv": "text/csv"}
    for i in range(SHEETS):
        for ext, mime in sheet_types.items():
            documents.append((_named_copy(os.path.join(src, f"Mitglieder.{ext}"), staging,
                                          f"Mitglieder_{2022 + i}.{ext}"), "Listen", mime))
    documents += [(p, "Protokolle", "text/plain") for p in _listed(src, "Protokoll", ".txt")]
    for path, category, mime in documents:
        _call(talmora, env, "create_document", {"sourcePath": path, "doc": {
            "club_id": club, "title": os.path.splitext(os.path.basename(path))[0],
            "file_name": os.path.basename(path), "file_size": os.path.getsize(path),
            "mime_type": mime, "category": category}})
    shutil.rmtree(staging)
    data = os.path.join(folder, "de.talmora.app")
    total = os.path.getsize(db)
    for sub in ("receipts", "documents", "donation_receipts"):
        d = os.path.join(data, sub)
        if os.path.isdir(d):
            total += sum(os.path.getsize(os.path.join(d, n)) for n in os.listdir(d))
    summary = {"receipts": len(receipts), "documents": len(documents), "mb": total / 1e6}
    with open(marker, "w") as f:
        json.dump(summary, f)
    return summary
