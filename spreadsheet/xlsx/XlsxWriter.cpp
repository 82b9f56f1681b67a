#include "spreadsheet/xlsx/XlsxFile.h"

#include "spreadsheet/model/SpreadsheetError.h"
#include "spreadsheet/xlsx/XlsxPackage.h"
#include "spreadsheet/xlsx/XmlPart.h"
#include "spreadsheet/xlsx/XmlScanner.h"

#include <QLocale>
#include <QObject>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <set>

namespace spreadsheet {

// Writes a worksheet's edited cells into its XML. The part is copied through byte for
// byte, except for the dimension and the rows that hold edited cells (or cells whose
// shared formula must be written out): each of those rows is parsed on its own, patched
// and written back. Each edited cell's <c> element keeps its other attributes and
// children; only its type, formula and value are replaced.
class XlsxWriter::SheetPatcher {
public:
    SheetPatcher(const Workbook& workbook, int sheetIndex, const ZipReader& zip)
        : m_workbook(workbook), m_sheetIndex(sheetIndex), m_sheet(workbook.sheet(sheetIndex))
        , m_xml(movedSheetPart(workbook, sheetIndex, zip))
    {
        for (const auto& [row, column] : m_sheet.m_editedCells)
            m_editedRows[row].push_back(column);
        // Rows whose height or hidden state changed get their properties written.
        for (const int row : m_sheet.m_rowsWithEditedLayout)
            m_editedRows[row];
        // Stale results are written without their values (see writeCell).
        for (const auto& [sheet, column, row] : *workbook.m_content.staleResults) {
            std::vector<int>& columns = m_editedRows[row];
            if (sheet == sheetIndex && std::find(columns.begin(), columns.end(), column) == columns.end())
                columns.push_back(column);
        }
    }

    // The patched part; `formulaRemoved` is set when a cell that had a formula in the
    // file no longer has that formula.
    QByteArray patch(bool& formulaRemoved)
    {
        std::vector<int> editedRows, rowsInFile;
        for (const auto& [row, columns] : m_editedRows)
            editedRows.push_back(row);
        // Rows come in order in the file: an edited row the file lacks is added before the
        // first row after it. A file may list its rows out of order, and then one of them
        // may come after the place where it was added: the file is patched again, adding
        // only the rows it lacks.
        QByteArray patched = patchRows(editedRows, rowsInFile, formulaRemoved);
        if (std::adjacent_find(rowsInFile.begin(), rowsInFile.end(), std::greater_equal<int>()) != rowsInFile.end()) {
            std::sort(rowsInFile.begin(), rowsInFile.end());
            std::vector<int> newRows;
            std::set_difference(editedRows.begin(), editedRows.end(), rowsInFile.begin(), rowsInFile.end(),
                                std::back_inserter(newRows));
            patched = patchRows(newRows, rowsInFile, formulaRemoved);
        }
        return patched;
    }

private:
    // One pass through the part: `newRows` are added where the file lacks them (those
    // that it has, it comes across on the way); `rowsInFile` gets the rows it has.
    QByteArray patchRows(const std::vector<int>& newRows, std::vector<int>& rowsInFile, bool& formulaRemoved)
    {
        m_formulaRemoved = &formulaRemoved;
        m_newRows = newRows;
        m_nextNewRow = 0;
        m_expandedGroups.clear();
        m_copied = 0;
        m_out.clear();
        m_out.reserve(m_xml.size() + 4096);
        rowsInFile.clear();
        XmlScanner scanner(m_xml);
        bool inSheetData = false, sheetDataFound = false;
        bool mergesWritten = !m_sheet.m_mergesEdited;
        int rowIndex = -1;   // of the last <row>, counted as the file counts them
        while (scanner.next() != XmlScanner::Token::End) {
            const std::string_view name = scanner.localName();
            if (!mergesWritten && sheetDataFound && !inSheetData && isMergeCellsPlace(scanner)) {
                copyTo(scanner.begin());
                writeMerges();
                mergesWritten = true;
                if (name == "mergeCells") {   // the file's own, replaced
                    if (scanner.token() == XmlScanner::Token::StartTag)
                        scanner.skipElement();
                    m_copied = scanner.end();
                    continue;
                }
            }
            if (scanner.depth() == 1 && name == "dimension" && scanner.token() != XmlScanner::Token::EndTag) {
                if (const auto reference = scanner.attribute("ref")) {
                    const CellRange used = m_sheet.usedRange();
                    copyTo(reference->data() - m_xml.constData());
                    m_out += (used.isEmpty() ? QStringLiteral("A1") : RangeReference(used)).toUtf8();
                    m_copied += qsizetype(reference->size());
                }
            } else if (scanner.depth() == 1 && name == "sheetData") {
                // New elements take the prefix the file gives to the spreadsheet namespace.
                m_prefix = std::string(scanner.name().substr(0, scanner.name().size() - name.size()));
                sheetDataFound = true;
                if (scanner.token() == XmlScanner::Token::StartTag) {
                    inSheetData = true;
                    continue;
                }
                copyTo(scanner.begin());
                if (scanner.token() == XmlScanner::Token::EmptyTag)   // <sheetData/>
                    m_out += '<' + QByteArray::fromStdString(qualified("sheetData")) + '>';
                inSheetData = false;
                addNewRows(MaxRows);
                m_out += "</" + QByteArray::fromStdString(qualified("sheetData")) + '>';
                m_copied = scanner.end();
            } else if (inSheetData && scanner.depth() == 2 && name == "row" && scanner.token() != XmlScanner::Token::EndTag) {
                const auto r = scanner.attribute("r");
                rowIndex = r ? std::atoi(std::string(*r).c_str()) - 1 : rowIndex + 1;
                rowsInFile.push_back(rowIndex);
                copyTo(scanner.begin());
                // (Never before a row that leaves out its number: it follows the previous.)
                addNewRows(rowIndex);
                if (m_nextNewRow < m_newRows.size() && m_newRows[m_nextNewRow] == rowIndex)
                    ++m_nextNewRow;   // not new after all
                const qsizetype begin = scanner.begin();
                if (scanner.token() == XmlScanner::Token::StartTag)
                    scanner.skipElement();
                if (m_editedRows.count(rowIndex) || inExpandedGroup(rowIndex)) {
                    m_out += patchedRow(m_xml.mid(begin, scanner.end() - begin), rowIndex);
                    m_copied = scanner.end();
                }
            }
        }
        if (!sheetDataFound)
            throw SpreadsheetError(QObject::tr("The part \"%1\" has no cells.").arg(m_sheet.m_partName));
        copyTo(m_xml.size());
        return std::move(m_out);
    }

