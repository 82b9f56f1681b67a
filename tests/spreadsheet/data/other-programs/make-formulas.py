# Makes the workbooks of formulas written by other programs:
# - openpyxl-formulas.xlsx, xlsxwriter-formulas.xlsx: formulas without results (openpyxl
#   writes an empty <v>; xlsxwriter writes 0 unless given a result, here "" for A4) and a
#   request to calculate everything on load, as both libraries write them;
# - libreoffice-datedif.xlsx: a DATEDIF with its result, as LibreOffice saves it.
#   /usr/bin/python3 tests/spreadsheet/data/other-programs/make-formulas.py
# (Debian: python3-openpyxl, python3-xlsxwriter, libreoffice-calc).
import datetime
import os
import subprocess
import tempfile

import openpyxl
import xlsxwriter

HERE = os.path.dirname(os.path.abspath(__file__))
START, END = datetime.date(2024, 1, 1), datetime.date(2024, 3, 10)

# A3 and A4 are calculable (A4 from A3); B3 is a function the engine lacks, B4 reads it.
workbook = openpyxl.Workbook()
sheet = workbook.active
sheet.title = 'Sheet1'
for reference, value in [('A1', 1000.5), ('A2', 460.34), ('A3', '=SUM(A1:A2)'), ('A4', '=A3*2'),
                         ('B1', START), ('B2', END), ('B3', '=DATEDIF(B1,B2,"d")'), ('B4', '=B3+1')]:
    sheet[reference] = value
workbook.save(os.path.join(HERE, 'openpyxl-formulas.xlsx'))

workbook = xlsxwriter.Workbook(os.path.join(HERE, 'xlsxwriter-formulas.xlsx'))
sheet = workbook.add_worksheet('Sheet1')
date = workbook.add_format({'num_format': 'yyyy-mm-dd'})
sheet.write('A1', 1000.5)
sheet.write('A2', 460.34)
sheet.write_formula('A3', '=SUM(A1:A2)')
sheet.write_formula('A4', '=A3*2', None, '')
sheet.write_datetime('B1', datetime.datetime.combine(START, datetime.time()), date)
sheet.write_datetime('B2', datetime.datetime.combine(END, datetime.time()), date)
sheet.write_formula('B3', '=DATEDIF(B1,B2,"d")')
sheet.write_formula('B4', '=B3+1')
workbook.close()

# C1 counts the days from A1 to B1 with DATEDIF (69), D1 doubles it, E1 subtracts.
FLAT = '''<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:number="urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0"
 xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2"
 office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
 <office:automatic-styles>
  <number:date-style style:name="N1"><number:year number:style="long"/><number:text>-</number:text>
   <number:month number:style="long"/><number:text>-</number:text><number:day number:style="long"/></number:date-style>
  <style:style style:name="date" style:family="table-cell" style:data-style-name="N1"/>
 </office:automatic-styles>
 <office:body><office:spreadsheet><table:table table:name="Sheet1"><table:table-row>
  <table:table-cell table:style-name="date" office:value-type="date" office:date-value="{start}"/>
  <table:table-cell table:style-name="date" office:value-type="date" office:date-value="{end}"/>
  <table:table-cell table:formula="of:=DATEDIF([.A1];[.B1];&quot;d&quot;)"/>
  <table:table-cell table:formula="of:=[.C1]*2"/>
  <table:table-cell table:formula="of:=[.B1]-[.A1]"/>
 </table:table-row></table:table></office:spreadsheet></office:body>
</office:document>
'''
with tempfile.TemporaryDirectory() as folder:
    flat = os.path.join(folder, 'libreoffice-datedif.fods')
    with open(flat, 'w', encoding='utf-8') as file:
        file.write(FLAT.format(start=START.isoformat(), end=END.isoformat()))
    subprocess.run(['libreoffice', '-env:UserInstallation=file://' + os.path.join(folder, 'profile'), '--headless',
                    '--convert-to', 'xlsx', '--outdir', HERE, flat], check=True, stdout=subprocess.DEVNULL)
