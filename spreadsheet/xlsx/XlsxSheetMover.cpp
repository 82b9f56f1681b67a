// Saving a sheet whose rows or columns were inserted or deleted: its part is moved as the
// model was, before the edited cells are patched in.
#include "spreadsheet/model/SpreadsheetError.h"
#include "spreadsheet/xlsx/XlsxFile.h"
#include "spreadsheet/xlsx/XmlPart.h"

#include <QStringList>

#include <cstring>
#include <optional>
#include <string_view>
#include <utility>

namespace spreadsheet {

namespace {

class PartMover {
public:
    PartMover(const Workbook& workbook, int sheetIndex, const std::vector<RowColumnChange>& changes)
        : m_workbook(workbook), m_sheetIndex(sheetIndex), m_sheetName(workbook.sheet(sheetIndex).name())
        , m_changes(changes)
    {
    }

    // Moves the rows and cells of <sheetData> and every reference elsewhere in the part.
    void move(pugi::xml_node worksheet)
    {
        for (pugi::xml_node node = worksheet.first_child(); node;) {
            const pugi::xml_node next = node.next_sibling();
            if (Is(node, "sheetData"))
                moveRows(node);
            else if (Is(node, "cols"))
                moveColumnSpans(node);
            else if (moveReferences(node))
                worksheet.remove_child(node);
            node = next;
        }
    }

private:
    bool moveIndex(bool rows, int& index) const
    {
        for (const RowColumnChange& change : m_changes) {
            if (change.rows == rows && !MoveIndex(index, change))
                return false;
        }
        return true;
    }

    std::optional<CellRange> moveRange(CellRange range) const
    {
        for (const RowColumnChange& change : m_changes) {
            if (!MoveRange(range, change))
                return std::nullopt;
        }
        return range;
    }

    QString moveFormula(QString formula) const
    {
        for (const RowColumnChange& change : m_changes)
            formula = MoveFormulaReferences(formula, m_sheetName, m_sheetName, change);
        return formula;
    }

    // "A1:B2 D4": the ranges that remain, moved; empty when none does.
    QString moveRangeList(const QString& list) const
    {
        QStringList moved;
        for (const QString& item : list.split(u' ', Qt::SkipEmptyParts)) {
            CellRange range;
            if (!ParseRangeReference(item, range)) {
                moved.append(item);
                continue;
            }
            if (const std::optional<CellRange> kept = moveRange(range))
                moved.append(RangeReference(*kept));
        }
        return moved.join(u' ');
    }

    // Rows and cells get their new numbers (the file may leave them out: they then
    // follow the previous one); deleted ones go. Formulas are written out from the model,
    // shared ones too, as a shared formula's first cell may have gone.
    void moveRows(pugi::xml_node sheetData)
    {
        int rowIndex = -1;
        for (pugi::xml_node row = sheetData.first_child(); row;) {
            const pugi::xml_node nextRow = row.next_sibling();
            if (!Is(row, "row")) {
                row = nextRow;
                continue;
            }
            rowIndex = row.attribute("r") ? row.attribute("r").as_int() - 1 : rowIndex + 1;
            int newRow = rowIndex;
            if (!moveIndex(true, newRow)) {
                sheetData.remove_child(row);
                row = nextRow;
                continue;
            }
            SetAttribute(row, "r", QByteArray::number(newRow + 1));
            row.remove_attribute("spans");
            int column = -1;
            for (pugi::xml_node cell = row.first_child(); cell;) {
                const pugi::xml_node nextCell = cell.next_sibling();
                if (Is(cell, "c")) {
                    int cellRow;
                    if (!cell.attribute("r") || !ParseCellReference(ToQString(cell.attribute("r").value()), cellRow, column))
                        ++column;
                    int newColumn = column;
                    if (moveIndex(false, newColumn))
                        moveCell(cell, newRow, newColumn);
                    else
                        row.remove_child(cell);
                }
                cell = nextCell;
            }
            row = nextRow;
        }
    }

    void moveCell(pugi::xml_node cell, int row, int column)
    {
        SetAttribute(cell, "r", CellReference(row, column).toUtf8());
        pugi::xml_node formula = Child(cell, "f");
        if (!formula)
            return;
        const std::string_view type = formula.attribute("t").value();
        if (type == "array" || type == "dataTable") {
            CellRange range;
            if (ParseRangeReference(ToQString(formula.attribute("ref").value()), range)) {
                const std::optional<CellRange> kept = moveRange(range);
                SetAttribute(formula, "ref", RangeReference(kept.value_or(CellRange{row, column, row, column})).toUtf8());
            }
        } else {
            for (const char* name : {"t", "si", "ref"})
                formula.remove_attribute(name);
        }
        if (type != "dataTable") {
            formula.text().set(EncodeFormulaText(m_workbook.formula(m_sheetIndex, row, column)).toUtf8().constData());
            return;
        }
        // A data table names its input cells in attributes; one deleted is marked so.
        for (const auto& [input, deleted] : {std::pair{"r1", "del1"}, {"r2", "del2"}}) {
            if (!formula.attribute(input))
                continue;
            const QString moved = moveRangeList(ToQString(formula.attribute(input).value()));
            if (moved.isEmpty())
                SetAttribute(formula, deleted, "1");
            else
                SetAttribute(formula, input, moved.toUtf8());
        }
    }