    std::string qualified(const char* localName) const { return m_prefix + localName; }

    // Copies the part's bytes up to `position` (from where copying stopped).
    void copyTo(qsizetype position)
    {
        m_out += QByteArrayView(m_xml).sliced(m_copied, position - m_copied);
        m_copied = position;
    }

    // Writes the new rows numbered below `limit`, in order.
    void addNewRows(int limit)
    {
        for (; m_nextNewRow < m_newRows.size() && m_newRows[m_nextNewRow] < limit; ++m_nextNewRow) {
            const int row = m_newRows[m_nextNewRow];
            // A new row whose cells were all cleared again, and that has the default
            // properties, is left out.
            const std::vector<int>& columns = m_editedRows.at(row);
            const Row* properties = m_sheet.row(row);
            if (std::none_of(columns.begin(), columns.end(), [&](int column) { return m_sheet.cell(row, column); })
                && !(properties && (properties->height >= 0 || properties->hidden || properties->customHeight
                                    || properties->outlineLevel > 0 || properties->collapsed)))
                continue;
            const QByteArray element = '<' + QByteArray::fromStdString(qualified("row")) + " r=\"" + QByteArray::number(row + 1) + "\"/>";
            m_out += patchedRow(element, row);
        }
    }

    // Where the merged cells go: in place of the file's, or else before the first element
    // that follows them in the schema's order, or at the end of the worksheet.
    static bool isMergeCellsPlace(const XmlScanner& scanner)
    {
        static const std::set<std::string_view> later{
            "mergeCells", "phoneticPr", "conditionalFormatting", "dataValidations", "hyperlinks", "printOptions",
            "pageMargins", "pageSetup", "headerFooter", "rowBreaks", "colBreaks", "customProperties", "cellWatches",
            "ignoredErrors", "smartTags", "drawing", "legacyDrawing", "legacyDrawingHF", "drawingHF", "picture",
            "oleObjects", "controls", "webPublishItems", "tableParts", "extLst"};
        if (scanner.depth() == 0 && scanner.token() == XmlScanner::Token::EndTag)
            return true;
        return scanner.depth() == 1 && scanner.token() != XmlScanner::Token::EndTag && later.count(scanner.localName());
    }

    void writeMerges()
    {
        const std::vector<CellRange>& merges = m_sheet.mergedRanges();
        if (merges.empty())
            return;
        m_out += '<' + QByteArray::fromStdString(qualified("mergeCells")) + " count=\"" + QByteArray::number(qsizetype(merges.size())) + "\">";
        for (const CellRange& merge : merges)
            m_out += '<' + QByteArray::fromStdString(qualified("mergeCell")) + " ref=\"" + RangeReference(merge).toUtf8() + "\"/>";
        m_out += "</" + QByteArray::fromStdString(qualified("mergeCells")) + '>';
    }

    bool inExpandedGroup(int row) const
    {
        return std::any_of(m_expandedGroups.begin(), m_expandedGroups.end(),
                           [&](const auto& group) { return row >= group.second.firstRow && row <= group.second.lastRow; });
    }

    // A <row> element with its edited cells written and the cells of the expanded shared
    // formulas given their own.
    QByteArray patchedRow(const QByteArray& element, int rowIndex)
    {
        const XmlPart xml(element, m_sheet.m_partName, XmlPart::KeepOptions);
        const pugi::xml_node row = xml.root();
        numberPositions(row, rowIndex);
        if (std::binary_search(m_sheet.m_rowsWithEditedLayout.begin(), m_sheet.m_rowsWithEditedLayout.end(), rowIndex))
            writeRowProperties(row, rowIndex);
        for (const int column : m_editedRows[rowIndex])
            writeCell(cellNode(row, rowIndex, column), rowIndex, column);
        if (!m_expandedGroups.empty())
            expandSharedFormulas(row, rowIndex);
        return xml.save();
    }

    void writeRowProperties(pugi::xml_node row, int rowIndex)
    {
        for (const char* name : {"ht", "customHeight", "hidden", "outlineLevel", "collapsed"})
            row.remove_attribute(name);
        const Row* properties = m_sheet.row(rowIndex);
        if (!properties)
            return;
        if (properties->height >= 0)
            row.append_attribute("ht") = properties->height;
        if (properties->customHeight)
            row.append_attribute("customHeight") = 1;
        if (properties->hidden)
            row.append_attribute("hidden") = 1;
        if (properties->outlineLevel > 0)
            row.append_attribute("outlineLevel") = properties->outlineLevel;
        if (properties->collapsed)
            row.append_attribute("collapsed") = 1;
    }

    // Cells may leave out their references, which then follow the previous cell: give
    // the row and every cell in it its reference, so that cells can be inserted anywhere.
    void numberPositions(pugi::xml_node row, int rowIndex)
    {
        if (!row.attribute("r"))
            row.prepend_attribute("r").set_value(rowIndex + 1);
        int column = -1;
        for (pugi::xml_node c : row.children()) {
            if (!Is(c, "c"))
                continue;
            int cellRow;
            if (pugi::xml_attribute r = c.attribute("r"))
                ParseCellReference(ToQString(r.value()), cellRow, column);
            else
                c.prepend_attribute("r").set_value(CellReference(rowIndex, ++column).toUtf8().constData());
        }
    }

