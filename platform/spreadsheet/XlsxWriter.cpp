#include "platform/spreadsheet/XlsxFile.h"

#include "platform/LumoraError.h"
#include "platform/spreadsheet/XmlPart.h"

#include <QLocale>
#include <QObject>

#include <cstring>
#include <map>
#include <set>

namespace spreadsheet {

// Writes a worksheet's edited cells into its XML. Each edited cell's <c> element keeps
// its other attributes and children; only its type, formula and value are replaced.
class XlsxWriter::SheetPatcher {
public:
    SheetPatcher(const Workbook& workbook, int sheetIndex, const ZipReader& zip)
        : m_workbook(workbook), m_sheetIndex(sheetIndex), m_sheet(workbook.sheet(sheetIndex))
        , m_xml(zip, m_sheet.m_partName, XmlPart::KeepOptions)
    {
    }

    // The patched part; `formulaRemoved` is set when a cell that had a formula in the
    // file no longer has that formula.
    QByteArray patch(bool& formulaRemoved)
    {
        const pugi::xml_node root = m_xml.root();
        pugi::xml_node sheetData = Child(root, "sheetData");
        if (!sheetData)
            throw LumoraError(QObject::tr("The part \"%1\" has no cells.").arg(m_sheet.m_partName));
        // New elements take the prefix the file gives to the spreadsheet namespace.
        const char* name = sheetData.name();
        m_prefix = std::string(name, std::size_t(LocalName(name) - name));
        numberImplicitPositions(sheetData);
        for (pugi::xml_node row : sheetData.children()) {
            if (Is(row, "row"))
                m_rows.emplace(row.attribute("r").as_int() - 1, row);
        }

        std::set<int> expandedGroups;
        for (const auto& [row, column] : m_sheet.m_editedCells) {
            pugi::xml_node c = cellNode(rowNode(sheetData, row), column);
            if (const pugi::xml_node formula = Child(c, "f")) {
                formulaRemoved = true;
                // Cells that shared this cell's formula get their own.
                if (std::strcmp(formula.attribute("t").value(), "shared") == 0 && formula.attribute("ref"))
                    expandedGroups.insert(formula.attribute("si").as_int(-1));
            }
            writeCell(c, row, column);
        }
        if (!expandedGroups.empty())
            expandSharedFormulas(sheetData, expandedGroups);
        if (pugi::xml_node dimension = Child(root, "dimension")) {
            const CellRange used = m_sheet.usedRange();
            dimension.attribute("ref").set_value(
                (used.isEmpty() ? QStringLiteral("A1") : RangeReference(used)).toUtf8().constData());
        }
        return m_xml.save();
    }

private:
    std::string qualified(const char* localName) const { return m_prefix + localName; }

    // Cells may leave out their references, which then follow the previous cell: give
    // every row and cell its reference, so that cells can be inserted anywhere.
    void numberImplicitPositions(pugi::xml_node sheetData)
    {
        int rowIndex = 0;
        for (pugi::xml_node row : sheetData.children()) {
            if (!Is(row, "row"))
                continue;
            if (row.attribute("r"))
                rowIndex = row.attribute("r").as_int();
            else
                row.append_attribute("r").set_value(++rowIndex);
            int column = -1;
            for (pugi::xml_node c : row.children()) {
                if (!Is(c, "c"))
                    continue;
                int cellRow;
                if (pugi::xml_attribute r = c.attribute("r"))
                    ParseCellReference(ToQString(r.value()), cellRow, column);
                else
                    c.prepend_attribute("r").set_value(CellReference(rowIndex - 1, ++column).toUtf8().constData());
            }
        }
    }

    // The <row> element of a row, inserted in order when there is none.
    pugi::xml_node rowNode(pugi::xml_node sheetData, int row)
    {
        const auto next = m_rows.lower_bound(row);
        if (next != m_rows.end() && next->first == row)
            return next->second;
        pugi::xml_node node = next != m_rows.end()
                                  ? sheetData.insert_child_before(qualified("row").c_str(), next->second)
                                  : sheetData.append_child(qualified("row").c_str());
        node.append_attribute("r").set_value(row + 1);
        m_rows.emplace(row, node);
        return node;
    }

    // The <c> element of a cell in its row, inserted in order when there is none.
    pugi::xml_node cellNode(pugi::xml_node row, int column)
    {
        const int rowIndex = row.attribute("r").as_int() - 1;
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

    void writeCell(pugi::xml_node c, int row, int column)
    {
        // The value's metadata ("vm", "cm") describes the old content.
        for (const char* name : {"t", "vm", "cm"})
            c.remove_attribute(name);
        removeChildren(c, {"f", "v", "is"});
        const Cell* cell = m_sheet.cell(row, column);
        if (!cell) {
            if (!c.attribute("s"))
                c.parent().remove_child(c);
            return;
        }
        if (cell->format != 0)
            setAttribute(c, "s", QByteArray::number(cell->format).constData());
        else
            c.remove_attribute("s");

        pugi::xml_node previous;
        if (cell->formula != 0) {
            insertChild(c, previous, "f").text().set(
                EncodeFormulaText(m_workbook.formula(m_sheetIndex, row, column)).toUtf8().constData());
        }
        const auto value = [&](const QByteArray& text) { insertChild(c, previous, "v").text().set(text.constData()); };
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

    void expandSharedFormulas(pugi::xml_node sheetData, const std::set<int>& groups)
    {
        for (pugi::xml_node row : sheetData.children()) {
            for (pugi::xml_node c : row.children()) {
                pugi::xml_node formula = Child(c, "f");
                int r, column;
                if (!formula || std::strcmp(formula.attribute("t").value(), "shared") != 0
                    || !groups.count(formula.attribute("si").as_int(-1))
                    || !ParseCellReference(ToQString(c.attribute("r").value()), r, column))
                    continue;
                for (const char* name : {"t", "si", "ref"})
                    formula.remove_attribute(name);
                formula.text().set(m_workbook.formula(m_sheetIndex, r, column).toUtf8().constData());
            }
        }
    }

    const Workbook& m_workbook;
    const int m_sheetIndex;
    const Sheet& m_sheet;
    XmlPart m_xml;
    std::string m_prefix;
    std::map<int, pugi::xml_node> m_rows;    // the <row> elements by 0-based index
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

QByteArray XlsxWriter::write(const Workbook& workbook)
{
    const QByteArray& container = workbook.m_content.container;
    std::map<QString, QByteArray> parts;
    std::vector<QString> removed;
    const ZipReader zip(container);
    bool formulaRemoved = false;
    for (int i = 0; i < workbook.sheetCount(); ++i) {
        const Sheet& sheet = workbook.sheet(i);
        if (!sheet.m_editedCells.empty())
            parts[sheet.m_partName] = SheetPatcher(workbook, i, zip).patch(formulaRemoved);
    }
    if (parts.empty())
        return container;
    if (formulaRemoved)
        DropCalculationChain(zip, parts, removed);
    return ReplaceZipParts(container, parts, removed);
}

} // namespace spreadsheet
