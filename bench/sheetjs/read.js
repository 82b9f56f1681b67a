// Reads a workbook with SheetJS, as bench-spreadsheet's reference: node read.js <file>
const XLSX = require('xlsx');
const workbook = XLSX.readFile(process.argv[2]);
const sheet = workbook.Sheets[workbook.SheetNames[0]];
console.log(Object.keys(sheet).filter((key) => key[0] !== '!').length + ' cells');