    // The <c> element of a cell in its row, inserted in order when there is none.
    pugi::xml_node cellNode(pugi::xml_node row, int rowIndex, int column)
    {
        pugi::xml_node after;
        for (pugi::xml_node node : row.children()) {
            if (!Is(node, "c"))
                continue;
            int r, c;
            if (!ParseCellReference(ToQString(node.attribute("r").value()), r, c))
                continue;
            if (c == column)
                return node;
            if (c > column)
                break;
            after = node;
        }
        // The row's column span hint no longer holds.
        row.remove_attribute("spans");
        pugi::xml_node cell = after ? row.insert_child_after(qualified("c").c_str(), after)
                                    : row.prepend_child(qualified("c").c_str());
        cell.append_attribute("r").set_value(CellReference(rowIndex, column).toUtf8().constData());
        return cell;
    }

    void removeChildren(pugi::xml_node c, std::initializer_list<const char*> names)
    {
        for (pugi::xml_node child = c.first_child(); child;) {
            const pugi::xml_node next = child.next_sibling();
            for (const char* name : names) {
                if (Is(child, name))
                    c.remove_child(child);
            }
            child = next;
        }
    }

    static void setAttribute(pugi::xml_node node, const char* name, const char* value)
    {
        pugi::xml_attribute attribute = node.attribute(name);
        if (!attribute)
            attribute = node.append_attribute(name);
        attribute.set_value(value);
    }

    // Children go first, in the order <f>, <v>, <is>, before any the file has (<extLst>).
    pugi::xml_node insertChild(pugi::xml_node c, pugi::xml_node& previous, const char* localName)
    {
        previous = previous ? c.insert_child_after(qualified(localName).c_str(), previous)
                            : c.prepend_child(qualified(localName).c_str());
        return previous;
    }

    // Whether the cell's <f> still holds its formula. It then stays as it is, with what the
    // model does not know of it ("aca", "ca", a data table's inputs) and the cell's metadata
    // ("cm", which makes an array a dynamic one). A cell of a shared formula holds it while
    // it has the file's formula of that group; a data table while it has not moved; any
    // other formula while the element has its text and kind (an array over the same cells),
    // as it still has after rows and columns moved.
    bool keepsFormula(pugi::xml_node f, const Cell& cell, int row, int column) const
    {
        if (cell.formula == 0)
            return false;
        const Workbook::Formula& formula = m_workbook.m_content.formulas[cell.formula - 1];
        const std::string_view type = f.attribute("t").value();
        if (formula.dataTable)
            return type == "dataTable" && formula.row == row && formula.column == column;
        if (type == "shared")
            return cell.formula <= m_workbook.m_content.fileFormulaCount && formula.fileGroup == f.attribute("si").as_int(-1);
        CellRange range;
        if (type == "array" ? !ParseRangeReference(ToQString(f.attribute("ref").value()), range) || range != formula.range
                                  || range.firstRow != row || range.firstColumn != column
                            : !type.empty() || !formula.range.isEmpty())
            return false;
        return ToQString(f.text().get()) == m_workbook.formula(m_sheetIndex, row, column);
    }

    // The cell's formula: an array formula's in its first cell, with its cells; the other
    // cells of the array hold none in the file.
    void writeFormula(pugi::xml_node c, pugi::xml_node& previous, int row, int column)
    {
        const CellRange range = m_workbook.formulaRange(m_sheetIndex, row, column);
        if (!range.isEmpty() && (range.firstRow != row || range.firstColumn != column))
            return;
        if (m_workbook.isDataTable(m_sheetIndex, row, column))
            throw SpreadsheetError(QObject::tr("The data table in %1 of the sheet \"%2\" cannot be saved: its "
                                               "definition is missing from the file.")
                                       .arg(RangeReference(range), m_sheet.name()));
        pugi::xml_node f = insertChild(c, previous, "f");
        if (!range.isEmpty()) {
            f.append_attribute("t") = "array";
            f.append_attribute("ref") = RangeReference(range).toUtf8().constData();
        }
        f.text().set(EncodeFormulaText(m_workbook.formula(m_sheetIndex, row, column)).toUtf8().constData());
    }

    void writeCell(pugi::xml_node c, int row, int column)
    {
        const Cell* cell = m_sheet.cell(row, column);
        const pugi::xml_node fileFormula = Child(c, "f");
        const bool kept = fileFormula && cell && keepsFormula(fileFormula, *cell, row, column);
        if (fileFormula && !kept) {
            *m_formulaRemoved = true;
            // Cells that shared this cell's formula get their own.
            CellRange group;
            if (std::strcmp(fileFormula.attribute("t").value(), "shared") == 0
                && ParseRangeReference(ToQString(fileFormula.attribute("ref").value()), group))
                m_expandedGroups.emplace(fileFormula.attribute("si").as_int(-1), group);
        }
        if (!cell) {   // emptied, its format too
            c.parent().remove_child(c);
            return;
        }
        // The value's metadata ("vm") describes the old value, the cell's ("cm") the formula.
        for (const char* name : {"t", "vm"})
            c.remove_attribute(name);
        if (!kept) {
            c.remove_attribute("cm");
            removeChildren(c, {"f"});
        }
        removeChildren(c, {"v", "is"});
        if (cell->format != 0)
            setAttribute(c, "s", QByteArray::number(cell->format).constData());
        else
            c.remove_attribute("s");

        pugi::xml_node previous = kept ? fileFormula : pugi::xml_node();
        if (!kept && cell->formula != 0)
            writeFormula(c, previous, row, column);
        const auto value = [&](const QByteArray& text) { insertChild(c, previous, "v").text().set(text.constData()); };
        // A stale result goes without its value: the formula is then calculated by
        // readers that calculate anything on load (LibreOffice, which does not honour the
        // request to recalculate the whole workbook, and our own), and none shows it.
        if (m_workbook.hasStaleResult(m_sheetIndex, row, column))
            return;
        switch (cell->type) {
        case CellType::Empty:
            break;
        case CellType::Number:
            value(QByteArray::number(cell->number, 'g', QLocale::FloatingPointShortest));
            break;
        case CellType::Boolean:
            setAttribute(c, "t", "b");
            value(cell->number != 0 ? "1" : "0");
            break;
        case CellType::Error:
            setAttribute(c, "t", "e");
            value(ErrorCode(cell->error).toUtf8());
            break;
        case CellType::Text: {
            const QByteArray text = EncodeEscapedText(m_workbook.m_content.strings[cell->text].text).toUtf8();
            if (cell->formula != 0) {
                setAttribute(c, "t", "str");
                value(text);
            } else if (cell->text < m_workbook.m_content.fileStringCount) {
                setAttribute(c, "t", "s");
                value(QByteArray::number(cell->text));
            } else {
                // New text goes inline, leaving the shared strings part as it was.
                setAttribute(c, "t", "inlineStr");
                pugi::xml_node t = insertChild(c, previous, "is").append_child(qualified("t").c_str());
                t.append_attribute("xml:space").set_value("preserve");
                t.text().set(text.constData());
            }
            break;
        }
        }
    }

