# Makes xlsxwriter-moves.xlsx: what inserting and deleting rows and columns must move, on
# two sheets: formulas (relative, absolute, ranges, other sheets, names), defined names, a
# merge, a conditional format, a data validation and a hyperlink, with their results.
#   /usr/bin/python3 tests/spreadsheet/data/other-programs/make-moves.py
# (Debian: python3-xlsxwriter).
import os

import xlsxwriter

HERE = os.path.dirname(os.path.abspath(__file__))

workbook = xlsxwriter.Workbook(os.path.join(HERE, 'xlsxwriter-moves.xlsx'))
data = workbook.add_worksheet('Data')
report = workbook.add_worksheet('Report')
data.write_row('A1', ['Item', 'Amount', 'Double', 'Fixed'])
amounts = [10, 20, 30, 40, 50]
for row, amount in enumerate(amounts, start=2):
    data.write(f'A{row}', f'Item {row - 1}')
    data.write(f'B{row}', amount)
    data.write_formula(f'C{row}', f'=B{row}*2', None, amount * 2)
data.write_formula('D2', '=$B$4', None, 30)
data.write_formula('B7', '=SUM(B2:B6)', None, sum(amounts))
data.merge_range('A8:B8', 'Merged', workbook.add_format({'align': 'center'}))
data.write_url('A10', 'https://example.com/', string='Site')
data.conditional_format('B2:B6', {'type': 'cell', 'criteria': '>', 'value': 25,
                                  'format': workbook.add_format({'bold': True})})
data.data_validation('B2:B6', {'validate': 'integer', 'criteria': 'between', 'minimum': 0, 'maximum': 1000})
workbook.define_name('Total', '=Data!$B$7')
workbook.define_name('Amounts', '=Data!$B$2:$B$6')

report.write_formula('A1', '=Data!B7', None, 150)
report.write_formula('A2', '=SUM(Data!B2:B6)', None, 150)
report.write_formula('A3', '=Total', None, 150)
report.write_formula('A4', '=SUM(Amounts)', None, 150)
report.write_formula('A5', '=Data!B4', None, 30)
workbook.close()
