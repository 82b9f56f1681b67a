// Makes sheetjs-zero-dates.xlsx: a small workbook as SheetJS writes it, whose zip
// entries carry zero dates (DOS date and time 0).
//   (cd bench/sheetjs && npm install) && node tests/spreadsheet/data/other-programs/make-sheetjs.js
const path = require('path');
const XLSX = require(path.join(__dirname, '../../../../../bench/sheetjs/node_modules/xlsx'));

const workbook = XLSX.utils.book_new();
XLSX.utils.book_append_sheet(workbook, XLSX.utils.aoa_to_sheet([
    ['Fruit', 'Kilos', 'Price'],
    ['Apples', 12, 1.5],
    ['Pears', 7, 2.25],
]), 'Stock');
XLSX.utils.book_append_sheet(workbook, XLSX.utils.aoa_to_sheet([['Note'], ['Second sheet']]), 'Notes');
XLSX.writeFile(workbook, path.join(__dirname, 'sheetjs-zero-dates.xlsx'));