    // Gives the row's cells of the expanded shared formulas their own formulas.
    void expandSharedFormulas(pugi::xml_node row, int rowIndex)
    {
        for (pugi::xml_node c : row.children()) {
            pugi::xml_node formula = Child(c, "f");
            int r, column;
            if (!formula || std::strcmp(formula.attribute("t").value(), "shared") != 0
                || !m_expandedGroups.count(formula.attribute("si").as_int(-1))
                || !ParseCellReference(ToQString(c.attribute("r").value()), r, column))
                continue;
            for (const char* name : {"t", "si", "ref"})
                formula.remove_attribute(name);
            formula.text().set(EncodeFormulaText(m_workbook.formula(m_sheetIndex, rowIndex, column)).toUtf8().constData());
        }
    }

    const Workbook& m_workbook;
    const int m_sheetIndex;
    const Sheet& m_sheet;
    const QByteArray m_xml;
    std::map<int, std::vector<int>> m_editedRows;   // 0-based row to its edited columns
    std::vector<int> m_newRows;                     // edited rows the file may lack, in order
    std::size_t m_nextNewRow = 0;                   // the first not yet added or found
    std::map<int, CellRange> m_expandedGroups;      // shared formulas written out: "si" to "ref"
    std::string m_prefix;
    QByteArray m_out;
    qsizetype m_copied = 0;                         // bytes of m_xml copied to m_out
    bool* m_formulaRemoved = nullptr;
};

// The calculation chain lists the formula cells in their order of calculation; one that
// names a cell without a formula makes the file invalid, so it is dropped (it is only an
// optimisation) together with its relationship and content type.
static void DropCalculationChain(const ZipReader& zip, std::map<QString, QByteArray>& parts,
                                 std::vector<QString>& removed)
{
    QString workbookPart;
    for (const Relationship& relationship : ReadRelationships(zip, QString())) {
        if (relationship.type == u"officeDocument")
            workbookPart = relationship.target;
    }
    const QString relationshipsPart = RelationshipsPartName(workbookPart);
    if (!zip.contains(relationshipsPart))
        return;
    XmlPart relationships(zip, relationshipsPart, XmlPart::KeepOptions);
    QString chainPart;
    for (pugi::xml_node node = relationships.root().first_child(); node;) {
        const pugi::xml_node next = node.next_sibling();
        const QString type = ToQString(node.attribute("Type").value());
        if (Is(node, "Relationship") && type.endsWith(u"/calcChain")) {
            chainPart = ResolveTarget(workbookPart, ToQString(node.attribute("Target").value()));
            relationships.root().remove_child(node);
        }
        node = next;
    }
    if (chainPart.isEmpty())
        return;
    parts[relationshipsPart] = relationships.save();
    removed.push_back(chainPart);
    XmlPart types(zip, QStringLiteral("[Content_Types].xml"), XmlPart::KeepOptions);
    for (pugi::xml_node node = types.root().first_child(); node;) {
        const pugi::xml_node next = node.next_sibling();
        if (Is(node, "Override") && ToQString(node.attribute("PartName").value()).compare(u'/' + chainPart, Qt::CaseInsensitive) == 0)
            types.root().remove_child(node);
        node = next;
    }
    parts[QStringLiteral("[Content_Types].xml")] = types.save();
}

// The child `localName` of `parent`; when missing it is made, with the parent's namespace
// prefix, before the first of the children named in `later` (the schema's order).
static pugi::xml_node EnsureChild(pugi::xml_node parent, const char* localName,
                                  std::initializer_list<const char*> later)
{
    if (pugi::xml_node child = Child(parent, localName))
        return child;
    const pugi::xml_node next = parent.find_child([&](const pugi::xml_node& node) {
        return std::any_of(later.begin(), later.end(), [&](const char* name) { return Is(node, name); });
    });
    const char* name = parent.name();
    const std::string qualified = std::string(name, std::size_t(LocalName(name) - name)) + localName;
    return next ? parent.insert_child_before(qualified.c_str(), next) : parent.append_child(qualified.c_str());
}

// Asks readers to recalculate the workbook when they open it (calcPr fullCalcOnLoad), as
// it holds stale results. The workbook part keeps everything else.
static void RequestFullCalculationOnLoad(const ZipReader& zip, const QString& workbookPart,
                                         std::map<QString, QByteArray>& parts)
{
    XmlPart xml(zip, workbookPart, XmlPart::KeepOptions);
    pugi::xml_node root = xml.root();
    pugi::xml_node calculation = EnsureChild(root, "calcPr", {"oleSize", "customWorkbookViews", "pivotCaches",
                                                               "smartTagPr", "smartTagTypes", "webPublishing",
                                                               "fileRecoveryPr", "webPublishObjects", "extLst"});
    pugi::xml_attribute full = Attribute(calculation, "fullCalcOnLoad");
    if (full && (std::strcmp(full.value(), "1") == 0 || std::strcmp(full.value(), "true") == 0))
        return;
    if (!full)
        full = calculation.append_attribute("fullCalcOnLoad");
    full.set_value("1");
    parts[workbookPart] = xml.save();
}

// ---- Page setup and defined names ----

namespace {

// The worksheet's children from the print options on, in the schema's order.
constexpr std::array<std::string_view, 20> kWorksheetTail{
    "printOptions", "pageMargins", "pageSetup", "headerFooter", "rowBreaks", "colBreaks", "customProperties",
    "cellWatches", "ignoredErrors", "smartTags", "drawing", "legacyDrawing", "legacyDrawingHF", "drawingHF",
    "picture", "oleObjects", "controls", "webPublishItems", "tableParts", "extLst"};

// Whether the worksheet's child `child` comes after `element` in the schema's order.
bool FollowsInWorksheet(std::string_view child, std::string_view element)
{
    if (element == "sheetPr")   // the first of all
        return true;
    const auto position = [](std::string_view name) {
        const auto it = std::find(kWorksheetTail.begin(), kWorksheetTail.end(), name);
        return it == kWorksheetTail.end() ? -1 : int(it - kWorksheetTail.begin());
    };
    return position(child) > position(element);
}

QByteArray Number(double value)
{
    return QByteArray::number(value, 'g', QLocale::FloatingPointShortest);
}

// Sets an attribute, or leaves it out when the element lacks it and `value` is the default.
void SetAttribute(pugi::xml_node node, const char* name, const QByteArray& value, bool isDefault)
{
    pugi::xml_attribute attribute = node.attribute(name);
    if (!attribute && isDefault)
        return;
    if (!attribute)
        attribute = node.append_attribute(name);
    attribute.set_value(value.constData());
}

void SetFlag(pugi::xml_node node, const char* name, bool on)
{
    SetAttribute(node, name, on ? "1" : "0", !on);
}

// Each writes its element of the page setup into `node` and tells whether the setup
// needs it (a missing element reads as the defaults).
bool WriteSheetProperties(pugi::xml_node node, const PageSetup& setup)
{
    // <pageSetUpPr> is the last of its children.
    if (pugi::xml_node properties = Child(node, "pageSetUpPr"); properties || setup.fitToPage)
        SetFlag(properties ? properties : EnsureChild(node, "pageSetUpPr", {}), "fitToPage", setup.fitToPage);
    return setup.fitToPage;
}

bool WritePrintOptions(pugi::xml_node node, const PageSetup& setup)
{
    SetFlag(node, "horizontalCentered", setup.centerHorizontally);
    SetFlag(node, "verticalCentered", setup.centerVertically);
    SetFlag(node, "headings", setup.printHeadings);
    SetFlag(node, "gridLines", setup.printGridLines);
    return setup.centerHorizontally || setup.centerVertically || setup.printHeadings || setup.printGridLines;
}

bool WriteMargins(pugi::xml_node node, const PageSetup& setup)
{
    const PageMargins& margins = setup.margins;
    for (auto [name, inches] : {std::pair{"left", margins.left}, {"right", margins.right}, {"top", margins.top},
                                {"bottom", margins.bottom}, {"header", margins.header}, {"footer", margins.footer}})
        SetAttribute(node, name, Number(inches), false);   // all six are required
    return margins != PageMargins{};
}

bool WritePage(pugi::xml_node node, const PageSetup& setup)
{
    SetAttribute(node, "paperSize", QByteArray::number(setup.paperSize), setup.paperSize == 1);
    SetAttribute(node, "scale", QByteArray::number(setup.scale), setup.scale == 100);
    SetAttribute(node, "fitToWidth", QByteArray::number(setup.fitToWidth), setup.fitToWidth == 1);
    SetAttribute(node, "fitToHeight", QByteArray::number(setup.fitToHeight), setup.fitToHeight == 1);
    SetAttribute(node, "orientation", setup.landscape ? "landscape" : "portrait", !setup.landscape);
    return setup.paperSize != 1 || setup.scale != 100 || setup.fitToWidth != 1 || setup.fitToHeight != 1 || setup.landscape;
}

// The breaks replace the element's: `max` is the last column a row break spans, or the
// last row of a column break.
bool WriteBreaks(pugi::xml_node node, const std::vector<int>& breaks, int max)
{
    while (node.first_child())
        node.remove_child(node.first_child());
    const std::string prefix(node.name(), std::size_t(LocalName(node.name()) - node.name()));
    for (const int at : breaks) {
        pugi::xml_node brk = node.append_child((prefix + "brk").c_str());
        brk.append_attribute("id") = at;
        brk.append_attribute("max") = max;
        brk.append_attribute("man") = 1;
    }
    SetAttribute(node, "count", QByteArray::number(qsizetype(breaks.size())), false);
    SetAttribute(node, "manualBreakCount", QByteArray::number(qsizetype(breaks.size())), false);
    return !breaks.empty();
}

// A worksheet part with the page setup's elements patched in place, added in the schema's
// order where the part lacks them, or taken out (breaks, when there are none left); every
// other byte stays as it was.
QByteArray PatchPageSetup(const QByteArray& xml, const PageSetup& setup, const QString& partName)
{
    struct Element {
        std::string name;
        qsizetype begin, end;
    };
    std::vector<Element> children;
    std::string prefix;
    qsizetype rootEnd = xml.size();
    XmlScanner scanner(xml);
    while (scanner.next() != XmlScanner::Token::End) {
        if (scanner.depth() == 0 && scanner.token() == XmlScanner::Token::StartTag) {
            prefix = std::string(scanner.name().substr(0, scanner.name().size() - scanner.localName().size()));
        } else if (scanner.depth() == 0 && scanner.token() == XmlScanner::Token::EndTag) {
            rootEnd = scanner.begin();
        } else if (scanner.depth() == 1 && scanner.token() != XmlScanner::Token::EndTag) {
            Element child{std::string(scanner.localName()), scanner.begin(), 0};
            if (scanner.token() == XmlScanner::Token::StartTag)
                scanner.skipElement();
            child.end = scanner.end();
            children.push_back(std::move(child));
        }
    }
    using Write = std::function<bool(pugi::xml_node)>;
    const std::pair<const char*, Write> elements[] = {
        {"sheetPr", [&](pugi::xml_node node) { return WriteSheetProperties(node, setup); }},
        {"printOptions", [&](pugi::xml_node node) { return WritePrintOptions(node, setup); }},
        {"pageMargins", [&](pugi::xml_node node) { return WriteMargins(node, setup); }},
        {"pageSetup", [&](pugi::xml_node node) { return WritePage(node, setup); }},
        {"rowBreaks", [&](pugi::xml_node node) { return WriteBreaks(node, setup.rowBreaks, MaxColumns - 1); }},
        {"colBreaks", [&](pugi::xml_node node) { return WriteBreaks(node, setup.columnBreaks, MaxRows - 1); }},
    };
    struct Splice {
        qsizetype begin, end;
        QByteArray bytes;
    };
    std::vector<Splice> splices;
    for (const auto& [tag, write] : elements) {
        const char* const name = tag;   // a structured binding, which clang 14 cannot capture
        const auto found = std::find_if(children.begin(), children.end(), [&](const Element& e) { return e.name == name; });
        const QByteArray original = found != children.end() ? xml.mid(found->begin, found->end - found->begin)
                                                            : QByteArray::fromStdString('<' + prefix + name + "/>");
        const XmlPart element(original, partName, XmlPart::KeepOptions);
        const bool needed = write(element.root());
        const bool breaks = std::string_view(name).ends_with("Breaks");
        if (found != children.end()) {
            splices.push_back({found->begin, found->end, needed || !breaks ? element.save() : QByteArray()});
        } else if (needed) {
            const auto next = std::find_if(children.begin(), children.end(),
                                           [&](const Element& e) { return FollowsInWorksheet(e.name, name); });
            const qsizetype at = next != children.end() ? next->begin : rootEnd;
            splices.push_back({at, at, element.save()});
        }
    }
    // Added elements at the same place stay in the order above.
    std::stable_sort(splices.begin(), splices.end(), [](const Splice& a, const Splice& b) { return a.begin < b.begin; });
    QByteArray out;
    out.reserve(xml.size() + 1024);
    qsizetype copied = 0;
    for (const Splice& splice : splices) {
        out += QByteArrayView(xml).sliced(copied, splice.begin - copied);
        out += splice.bytes;
        copied = splice.end;
    }
    out += QByteArrayView(xml).sliced(copied);
    return out;
}

// Writes every defined name from the model into the workbook part (taken from `parts` when
// it is already rewritten), in the model's order; a name the file had keeps its other
// attributes (comment, function group, ...).
void WriteDefinedNames(const std::vector<DefinedName>& names, const ZipReader& zip, const QString& workbookPart,
                       std::map<QString, QByteArray>& parts)
{
    std::optional<XmlPart> xml;
    if (const auto rewritten = parts.find(workbookPart); rewritten != parts.end())
        xml.emplace(rewritten->second, workbookPart, XmlPart::KeepOptions);
    else
        xml.emplace(zip, workbookPart, XmlPart::KeepOptions);
    pugi::xml_node root = xml->root();
    pugi::xml_node list = Child(root, "definedNames");
    pugi::xml_document fileNames;
    if (list) {
        for (pugi::xml_node node : list.children()) {
            if (Is(node, "definedName"))
                fileNames.append_copy(node);
        }
        while (list.first_child())
            list.remove_child(list.first_child());
    }
    if (names.empty()) {
        root.remove_child(list);
    } else if (!list) {
        list = EnsureChild(root, "definedNames", {"calcPr", "oleSize", "customWorkbookViews", "pivotCaches", "smartTagPr",
                                                  "smartTagTypes", "webPublishing", "fileRecoveryPr",
                                                  "webPublishObjects", "extLst"});
    }
    const std::string prefix(list.name(), std::size_t(LocalName(list.name()) - list.name()));
    for (const DefinedName& name : names) {
        const pugi::xml_node fileName = fileNames.find_child([&](const pugi::xml_node& node) {
            return ToQString(node.attribute("name").value()).compare(name.name, Qt::CaseInsensitive) == 0
                && node.attribute("localSheetId").as_int(-1) == name.sheet;
        });
        pugi::xml_node node = fileName ? list.append_copy(fileName) : list.append_child((prefix + "definedName").c_str());
        fileNames.remove_child(fileName);
        SetAttribute(node, "name", name.name.toUtf8(), false);
        if (name.sheet >= 0)
            SetAttribute(node, "localSheetId", QByteArray::number(name.sheet), false);
        else
            node.remove_attribute("localSheetId");
        SetFlag(node, "hidden", name.hidden);
        while (node.first_child())
            node.remove_child(node.first_child());
        node.text().set(EncodeFormulaText(name.formula).toUtf8().constData());
    }
    parts[workbookPart] = xml->save();
}

// Writing new style entries: each element gets its container's namespace prefix.
class StyleWriter {
public:
    explicit StyleWriter(pugi::xml_node container)
        : m_prefix(container.name(), std::size_t(LocalName(container.name()) - container.name()))
    {
    }

