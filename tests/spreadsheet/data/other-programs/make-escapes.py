#!/usr/bin/python3
# Makes the workbooks whose text holds "_xHHHH_" escapes, as other programs write them:
#   xlsxwriter-shared-strings.xlsx  shared strings and a rich text run (python3-xlsxwriter)
#   xlsxwriter-inline-strings.xlsx  the same as inline strings (its constant-memory mode)
#   openpyxl-comment.xlsx           a comment's text and author, and a sheet name
#                                   (python3-openpyxl, which writes text as it is given)
#   libreoffice-escapes.xlsx        LibreOffice's own version of openpyxl-comment.xlsx, with
#                                   the text of a formula cell
# Run it where it is, with Debian's packages (not a pyenv python):
#   apt-get install -y python3-xlsxwriter python3-openpyxl libreoffice-calc
#   /usr/bin/python3 make-escapes.py
import os
import shutil
import subprocess
import tempfile

import openpyxl
import xlsxwriter
from openpyxl.comments import Comment

HERE = os.path.dirname(os.path.abspath(__file__))

# xlsxwriter encodes a literal "_x0041_", a control character and a carriage return.
TEXTS = ["_x0041_ escaped?", "ctrl\x01char", "carriage\rreturn"]


def write_xlsxwriter(name, options):
    workbook = xlsxwriter.Workbook(os.path.join(HERE, name), options)
    sheet = workbook.add_worksheet()
    for row, text in enumerate(TEXTS):
        sheet.write_string(row, 0, text)
    sheet.write_rich_string(len(TEXTS), 0, "plain ", workbook.add_format({"bold": True}), "bold\x02run")
    workbook.close()


def write_openpyxl(path):
    workbook = openpyxl.Workbook()
    sheet = workbook.active
    sheet.title = "Tab_x005F_x0041_"
    sheet["A1"] = "noted"
    sheet["A1"].comment = Comment("note_x0001_ with _x005F_x0041_", "Ann_x0002_Lee")
    # LibreOffice calculates it and writes the text it gives.
    sheet["A2"] = '="x"&CHAR(1)&"y"&CHAR(13)&"z"'
    workbook.save(path)


def convert_with_libreoffice(source, name):
    with tempfile.TemporaryDirectory() as folder:
        subprocess.run(["libreoffice", "-env:UserInstallation=file://" + folder + "/profile", "--headless",
                        "--convert-to", "xlsx:Calc MS Excel 2007 XML", "--outdir", folder, source],
                       check=True, stdout=subprocess.DEVNULL)
        converted = os.path.join(folder, os.path.splitext(os.path.basename(source))[0] + ".xlsx")
        shutil.move(converted, os.path.join(HERE, name))


write_xlsxwriter("xlsxwriter-shared-strings.xlsx", {})
write_xlsxwriter("xlsxwriter-inline-strings.xlsx", {"constant_memory": True})
write_openpyxl(os.path.join(HERE, "openpyxl-comment.xlsx"))
convert_with_libreoffice(os.path.join(HERE, "openpyxl-comment.xlsx"), "libreoffice-escapes.xlsx")
