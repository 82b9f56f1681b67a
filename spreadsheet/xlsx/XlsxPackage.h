#pragma once

#include "spreadsheet/model/Workbook.h"
#include "spreadsheet/xlsx/XmlPart.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <map>
#include <array>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

// Adding, replacing and removing parts of an xlsx container in one save, with their
// relationships and content types kept whole: the pieces that new parts (comments,
// drawings, pictures) and elements that point to them need.

namespace spreadsheet {

// The namespace of relationship ids ("r:id") and the type URIs' common start.
inline constexpr const char* kRelationshipsNamespace = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// Edits of the parts of `zip` collected in `parts` and `removed` (what ReplaceZipParts
// takes). Parts already in `parts` are read from there, so that edits build on each other;
// relationships and content types are written back by finish().
class PackageEdit {
public:
    PackageEdit(const ZipReader& zip, std::map<QString, QByteArray>& parts, std::vector<QString>& removed);
    ~PackageEdit();
    PackageEdit(const PackageEdit&) = delete;
    PackageEdit& operator=(const PackageEdit&) = delete;

    // The part as edited so far; empty when there is none.
    QByteArray part(const QString& name) const;
    bool contains(const QString& name) const;
    // Writes a part; a non-empty `contentType` becomes its content type override.
    void setPart(const QString& name, const QByteArray& bytes, const QString& contentType = {});
    // Gives a part the content type override `contentType`.
    void setContentType(const QString& name, const QString& contentType);
    // Takes out the defaults that give files of some extension `contentType`.
    void removeDefaultContentType(const QString& contentType);
    // Takes a part out, with its content type override and its relationships part.
    void removePart(const QString& name);
    // A name for a new part from `pattern` ("xl/comments%1.xml"), numbered from 1.
    QString newPartName(const QString& pattern) const;
    // The content type of files with the extension ("png"), unless one is set.
    void setDefaultContentType(const QString& extension, const QString& contentType);

    // The relationships of `source` as edited so far.
    std::vector<Relationship> relationships(const QString& source);
    // Adds a relationship of `type` (the last segment of its URI, "comments") from
    // `source` to a part or an external address; returns its new id.
    QString addRelationship(const QString& source, const QString& type, const QString& target, bool external = false);
    // Removes the relationships of `source` that `remove` picks.
    void removeRelationships(const QString& source, const std::function<bool(const Relationship&)>& remove);

    // Writes the relationships parts and the content types that were edited.
    void finish();

private:
    XmlPart& xml(const QString& name, const char* emptyDocument);

    const ZipReader& m_zip;
    std::map<QString, QByteArray>& m_parts;
    std::vector<QString>& m_removed;
    std::map<QString, std::unique_ptr<XmlPart>> m_xml;   // relationships and content types being edited
};

// The content type of the workbook part in each format, and the format of a content type
// (a workbook's for one that is none of them).
QString MainPartContentType(FileFormat format);
FileFormat MainPartFormat(const QString& contentType);
// The content types of a styles part and of a macro project.
inline constexpr const char* kStylesContentType = "application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml";
inline constexpr const char* kMacroProjectContentType = "application/vnd.ms-office.vbaProject";

// The children of <worksheet> and of <workbook> in the schema's order.
inline constexpr std::array<std::string_view, 39> kWorksheetChildren{
    "sheetPr", "dimension", "sheetViews", "sheetFormatPr", "cols", "sheetData", "sheetCalcPr", "sheetProtection",
    "protectedRanges", "scenarios", "autoFilter", "sortState", "dataConsolidate", "customSheetViews", "mergeCells",
    "phoneticPr", "conditionalFormatting", "dataValidations", "hyperlinks", "printOptions", "pageMargins",
    "pageSetup", "headerFooter", "rowBreaks", "colBreaks", "customProperties", "cellWatches", "ignoredErrors",
    "smartTags", "drawing", "legacyDrawing", "legacyDrawingHF", "drawingHF", "picture", "oleObjects", "controls",
    "webPublishItems", "tableParts", "extLst"};
inline constexpr std::array<std::string_view, 19> kWorkbookChildren{
    "fileVersion", "fileSharing", "workbookPr", "workbookProtection", "bookViews", "sheets", "functionGroups",
    "externalReferences", "definedNames", "calcPr", "oleSize", "customWorkbookViews", "pivotCaches", "smartTagPr",
    "smartTagTypes", "webPublishing", "fileRecoveryPr", "webPublishObjects", "extLst"};

// A part's XML with the document element's child `localName` replaced by `element` (left
// out when `element` is empty), or `element` added where `order` puts it. The element is
// made by `element` from the prefix the part gives to the document element's namespace.
// Everything else is copied as it is.
QByteArray SetChildElement(const QByteArray& xml, std::span<const std::string_view> order, std::string_view localName,
                           const std::function<QByteArray(const QByteArray& prefix)>& element);
// The value of that child's attribute as written, e.g. legacyDrawing's "id"; "" for none.
QByteArray ChildElementAttribute(const QByteArray& xml, std::string_view localName, std::string_view attribute);

// Text as XML character data or an attribute value.
QByteArray XmlEscaped(const QString& text);

} // namespace spreadsheet