    pugi::xml_node append(pugi::xml_node parent, const char* localName) const
    {
        return parent.append_child((m_prefix + localName).c_str());
    }

    void color(pugi::xml_node parent, const char* localName, const QColor& color) const
    {
        if (color.isValid())
            append(parent, localName).append_attribute("rgb") = color.name(QColor::HexArgb).mid(1).toUpper().toLatin1().constData();
    }

    void font(pugi::xml_node fonts, const Font& font) const
    {
        pugi::xml_node node = append(fonts, "font");
        for (auto [on, name] : {std::pair{font.bold, "b"}, {font.italic, "i"}, {font.strikeOut, "strike"}}) {
            if (on)
                append(node, name);
        }
        if (font.underline)
            append(node, "u");
        if (font.script != Font::Script::Normal)
            append(node, "vertAlign").append_attribute("val") = font.script == Font::Script::Superscript ? "superscript" : "subscript";
        append(node, "sz").append_attribute("val") = font.size;
        color(node, "color", font.color);
        append(node, "name").append_attribute("val") = font.name.toUtf8().constData();
    }

    void fill(pugi::xml_node fills, const Fill& fill) const
    {
        pugi::xml_node pattern = append(append(fills, "fill"), "patternFill");
        pattern.append_attribute("patternType") = fill.pattern.toUtf8().constData();
        color(pattern, "fgColor", fill.foreground);
        color(pattern, "bgColor", fill.background);
    }

