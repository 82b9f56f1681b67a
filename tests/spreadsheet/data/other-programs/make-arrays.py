# Makes xlsxwriter-arrays.xlsx: array formulas over several cells as XlsxWriter writes
# them (the formula in the first cell with t="array" and its range, the other cells with
# a value of 0 only): {=A14:A16*2} over B10:B12, {=LEN(A17:A19)} over D10:D12, a dynamic
# array =A14:A16*3 over F10:F12 (with the cell's "cm" and the metadata part) and a total
# of the first array in H10; XlsxWriter asks for everything to be calculated on load.
#   /usr/bin/python3 tests/spreadsheet/data/other-programs/make-arrays.py
# (Debian: python3-xlsxwriter).
import os

import xlsxwriter

HERE = os.path.dirname(os.path.abspath(__file__))

workbook = xlsxwriter.Workbook(os.path.join(HERE, 'xlsxwriter-arrays.xlsx'))
sheet = workbook.add_worksheet('Sheet1')
for row, value in enumerate([1e-300, 2, 3], start=13):
    sheet.write(row, 0, value)
for row, text in enumerate(['a' * 33, 'bb', 'ccc'], start=16):
    sheet.write(row, 0, text)
sheet.write_array_formula('B10:B12', '{=A14:A16*2}', None, 2e-300)
sheet.write_array_formula('D10:D12', '{=LEN(A17:A19)}', None, 33)
sheet.write_dynamic_array_formula('F10:F12', '=A14:A16*3', None, 3e-300)
sheet.write_formula('H10', '=SUM(B10:B12)', None, 10)
workbook.close()
