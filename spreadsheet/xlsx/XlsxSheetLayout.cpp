// Saving a sheet's column widths, hidden and grouped columns, outline levels and frozen
// panes (row heights and groups go with the rows, in the sheet patcher).
#include "spreadsheet/xlsx/XlsxFile.h"
#include "spreadsheet/xlsx/XmlPart.h"

#include <algorithm>

namespace spreadsheet {

namespace {

// An element named `localName` with the prefix `like` has.
std::string Qualified(const pugi::xml_node& like, const char* localName)
{
    // LocalName points just past any prefix in `name`, so the slice keeps the prefix with its
    // colon: with `like` named "x:sheetData" and `localName` "cols" the result is "x:cols", and
    // with an unprefixed "sheetData" it is plain "cols".
    const char* name = like.name();
    return std::string(name, std::size_t(LocalName(name) - name)) + localName;
}

// Replaces the whole <cols> list with the model's spans, placing a new list directly before
// <sheetData>; the model's 0-based columns become the file's 1-based min and max, so a span over
// columns 0 to 2 is written as min="1" max="3".
void WriteColumns(pugi::xml_node worksheet, const std::vector<ColumnSpan>& columns)
{
    const pugi::xml_node sheetData = Child(worksheet, "sheetData");
    pugi::xml_node list = Child(worksheet, "cols");
    if (list)
        worksheet.remove_child(list);
    // The file's list is already gone here, so an empty model leaves the sheet with no column
    // entries; without <sheetData> there is nothing to insert the list before.
    if (columns.empty() || !sheetData)
        return;
    list = worksheet.insert_child_before(Qualified(sheetData, "cols").c_str(), sheetData);
    for (const ColumnSpan& span : columns) {
        pugi::xml_node col = list.append_child(Qualified(sheetData, "col").c_str());
        col.append_attribute("min") = span.first + 1;
        col.append_attribute("max") = span.last + 1;
        // A negative width means the span keeps the default width, and then neither width nor
        // customWidth is written.
        if (span.width >= 0) {
            col.append_attribute("width") = span.width;
            col.append_attribute("customWidth") = 1;
        }
        if (span.hidden)
            col.append_attribute("hidden") = 1;
        if (span.format != 0)
            col.append_attribute("style") = span.format;
        if (span.outlineLevel > 0)
            col.append_attribute("outlineLevel") = span.outlineLevel;
        if (span.collapsed)
            col.append_attribute("collapsed") = 1;
    }
}

// The sheet's deepest row and column outline levels, which readers take to size the
// outline's margin.
void WriteOutlineLevels(pugi::xml_node worksheet, const Sheet& sheet)
{
    // The levels are maxima: rows at levels 1 and 3 with columns at level 0 give
    // outlineLevelRow="3" and no outlineLevelCol.
    int rowLevel = 0, columnLevel = 0;
    for (const Row& row : sheet.rows())
        rowLevel = std::max(rowLevel, row.outlineLevel);
    for (const ColumnSpan& span : sheet.columns())
        columnLevel = std::max(columnLevel, span.outlineLevel);
    pugi::xml_node format = Child(worksheet, "sheetFormatPr");
    if (!format && rowLevel == 0 && columnLevel == 0)
        return;
    // A new <sheetFormatPr> goes before <cols>, or before <sheetData> when there is no <cols>, and
    // gets the sheet's default row height.
    if (!format) {
        const pugi::xml_node sheetData = Child(worksheet, "sheetData");
        format = worksheet.insert_child_before(Qualified(sheetData, "sheetFormatPr").c_str(),
                                               Child(worksheet, "cols") ? Child(worksheet, "cols") : sheetData);
        format.append_attribute("defaultRowHeight") = sheet.defaultRowHeight();
    }
    // Each attribute is removed before it is set, so a level that has dropped to 0 loses the value
    // the file had, for example outlineLevelRow="2".
    for (auto [name, level] : {std::pair{"outlineLevelRow", rowLevel}, {"outlineLevelCol", columnLevel}}) {
        format.remove_attribute(name);
        if (level > 0)
            format.append_attribute(name) = level;
    }
}

// The first view's frozen pane; selections tied to the panes it had go with them.
void WritePane(pugi::xml_node worksheet, int rows, int columns)
{
    pugi::xml_node views = Child(worksheet, "sheetViews");
    const pugi::xml_node sheetData = Child(worksheet, "sheetData");
    if (!views && rows == 0 && columns == 0)
        return;
    // A new <sheetViews> goes before the earliest of <sheetFormatPr>, <cols> and <sheetData> that
    // the part has.
    if (!views) {
        const pugi::xml_node before = Child(worksheet, "sheetFormatPr") ? Child(worksheet, "sheetFormatPr")
                                      : Child(worksheet, "cols")        ? Child(worksheet, "cols")
                                                                        : sheetData;
        views = worksheet.insert_child_before(Qualified(sheetData, "sheetViews").c_str(), before);
    }
    // Only the first <sheetView> is changed; when there is none, one is made for workbook view 0.
    pugi::xml_node view = Child(views, "sheetView");
    if (!view) {
        view = views.append_child(Qualified(views, "sheetView").c_str());
        view.append_attribute("workbookViewId") = 0;
    }
    // The next sibling is read before the child is removed, because the removed node can no longer
    // lead to it. Selections without a pane attribute stay.
    for (pugi::xml_node child = view.first_child(); child;) {
        const pugi::xml_node next = child.next_sibling();
        if (Is(child, "pane") || (Is(child, "selection") && child.attribute("pane")))
            view.remove_child(child);
        child = next;
    }
    // With nothing frozen, the old pane and its selections are gone and no new pane is added.
    if (rows == 0 && columns == 0)
        return;
    pugi::xml_node pane = view.prepend_child(Qualified(views, "pane").c_str());
    if (columns > 0)
        pane.append_attribute("xSplit") = columns;
    if (rows > 0)
        pane.append_attribute("ySplit") = rows;
    // The top-left cell is the first cell below and right of the frozen part: 2 frozen rows and 1
    // frozen column give CellReference(2, 1), which is B3.
    pane.append_attribute("topLeftCell") = CellReference(rows, columns).toUtf8().constData();
    // Rows and columns frozen give bottomRight, rows only give bottomLeft, and columns only give
    // topRight.
    pane.append_attribute("activePane") = rows > 0 && columns > 0 ? "bottomRight" : rows > 0 ? "bottomLeft" : "topRight";
    pane.append_attribute("state") = "frozen";
}

} // namespace

// Columns are written before the outline levels, so a new <sheetFormatPr> lands before the new
// <cols>. The pane is written last, so a new <sheetViews> lands before both. Outline levels are
// also redone after row layout edits, because row levels feed the maximum.
QByteArray XlsxWriter::patchSheetLayout(const QByteArray& xml, const Sheet& sheet)
{
    XmlPart part(xml, sheet.m_partName, XmlPart::KeepOptions);
    if (sheet.m_columnsEdited)
        WriteColumns(part.root(), sheet.columns());
    if (sheet.m_columnsEdited || !sheet.m_rowsWithEditedLayout.empty())
        WriteOutlineLevels(part.root(), sheet);
    if (sheet.m_frozenPanesEdited)
        WritePane(part.root(), sheet.frozenRows(), sheet.frozenColumns());
    return part.save();
}

} // namespace spreadsheet