    void border(pugi::xml_node borders, const Border& border) const
    {
        pugi::xml_node node = append(borders, "border");
        if (border.diagonalUp)
            node.append_attribute("diagonalUp") = "1";
        if (border.diagonalDown)
            node.append_attribute("diagonalDown") = "1";
        for (auto [line, name] : {std::pair{&border.left, "left"}, {&border.right, "right"}, {&border.top, "top"},
                                  {&border.bottom, "bottom"}, {&border.diagonal, "diagonal"}}) {
            pugi::xml_node side = append(node, name);
            if (!line->style.isEmpty())
                side.append_attribute("style") = line->style.toUtf8().constData();
            color(side, "color", line->color);
        }
    }

    void numberFormat(pugi::xml_node numFmts, const std::pair<int, QString>& format) const
    {
        pugi::xml_node node = append(numFmts, "numFmt");
        node.append_attribute("numFmtId") = format.first;
        node.append_attribute("formatCode") = format.second.toUtf8().constData();
    }

    void cellFormat(pugi::xml_node cellXfs, const CellFormat& format) const
    {
        pugi::xml_node xf = append(cellXfs, "xf");
        xf.append_attribute("numFmtId") = format.numberFormat;
        xf.append_attribute("fontId") = format.font;
        xf.append_attribute("fillId") = format.fill;
        xf.append_attribute("borderId") = format.border;
        xf.append_attribute("xfId") = 0;
        for (const char* apply : {"applyNumberFormat", "applyFont", "applyFill", "applyBorder", "applyAlignment"})
            xf.append_attribute(apply) = 1;
        const Alignment& a = format.alignment;
        pugi::xml_node alignment = append(xf, "alignment");
        alignment.append_attribute("horizontal") = kHorizontalAlignments.at(std::size_t(a.horizontal));
        alignment.append_attribute("vertical") = kVerticalAlignments.at(std::size_t(a.vertical));
        if (a.wrapText)
            alignment.append_attribute("wrapText") = 1;
        if (a.shrinkToFit)
            alignment.append_attribute("shrinkToFit") = 1;
        if (a.indent != 0)
            alignment.append_attribute("indent") = a.indent;
        if (a.rotation != 0)
            alignment.append_attribute("textRotation") = a.rotation;
        if (!format.locked || format.hidden) {
            pugi::xml_node protection = append(xf, "protection");
            protection.append_attribute("locked") = format.locked ? 1 : 0;
            protection.append_attribute("hidden") = format.hidden ? 1 : 0;
        }
    }

private:
    std::string m_prefix;
};

// Appends the entries of `pool` from `first` on to the styles part's list `listName`
// (made when missing, before `later`), and sets its count.
template <typename Entry, typename Write>
void AppendEntries(pugi::xml_node root, const char* listName, std::initializer_list<const char*> later,
                   const std::vector<Entry>& pool, std::size_t first, const Write& write)
{
    pugi::xml_node list = EnsureChild(root, listName, later);
    const StyleWriter writer(list);
    for (std::size_t i = first; i < pool.size(); ++i)
        (writer.*write)(list, pool[i]);
    pugi::xml_attribute count = Attribute(list, "count");
    if (!count)
        count = list.append_attribute("count");
    count = std::distance(list.children().begin(), list.children().end());
}

} // namespace

// Number formats, fonts, fills, borders and cell formats that edits added go after the
// file's own in the styles part, so that every index the file's cells use stays as it was.
void XlsxWriter::appendAddedStyles(const Workbook& workbook, PackageEdit& edit)
{
    const Workbook::Content& content = workbook.m_content;
    if (content.fonts.size() == content.fileFonts && content.fills.size() == content.fileFills
        && content.borders.size() == content.fileBorders && content.cellFormats.size() == content.fileCellFormats
        && content.addedNumberFormats.empty())
        return;
    const QString part = stylesPart(workbook, edit);
    XmlPart xml(edit.part(part), part, XmlPart::KeepOptions);
    pugi::xml_node root = xml.root();
    if (!content.addedNumberFormats.empty()) {
        std::vector<std::pair<int, QString>> numberFormats;
        for (const int id : content.addedNumberFormats)
            numberFormats.emplace_back(id, content.numberFormats.value(id));
        AppendEntries(root, "numFmts", {"fonts", "fills", "borders", "cellStyleXfs", "cellXfs", "cellStyles", "dxfs", "tableStyles", "colors", "extLst"},
                      numberFormats, 0, &StyleWriter::numberFormat);
    }
    AppendEntries(root, "fonts", {"fills", "borders", "cellStyleXfs", "cellXfs", "cellStyles", "dxfs", "tableStyles", "colors", "extLst"},
                  content.fonts, content.fileFonts, &StyleWriter::font);
    AppendEntries(root, "fills", {"borders", "cellStyleXfs", "cellXfs", "cellStyles", "dxfs", "tableStyles", "colors", "extLst"},
                  content.fills, content.fileFills, &StyleWriter::fill);
    AppendEntries(root, "borders", {"cellStyleXfs", "cellXfs", "cellStyles", "dxfs", "tableStyles", "colors", "extLst"},
                  content.borders, content.fileBorders, &StyleWriter::border);
    AppendEntries(root, "cellXfs", {"cellStyles", "dxfs", "tableStyles", "colors", "extLst"},
                  content.cellFormats, content.fileCellFormats, &StyleWriter::cellFormat);
    edit.setPart(part, xml.save());
}

QString XlsxWriter::stylesPart(const Workbook& workbook, PackageEdit& edit)
{
    const QString& workbookPart = workbook.m_content.workbookPart;
    for (const Relationship& relationship : edit.relationships(workbookPart)) {
        if (relationship.type == u"styles" && !relationship.external && edit.contains(relationship.target))
            return relationship.target;
    }
    const QString folder = workbookPart.left(workbookPart.lastIndexOf(u'/') + 1);
    const QString part = edit.contains(folder + QStringLiteral("styles.xml")) ? edit.newPartName(folder + QStringLiteral("styles%1.xml"))
                                                                              : folder + QStringLiteral("styles.xml");
    edit.setPart(part, ZipReader(BlankXlsx()).read(QStringLiteral("xl/styles.xml")), QString::fromLatin1(kStylesContentType));
    edit.addRelationship(workbookPart, QStringLiteral("styles"), part);
    return part;
}

void XlsxWriter::dropMacros(const Workbook& workbook, PackageEdit& edit)
{
    const QString& project = workbook.m_content.macroPart;
    for (const Relationship& relationship : edit.relationships(project)) {
        if (!relationship.external)
            edit.removePart(relationship.target);
    }
    edit.removePart(project);
    edit.removeRelationships(workbook.m_content.workbookPart,
                             [](const Relationship& relationship) { return relationship.type == u"vbaProject"; });
    edit.removeDefaultContentType(QString::fromLatin1(kMacroProjectContentType));
}

QByteArray XlsxWriter::write(const Workbook& workbook, FileFormat format)
{
    // A new workbook has no container yet.
    const QByteArray container = workbook.m_content.container.isEmpty() ? BlankXlsx() : workbook.m_content.container;
    std::map<QString, QByteArray> parts;
    std::vector<QString> removed;
    const ZipReader zip(container);
    bool formulaRemoved = false;
    const auto& sheets = workbook.m_content.sheets;
    // Without edits the file is written back as it was, with the stale results it has.
    const auto edited = [&zip](const Sheet& sheet) {
        return !zip.contains(sheet.m_partName) || !sheet.m_editedCells.empty() || sheet.m_mergesEdited || !sheet.m_rowColumnChanges.empty()
            || !sheet.m_rowsWithEditedLayout.empty() || sheet.m_columnsEdited || sheet.m_frozenPanesEdited;
    };
    if (std::none_of(sheets.begin(), sheets.end(), [&](const auto& sheet) { return edited(*sheet) || sheet->m_pageSetupEdited || sheet->m_markupEdits.any(); })
        && !workbook.m_content.definedNamesEdited && !workbook.m_content.workbookProtectionEdited
        && !workbook.m_content.sheetsEdited && format == workbook.m_content.format)
        return container;
    for (int i = 0; i < workbook.sheetCount(); ++i) {
        const Sheet& sheet = workbook.sheet(i);
        if (edited(sheet) || workbook.hasStaleResultIn(i, {0, 0, MaxRows - 1, MaxColumns - 1}))
            parts[sheet.m_partName] = SheetPatcher(workbook, i, zip).patch(formulaRemoved);
        if (sheet.m_columnsEdited || sheet.m_frozenPanesEdited || !sheet.m_rowsWithEditedLayout.empty())
            parts[sheet.m_partName] = patchSheetLayout(parts.at(sheet.m_partName), sheet);
        // The calculation chain names cells that moved.
        formulaRemoved = formulaRemoved || !sheet.m_rowColumnChanges.empty() || workbook.m_content.sheetsEdited;
        if (sheet.m_pageSetupEdited) {
            const auto patched = parts.find(sheet.m_partName);
            parts[sheet.m_partName] = PatchPageSetup(patched != parts.end() ? patched->second : zip.read(sheet.m_partName),
                                                     sheet.pageSetup(), sheet.m_partName);
        }
    }
    if (formulaRemoved)
        DropCalculationChain(zip, parts, removed);
    if (workbook.hasStaleResults())
        RequestFullCalculationOnLoad(zip, workbook.m_content.workbookPart, parts);
    if (workbook.m_content.definedNamesEdited)
        WriteDefinedNames(workbook.definedNames(), zip, workbook.m_content.workbookPart, parts);
    PackageEdit edit(zip, parts, removed);
    if (workbook.m_content.sheetsEdited)
        writeSheetList(workbook, zip, edit);
    appendAddedStyles(workbook, edit);
    writeMarkup(workbook, edit);
    writeConditionalFormats(workbook, edit);
    if (format != workbook.m_content.format)
        edit.setContentType(workbook.m_content.workbookPart, MainPartContentType(format));
    if (!KeepsMacros(format) && workbook.hasMacros())
        dropMacros(workbook, edit);
    edit.finish();
    return ReplaceZipParts(container, parts, removed);
}

} // namespace spreadsheet
