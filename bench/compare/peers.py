"""The peers of bench/compare.sh: each reads or writes the same data the way another tool does.

Usage: peers.py xlsx-read FILE | xlsx-write FILE ROWS | pdf FILE DATABASE CLUB
"""
import sqlite3
import sys


def xlsx_read(path):
    from openpyxl import load_workbook

    wb = load_workbook(path, read_only=True)
    rows = sum(1 for _ in wb.active.iter_rows(values_only=True))
    print(rows)


def xlsx_write(path, rows):
    from openpyxl import Workbook

    wb = Workbook(write_only=True)
    ws = wb.create_sheet("Mitglieder")
    ws.append(["Mitgliedsnr.", "Vorname", "Nachname", "E-Mail", "Telefon", "Geburtsdatum",
               "Geschlecht", "Straße", "PLZ", "Ort", "Eintrittsdatum", "Austrittsdatum", "Status",
               "Rolle", "IBAN", "BIC", "Notizen"])
    for i in range(rows):
        ws.append([str(i + 1), "Anna", "Müller", f"anna.{i}@example.org", "", "1970-01-01", "",
                   "", "", "", "2015-04-01", "", "active", "member", "DE89370400440532013000",
                   "COBADEFFXXX", ""])
    wb.save(path)


def pdf(path, database, club):
    # A member list: title, one line per member (name, street, zip and town), 45 lines a page.
    from reportlab.lib.pagesizes import A4
    from reportlab.pdfgen import canvas

    db = sqlite3.connect(database)
    rows = db.execute(
        "SELECT first_name, last_name, COALESCE(address_street, ''), COALESCE(address_zip, ''), "
        "COALESCE(address_city, '') FROM club_members WHERE club_id = ? "
        "ORDER BY last_name, first_name", (club,)).fetchall()
    c = canvas.Canvas(path, pagesize=A4)
    width, height = A4
    y = None
    for first, last, street, zip_code, city in rows:
        if y is None or y < 60:
            if y is not None:
                c.showPage()
            c.setFont("Helvetica-Bold", 14)
            c.drawString(50, height - 50, "Mitgliederliste")
            c.setFont("Helvetica", 10)
            y = height - 80
        c.drawString(50, y, f"{last}, {first}")
        c.drawString(250, y, street)
        c.drawString(420, y, f"{zip_code} {city}")
        y -= 16
    c.save()


if __name__ == "__main__":
    kind = sys.argv[1]
    if kind == "xlsx-read":
        xlsx_read(sys.argv[2])
    elif kind == "xlsx-write":
        xlsx_write(sys.argv[2], int(sys.argv[3]))
    elif kind == "pdf":
        pdf(sys.argv[2], sys.argv[3], sys.argv[4])
