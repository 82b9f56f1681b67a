#pragma once

#include "spreadsheet/model/Workbook.h"

#include <QString>

#include <optional>

// Plain logic of the sheets' markup: password hashes of protected sheets and workbooks,
// the order in which comments are visited, and the places links point to.

namespace spreadsheet {

// A new hash of `password` as current programs write it: SHA-512 over a random 16-byte
// salt and the password in UTF-16LE, repeated 100 000 times. Empty for an empty password.
PasswordHash HashPassword(const QString& password);
// Whether `password` is the one hashed; any password matches an empty hash. An
// algorithm that is not known matches nothing.
bool PasswordMatches(const PasswordHash& hash, const QString& password);
// The legacy 16-bit hash of older files (0 for an empty password).
std::uint16_t LegacyPasswordHash(const QString& password);

// A cell of the workbook.
struct CellPlace {
    int sheet = 0;
    int row = 0;
    int column = 0;
    bool operator==(const CellPlace&) const = default;
};
// The comment after the cell (row, column) of `sheet` (before it when not `forward`),
// in the order rows then columns, going on to the next worksheet and from the last back
// to the first; none when the workbook has no comment. A cell's own comment comes last.
std::optional<CellPlace> NextComment(const Workbook& workbook, int sheet, int row, int column, bool forward);

// A link's place in this workbook ("Sheet2!B3", "'My sheet'!A1", "B3" on `currentSheet`,
// or a defined name): the sheet and the cell to move to; none when it names none.
std::optional<CellPlace> LinkPlace(const Workbook& workbook, int currentSheet, const QString& location);

// A picture of the file at `path` (PNG, JPEG, GIF or BMP that Qt reads) at its size in
// pixels, placed at the cell (row, column). Raises a SpreadsheetError
// "Cannot insert the picture "<path>". <reason>".
Picture PictureFromFile(const QString& path, int row, int column);

} // namespace spreadsheet
