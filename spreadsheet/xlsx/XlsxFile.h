#pragma once

#include "spreadsheet/model/Workbook.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// Reading and writing xlsx workbooks (Office Open XML spreadsheets).
//
// Reading keeps the whole container beside the model. Writing copies that container and
// rewrites only the worksheets with edited cells, changing in their XML just those cells
// (new text is written as inline strings, so the shared strings stay as they were):
// every other part, every row without edited cells and all markup the model does not
// know in the rewritten rows come through unchanged; so does the formula element of a
// rewritten cell whose formula is still the file's (shared, array, data table, with
// attributes the model does not know). A workbook without edits is written back byte for
// byte.

namespace spreadsheet {

class PackageEdit;
class ZipReader;

// The file's names of Alignment::Horizontal and Alignment::Vertical, in their order.
inline constexpr std::array<const char*, 8> kHorizontalAlignments{
    "general", "left", "center", "right", "fill", "justify", "centerContinuous", "distributed"};
inline constexpr std::array<const char*, 5> kVerticalAlignments{"bottom", "center", "top", "justify", "distributed"};

// A minimal xlsx container with the one empty sheet "Sheet1": what a new workbook is
// saved into.
QByteArray BlankXlsx();
// Its empty worksheet part: what a sheet added to a workbook starts from.
QByteArray BlankWorksheet();

// Reads a worksheet's <conditionalFormatting> elements as the worksheet's stream passes
// them (XlsxConditionalFormats.cpp); highlights name the styles part's differential formats.
class ConditionalFormatReader {
public:
    explicit ConditionalFormatReader(const std::vector<DifferentialFormat>& differentialFormats)
        : m_differentialFormats(differentialFormats)
    {
    }
    // An element at `depth` 1 (<conditionalFormatting>) or inside it; true when end() wants
    // its text.
    bool start(std::string_view name, const char** attributes, int depth);
    void end(std::string_view name, int depth, const std::string& text);
    // What was read, by priority.
    std::vector<ConditionalFormat> formats() const;

private:
    const std::vector<DifferentialFormat>& m_differentialFormats;
    std::vector<CellRange> m_ranges;
    std::vector<std::pair<int, ConditionalFormat>> m_read;   // with the file's priority
    std::vector<QColor> m_colors;   // of the rule's colour scale
};

class XlsxReader {
public:
    // The workbook in an xlsx file's bytes. Raises a SpreadsheetError
    // "Cannot open the workbook "<name>". <reason>" for anything that is not a readable
    // workbook; memory stays bounded by the limits of ZipReader.
    static Workbook::Content read(const QByteArray& data, const QString& name);
    // Puts what read() gives in place of the workbook's content.
    static void load(Workbook& workbook, const QByteArray& data, const QString& name)
    {
        workbook.reset(read(data, name));
    }

private:
    class Parser;
};

class XlsxWriter {
public:
    // The bytes of the workbook as a file of `format`, as described above: its main part
    // has the format's content type, and macros are left out of a format without them.
    static QByteArray write(const Workbook& workbook, FileFormat format);

private:
    class SheetPatcher;
    // The styles part, added (with its content type and relationship) to a workbook
    // without one, which then has the styles of a new workbook.
    static QString stylesPart(const Workbook& workbook, PackageEdit& edit);
    // Takes the macros out: the macro project with its relationship, content type and the
    // parts it has (its signatures).
    static void dropMacros(const Workbook& workbook, PackageEdit& edit);
    // The sheet's part as its rows and columns moved since it was loaded (XlsxSheetMover.cpp).
    static QByteArray movedSheetPart(const Workbook& workbook, int sheetIndex, const ZipReader& zip);
    // The part `xml` of `sheet` with its column widths, outline levels and frozen panes
    // written from the model (XlsxSheetLayout.cpp).
    static QByteArray patchSheetLayout(const QByteArray& xml, const Sheet& sheet);
    // Writes what edits changed of the sheets' comments, links, protection and pictures
    // and of the workbook's protection (XlsxMarkupWriter.cpp).
    static void writeMarkup(const Workbook& workbook, PackageEdit& edit);
    // Writes the sheets' list into the workbook part: the parts of added sheets, the
    // parts of deleted ones taken out, the states (XlsxSheetList.cpp).
    static void writeSheetList(const Workbook& workbook, const ZipReader& zip, PackageEdit& edit);
    static QByteArray writeComments(const Sheet& sheet, int index, const QByteArray& xml, PackageEdit& edit);
    static QByteArray writeHyperlinks(const Sheet& sheet, const QByteArray& xml, PackageEdit& edit);
    static QByteArray writePictures(const Sheet& sheet, const QByteArray& xml, PackageEdit& edit);
    // Puts the style entries that edits added into the styles part.
    static void appendAddedStyles(const Workbook& workbook, PackageEdit& edit);
    // Writes the conditional formats of the sheets where edits changed them, in place of the
    // file's, and the differential formats they add (XlsxConditionalFormats.cpp).
    static void writeConditionalFormats(const Workbook& workbook, PackageEdit& edit);
};

} // namespace spreadsheet
