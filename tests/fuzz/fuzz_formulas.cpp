// Formula text as a user types it or a file holds it: read and evaluated in a cell of a
// small workbook with another sheet and a defined name, copied down a column as a fill
// would copy it (so that "E1&E1&E1" grows row by row), and recalculated after an edit of
// a cell it may read.
#include "FuzzSupport.h"
#include "spreadsheet/formula/Calculator.h"
#include "spreadsheet/model/FormulaText.h"
#include "spreadsheet/model/Workbook.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    EnsureFuzzApplication();
    spreadsheet::Workbook workbook;
    new spreadsheet::Calculator(&workbook);
    workbook.newWorkbook();
    const int other = workbook.insertSheet(1);
    const char* inputs[] = {"10", "-2.5", "apple", "TRUE", "=1/0", "", "2024-01-15", "=A1*2"};
    for (int row = 0; row < 8; ++row) {
        workbook.setCellInput(0, row, 0, QString::fromLatin1(inputs[row]));
        workbook.setCellInput(other, row, 1, QString::number(row));
    }
    workbook.setDefinedName({QStringLiteral("Rate"), QStringLiteral("Sheet1!$A$1:$A$4")});
    const QString formula = QString::fromUtf8(FuzzBytes(data, size));
    workbook.setCellInput(0, 2, 2, u'=' + formula);
    workbook.setCellInput(0, 3, 3, u'=' + formula + QStringLiteral("+C3"));
    for (int row = 1; row <= 8; ++row)
        workbook.setCellInput(0, row, 4, u'=' + spreadsheet::ShiftFormulaReferences(formula, row - 1, 0));
    workbook.setCellInput(0, 0, 0, QStringLiteral("7"));
    spreadsheet::Calculator::UnknownFunctions(formula);
    return 0;
}