    // <col min max> spans, 1-based.
    void moveColumnSpans(pugi::xml_node cols)
    {
        for (pugi::xml_node col = cols.first_child(); col;) {
            const pugi::xml_node next = col.next_sibling();
            if (Is(col, "col")) {
                int first = col.attribute("min").as_int() - 1, last = col.attribute("max").as_int() - 1;
                bool kept = first >= 0 && last >= first;
                for (const RowColumnChange& change : m_changes) {
                    if (kept && !change.rows)
                        kept = MoveSpan(first, last, change);
                }
                if (kept) {
                    SetAttribute(col, "min", QByteArray::number(first + 1));
                    SetAttribute(col, "max", QByteArray::number(last + 1));
                } else {
                    cols.remove_child(col);
                }
            }
            col = next;
        }
        if (!cols.first_child())
            cols.parent().remove_child(cols);
    }

    // References outside the cells: ranges ("ref", "sqref", x14's <xm:sqref>), cells (a
    // pane's top-left cell, a selection's active cell) and formulas (conditional formats,
    // data validations). Returns whether every cell the element names was deleted, so
    // that it goes; views and the dimension fall back to the first cell instead.
    bool moveReferences(pugi::xml_node node)
    {
        bool deleted = false;
        const bool hadElements = node.find_child([](pugi::xml_node child) { return child.type() == pugi::node_element; });
        for (pugi::xml_node child = node.first_child(); child;) {
            const pugi::xml_node next = child.next_sibling();
            if (moveReferences(child)) {
                if (Is(child, "sqref")) {   // x14 keeps an element's ranges in this child
                    deleted = true;
                } else {
                    node.remove_child(child);
                    if (pugi::xml_attribute count = node.attribute("count"))
                        count.set_value(std::distance(node.children().begin(), node.children().end()));
                }
            }
            child = next;
        }
        if (node.type() != pugi::node_element)
            return false;
        // A list whose every entry went goes too.
        if (hadElements && node.attribute("count") && !node.find_child([](pugi::xml_node child) { return child.type() == pugi::node_element; }))
            deleted = true;
        const bool fallsBack = Is(node, "selection") || Is(node, "pane") || Is(node, "dimension");
        for (pugi::xml_attribute attribute : node.attributes()) {
            const char* name = LocalName(attribute.name());
            const bool range = std::strcmp(name, "sqref") == 0 || std::strcmp(name, "ref") == 0;
            if (!range && std::strcmp(name, "topLeftCell") != 0 && std::strcmp(name, "activeCell") != 0)
                continue;
            const QString moved = moveRangeList(ToQString(attribute.value()));
            deleted = deleted || (range && moved.isEmpty());
            attribute.set_value((moved.isEmpty() ? QStringLiteral("A1") : moved).toUtf8().constData());
        }
        if (node.text().empty())
            return deleted && !fallsBack;
        const QString text = ToQString(node.text().get());
        if (Is(node, "sqref")) {
            const QString moved = moveRangeList(text);
            node.text().set(moved.toUtf8().constData());
            return moved.isEmpty();
        }
        if (Is(node, "formula") || Is(node, "formula1") || Is(node, "formula2") || Is(node, "f"))
            node.text().set(EncodeFormulaText(moveFormula(text)).toUtf8().constData());
        return deleted && !fallsBack;
    }

    static void SetAttribute(pugi::xml_node node, const char* name, const QByteArray& value)
    {
        pugi::xml_attribute attribute = node.attribute(name);
        if (!attribute)
            attribute = node.append_attribute(name);
        attribute.set_value(value.constData());
    }

    const Workbook& m_workbook;
    const int m_sheetIndex;
    const QString m_sheetName;
    const std::vector<RowColumnChange>& m_changes;
};

} // namespace

QByteArray XlsxWriter::movedSheetPart(const Workbook& workbook, int sheetIndex, const ZipReader& zip)
{
    const Sheet& sheet = workbook.sheet(sheetIndex);
    // A sheet added since loading starts empty.
    const QByteArray original = zip.contains(sheet.m_partName) ? zip.read(sheet.m_partName) : BlankWorksheet();
    if (sheet.m_rowColumnChanges.empty())
        return original;
    XmlPart part(original, sheet.m_partName, XmlPart::KeepOptions);
    PartMover(workbook, sheetIndex, sheet.m_rowColumnChanges).move(part.root());
    return part.save();
}

} // namespace spreadsheet
