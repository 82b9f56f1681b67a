/*
 * Feeds one fuzz input to the xlsx loader three ways: as the whole file, and wrapped into a blank
 * workbook either as its first worksheet or as its styles. In the styles case the fixed sheet's
 * cells give the styles something to format.
 */
#include "XlsxInputs.h"

#include "spreadsheet/model/SpreadsheetError.h"
#include "spreadsheet/xlsx/WorkbookFile.h"
#include "spreadsheet/xlsx/XlsxFile.h"
#include "spreadsheet/xlsx/ZipContainer.h"

namespace {

const QString kSheetPart = QStringLiteral("xl/worksheets/sheet1.xml");

// Values of each kind in cells of the first eight styles, for the styles read from the input
// to format and paint.
const QByteArray kStyledSheet = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData><row r="1">
<c r="A1"><v>1234.5</v></c><c r="B1" s="1"><v>-0.125</v></c><c r="C1" s="2"><v>45322.75</v></c>
<c r="D1" s="3"><v>1E+20</v></c><c r="E1" s="4" t="inlineStr"><is><t>text</t></is></c>
<c r="F1" s="5" t="b"><v>1</v></c><c r="G1" s="6" t="e"><v>#DIV/0!</v></c><c r="H1" s="7"><v>0</v></c>
</row></sheetData></worksheet>)";

} // namespace

void ForEachXlsxReading(const QByteArray& input, const std::function<void(spreadsheet::Workbook&)>& use)
{
    const QByteArray blank = spreadsheet::BlankXlsx();
    const QByteArray asSheetPart = spreadsheet::ReplaceZipParts(blank, {{kSheetPart, input}});
    const QByteArray asStylesPart = spreadsheet::ReplaceZipParts(
        blank, {{kSheetPart, kStyledSheet}, {QStringLiteral("xl/styles.xml"), input}});
    // Each reading gets a fresh workbook, so a failed load cannot leave state behind for the next.
    for (const QByteArray& data : {input, asSheetPart, asStylesPart}) {
        spreadsheet::Workbook workbook;
        try {
            // Only SpreadsheetError is caught. Any other exception escapes the fuzz target and is
            // reported as a crash.
            LoadFromXlsxData(workbook, data, QStringLiteral("fuzz.xlsx"));
            use(workbook);
        } catch (const spreadsheet::SpreadsheetError&) {
        }
    }
}
