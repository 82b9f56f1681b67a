# Makes the workbooks of the other formats that open and save as workbooks:
# - xlsxwriter-macros.xlsm: a workbook with macros, as XlsxWriter writes it (the project
#   as xl/vbaProject.bin, with its relationship and a default content type for ".bin",
#   and the macro-enabled main part). The project is a stand-in of a few bytes: macros
#   are kept as they are and never run, so what they hold does not matter here;
# - openpyxl-template.xltx: a template, as openpyxl writes one (the template main part).
#   /usr/bin/python3 tests/spreadsheet/data/other-programs/make-formats.py
# (Debian: python3-xlsxwriter, python3-openpyxl).
import os
import tempfile

import openpyxl
import xlsxwriter

HERE = os.path.dirname(os.path.abspath(__file__))

with tempfile.TemporaryDirectory() as folder:
    project = os.path.join(folder, 'vbaProject.bin')
    with open(project, 'wb') as file:
        file.write(b'A stand-in for a macro project: kept as it is, never run.\n')
    workbook = xlsxwriter.Workbook(os.path.join(HERE, 'xlsxwriter-macros.xlsm'))
    sheet = workbook.add_worksheet('Sheet1')
    sheet.write('A1', 'Price')
    sheet.write('A2', 12.5)
    sheet.write_formula('A3', '=A2*2', None, 25)
    workbook.add_vba_project(project)
    workbook.close()

workbook = openpyxl.Workbook()
sheet = workbook.active
sheet.title = 'Sheet1'
sheet['A1'] = 'Item'
sheet['A2'] = 3
sheet['A3'] = '=A2*4'
workbook.template = True
workbook.save(os.path.join(HERE, 'openpyxl-template.xltx'))
