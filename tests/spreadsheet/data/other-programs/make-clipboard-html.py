#!/usr/bin/python3
# Writes libreoffice-clipboard.html: a small formatted sheet as LibreOffice writes it as
# HTML (what it puts on the clipboard looks the same). Run from this folder:
#   /usr/bin/python3 make-clipboard-html.py
# It needs python3-openpyxl and LibreOffice (libreoffice-calc-nogui).
import os
import shutil
import subprocess
import tempfile

from openpyxl import Workbook
from openpyxl.styles import Alignment, Font, PatternFill

book = Workbook()
sheet = book.active
sheet.title = "Prices"
sheet["A1"] = "Item & <kind>"
sheet["A1"].font = Font(bold=True, color="FF0000")
sheet["B1"] = "Price"
sheet["B1"].font = Font(italic=True, underline="single")
sheet["B1"].alignment = Alignment(horizontal="center")
sheet["A2"] = "Apples"
sheet["A2"].fill = PatternFill("solid", fgColor="FFFF00")
sheet["B2"] = 1.5
sheet["A3"] = "Total"
sheet["A3"].font = Font(strike=True)
sheet["A3"].alignment = Alignment(horizontal="right", vertical="top")
sheet.merge_cells("A3:B3")

with tempfile.TemporaryDirectory() as folder:
    xlsx = os.path.join(folder, "clipboard.xlsx")
    book.save(xlsx)
    subprocess.run(["soffice", "-env:UserInstallation=file://" + folder + "/profile", "--headless",
                    "--convert-to", "html", "--outdir", folder, xlsx], check=True, stdout=subprocess.DEVNULL)
    shutil.copy(os.path.join(folder, "clipboard.html"), "libreoffice-clipboard.html")
