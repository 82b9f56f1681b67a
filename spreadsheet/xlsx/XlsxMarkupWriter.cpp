/*
 * Writes back the sheet and workbook markup that edits have flagged: comments, hyperlinks, sheet
 * protection and pictures for each sheet, then workbook protection. writeMarkup reads a changed
 * sheet's XML once through PackageEdit and runs it through writeComments, writeHyperlinks, the
 * protection step and writePictures, in that order. Each step returns the updated XML, and the
 * result is stored once at the end. Along the way the writers create or replace side parts
 * (comments, legacy drawing, drawing, media) with their relationships and content types. They then
 * use SetChildElement to place, replace or remove the worksheet element that points to those
 * parts.
 */
#include "spreadsheet/xlsx/XlsxFile.h"

#include "spreadsheet/xlsx/XlsxPackage.h"

#include <QSet>

#include <algorithm>

// Writing what edits changed of the sheets' comments, links, protection and pictures and
// of the workbook's protection: new parts where the file has none, the file's own
// replaced, each with its relationships and content types.

namespace spreadsheet {

namespace {

// Prefix for the content types of new parts; writeComments appends ".comments+xml" to it.
const QString kSpreadsheetTypes = QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml");
constexpr const char* kMainNamespace = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";

QByteArray Number(qint64 value)
{
    return QByteArray::number(value);
}

// A protection element's password attributes, their names after `prefix`
// ("workbookHashValue" for "workbook").
QByteArray PasswordAttributes(const PasswordHash& password, const QByteArray& prefix)
{
    // With an empty prefix the base name is used unchanged, which is what sheetProtection needs.
    const auto name = [&](const char* base) {
        return prefix.isEmpty() ? QByteArray(base) : prefix + char(std::toupper(base[0])) + (base + 1);
    };
    // A hash takes precedence over a legacy password. Each attribute starts with a space, so the
    // result can follow the element name directly. Hash and salt are written in Base64.
    if (!password.hash.isEmpty()) {
        return ' ' + name("algorithmName") + "=\"" + XmlEscaped(password.algorithm) + "\" " + name("hashValue") + "=\""
               + password.hash.toBase64() + "\" " + name("saltValue") + "=\"" + password.salt.toBase64() + "\" "
               + name("spinCount") + "=\"" + Number(password.spinCount) + '"';
    }
    // The legacy value is written as uppercase hex, so 52330 gives "CC6A". With neither a hash nor
    // a legacy value, no password attributes are written.
    if (password.legacy != 0)
        return ' ' + name("password") + "=\"" + QByteArray::number(password.legacy, 16).toUpper() + '"';
    return {};
}

// ---- Comments ----

QByteArray RunProperties(const Font& font)
{
    // Children follow a fixed order: b, i, strike, u, vertAlign, sz, color, rFont. Each flag adds
    // its empty element only when it is set.
    QByteArray xml = "<rPr>";
    for (auto [on, name] : {std::pair{font.bold, "<b/>"}, {font.italic, "<i/>"}, {font.strikeOut, "<strike/>"},
                            {font.underline, "<u/>"}}) {
        if (on)
            xml += name;
    }
    if (font.script != Font::Script::Normal)
        xml += font.script == Font::Script::Superscript ? "<vertAlign val=\"superscript\"/>" : "<vertAlign val=\"subscript\"/>";
    xml += "<sz val=\"" + QByteArray::number(font.size) + "\"/>";
    // An invalid colour writes no color element. A valid one becomes eight uppercase ARGB digits
    // without the '#', so opaque red "#ffff0000" gives "FFFF0000".
    if (font.color.isValid())
        xml += "<color rgb=\"" + font.color.name(QColor::HexArgb).mid(1).toUpper().toLatin1() + "\"/>";
    if (!font.name.isEmpty())
        xml += "<rFont val=\"" + XmlEscaped(font.name) + "\"/>";
    return xml + "</rPr>";
}

QByteArray RunXml(const QString& text, const Font* font)
{
    // The text passes through EncodeEscapedText and then XML escaping. xml:space="preserve" keeps
    // leading and trailing spaces. A run without a font gets no rPr.
    const QByteArray t = "<t xml:space=\"preserve\">" + XmlEscaped(EncodeEscapedText(text)) + "</t>";
    return font ? "<r>" + RunProperties(*font) + t + "</r>" : "<r>" + t + "</r>";
}

// <text> of a comment: its runs, the text between them in runs of their own.
QByteArray CommentText(const RichText& text)
{
    // Without runs, the whole text becomes one plain t element with no r wrapper.
    if (text.runs.empty())
        return "<text><t xml:space=\"preserve\">" + XmlEscaped(EncodeEscapedText(text.text)) + "</t></text>";
    QByteArray xml = "<text>";
    // at marks the end of the text written so far. Gaps before a run, and the tail after the last
    // run, go out as plain runs: "Hello world" with one bold run at 6, length 5, gives a plain
    // "Hello " run and a bold "world" run.
    int at = 0;
    for (const TextRun& run : text.runs) {
        if (run.start > at)
            xml += RunXml(text.text.mid(at, run.start - at), nullptr);
        xml += RunXml(text.text.mid(run.start, run.length), &run.font);
        // max keeps at from moving back when a run ends before an earlier run did.
        at = std::max(at, run.start + run.length);
    }
    if (at < text.text.size())
        xml += RunXml(text.text.mid(at), nullptr);
    return xml + "</text>";
}

QByteArray CommentsPart(const std::vector<Comment>& comments)
{
    // Each author is listed once, in first-seen order, and authorId is the author's index in that
    // list: authors A, B, A give ids 0, 1, 0.
    QStringList authors;
    for (const Comment& comment : comments) {
        if (!authors.contains(comment.author))
            authors.append(comment.author);
    }
    QByteArray xml = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)" "\n"
                     "<comments xmlns=\"" + QByteArray(kMainNamespace) + "\"><authors>";
    for (const QString& author : authors)
        xml += "<author>" + XmlEscaped(EncodeEscapedText(author)) + "</author>";
    xml += "</authors><commentList>";
    for (const Comment& comment : comments) {
        xml += "<comment ref=\"" + CellReference(comment.row, comment.column).toUtf8() + "\" authorId=\""
               + Number(authors.indexOf(comment.author)) + "\">" + CommentText(comment.text) + "</comment>";
    }
    return xml + "</commentList></comments>";
}

// The legacy drawing of the comments' boxes, which readers need to show them: one hidden
// note shape per comment, beside its cell. `sheetNumber` keeps the shapes' ids apart
// from those of other sheets.
QByteArray CommentShapes(const std::vector<Comment>& comments, int sheetNumber)
{
    QByteArray xml = "<xml xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\" "
                     "xmlns:x=\"urn:schemas-microsoft-com:office:excel\">"
                     "<o:shapelayout v:ext=\"edit\"><o:idmap v:ext=\"edit\" data=\"" + Number(sheetNumber) + "\"/></o:shapelayout>"
                     "<v:shapetype id=\"_x0000_t202\" coordsize=\"21600,21600\" o:spt=\"202\" path=\"m,l,21600r21600,l21600,xe\">"
                     "<v:stroke joinstyle=\"miter\"/><v:path gradientshapeok=\"t\" o:connecttype=\"rect\"/></v:shapetype>";
    // Shape ids count up from just above sheetNumber * 1024, so the first sheet's comments get
    // 1025, 1026 and so on, with z-index 1, 2 and so on.
    int shape = sheetNumber * 1024;
    for (const Comment& comment : comments) {
        const int row = comment.row, column = comment.column;
        ++shape;
        // The anchor is derived from the cell: a comment at row 0, column 0 gives "1, 15, 0, 10,
        // 3, 15, 3, 4". The row in the first pair of values is clamped at 0. Row and Column hold
        // the cell itself.
        xml += "<v:shape id=\"_x0000_s" + Number(shape) + "\" type=\"#_x0000_t202\" "
               "style=\"position:absolute;margin-left:59.25pt;margin-top:1.5pt;width:108pt;height:59.25pt;z-index:"
               + Number(shape % 1024) + ";visibility:hidden\" fillcolor=\"#ffffe1\" o:insetmode=\"auto\">"
               "<v:fill color2=\"#ffffe1\"/><v:shadow on=\"t\" color=\"black\" obscured=\"t\"/><v:path o:connecttype=\"none\"/>"
               "<v:textbox style=\"mso-direction-alt:auto\"><div style=\"text-align:left\"></div></v:textbox>"
               "<x:ClientData ObjectType=\"Note\"><x:MoveWithCells/><x:SizeWithCells/><x:Anchor>"
               + Number(column + 1) + ", 15, " + Number(std::max(0, row - 1)) + ", 10, " + Number(column + 3) + ", 15, "
               + Number(row + 3) + ", 4</x:Anchor><x:AutoFill>False</x:AutoFill><x:Row>" + Number(row)
               + "</x:Row><x:Column>" + Number(column) + "</x:Column></x:ClientData></v:shape>";
    }
    return xml + "</xml>";
}

// An element that points to a relationship of the worksheet: "<legacyDrawing r:id=.../>".
QByteArray RelationshipElement(const QByteArray& prefix, const char* localName, const QString& id)
{
    // The r namespace is declared on the element itself, so the result is valid whether or not the
    // worksheet root declares it.
    return '<' + prefix + localName + " xmlns:r=\"" + kRelationshipsNamespace + "\" r:id=\"" + id.toUtf8() + "\"/>";
}

// ---- Pictures ----

QByteArray PictureAnchor(const Picture& picture, int id, const QString& relationship)
{
    // The size goes into both the anchor's extent and the shape's transform. The anchor starts at
    // the picture's cell, offset by x and y. An unnamed picture is called "Picture <id>".
    const QByteArray cx = Number(picture.width), cy = Number(picture.height);
    return "<xdr:oneCellAnchor><xdr:from><xdr:col>" + Number(picture.column) + "</xdr:col><xdr:colOff>" + Number(picture.x)
           + "</xdr:colOff><xdr:row>" + Number(picture.row) + "</xdr:row><xdr:rowOff>" + Number(picture.y)
           + "</xdr:rowOff></xdr:from><xdr:ext cx=\"" + cx + "\" cy=\"" + cy + "\"/>"
           "<xdr:pic><xdr:nvPicPr><xdr:cNvPr id=\"" + Number(id) + "\" name=\""
           + XmlEscaped(picture.name.isEmpty() ? QStringLiteral("Picture %1").arg(id) : picture.name) + "\"/>"
           "<xdr:cNvPicPr><a:picLocks noChangeAspect=\"1\"/></xdr:cNvPicPr></xdr:nvPicPr>"
           "<xdr:blipFill><a:blip xmlns:r=\"" + kRelationshipsNamespace + "\" r:embed=\"" + relationship.toUtf8()
           + "\"/><a:stretch><a:fillRect/></a:stretch></xdr:blipFill>"
           "<xdr:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"" + cx + "\" cy=\"" + cy + "\"/></a:xfrm>"
           "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></xdr:spPr></xdr:pic><xdr:clientData/></xdr:oneCellAnchor>";
}

} // namespace

void XlsxWriter::writeMarkup(const Workbook& workbook, PackageEdit& edit)
{
    for (int index = 0; index < workbook.sheetCount(); ++index) {
        const Sheet& sheet = workbook.sheet(index);
        const Sheet::MarkupEdits& edits = sheet.m_markupEdits;
        // Sheets with no flagged edit are neither read nor rewritten.
        if (!edits.any())
            continue;
        const QString& part = sheet.m_partName;
        // part() returns bytes an earlier setPart stored, otherwise the file's own.
        QByteArray xml = edit.part(part);
        if (edits.comments)
            xml = writeComments(sheet, index, xml, edit);
        if (edits.hyperlinks)
            xml = writeHyperlinks(sheet, xml, edit);
        if (edits.protection) {
            const SheetProtection& protection = sheet.protection();
            // An empty callback result removes an existing sheetProtection, or adds nothing. When
            // protection is on, sheet, objects and scenarios are always written together.
            xml = SetChildElement(xml, kWorksheetChildren, "sheetProtection", [&](const QByteArray& prefix) {
                return protection.on ? '<' + prefix + "sheetProtection" + PasswordAttributes(protection.password, {})
                                           + " sheet=\"1\" objects=\"1\" scenarios=\"1\"/>"
                                     : QByteArray();
            });
        }
        if (edits.pictures)
            xml = writePictures(sheet, xml, edit);
        // The sheet is stored once, after all of its steps have run on the same bytes.
        edit.setPart(part, xml);
    }
    // Workbook protection works the same way: the element with lockStructure is written only while
    // structure is protected, and removed otherwise.
    if (workbook.m_content.workbookProtectionEdited) {
        const WorkbookProtection& protection = workbook.workbookProtection();
        const QString& part = workbook.m_content.workbookPart;
        edit.setPart(part, SetChildElement(edit.part(part), kWorkbookChildren, "workbookProtection", [&](const QByteArray& prefix) {
            return protection.structure ? '<' + prefix + "workbookProtection" + PasswordAttributes(protection.password, "workbook")
                                              + " lockStructure=\"1\"/>"
                                        : QByteArray();
        }));
    }
}

QByteArray XlsxWriter::writeComments(const Sheet& sheet, int index, const QByteArray& xml, PackageEdit& edit)
{
    const QString& part = sheet.m_partName;
    QString commentsPart, shapesPart;
    // A vmlDrawing relationship counts only if its id is the one the worksheet's legacyDrawing
    // points to. The comments relationship is matched by type alone, and the last match wins.
    const QByteArray legacyId = ChildElementAttribute(xml, "legacyDrawing", "id");
    for (const Relationship& relationship : edit.relationships(part)) {
        if (relationship.type == u"comments" && !relationship.external)
            commentsPart = relationship.target;
        if (relationship.type == u"vmlDrawing" && !relationship.external && relationship.id.toUtf8() == legacyId)
            shapesPart = relationship.target;
    }
    const auto removeRelationship = [&](const QString& type) {
        edit.removeRelationships(part, [&](const Relationship& r) { return r.type == type; });
    };
    // With no comments left, both parts found are removed, every comments and vmlDrawing
    // relationship of the sheet is dropped, and the legacyDrawing element is removed.
    if (sheet.comments().empty()) {
        for (const QString& removed : {commentsPart, shapesPart}) {
            if (!removed.isEmpty())
                edit.removePart(removed);
        }
        removeRelationship(QStringLiteral("comments"));
        removeRelationship(QStringLiteral("vmlDrawing"));
        return SetChildElement(xml, kWorksheetChildren, "legacyDrawing", [](const QByteArray&) { return QByteArray(); });
    }
    // A new part takes the first free number, such as xl/comments1.xml, and gets a relationship
    // from the sheet.
    if (commentsPart.isEmpty()) {
        commentsPart = edit.newPartName(QStringLiteral("xl/comments%1.xml"));
        edit.addRelationship(part, QStringLiteral("comments"), commentsPart);
    }
    // The comments part is rewritten whole, from the sheet's current comments.
    edit.setPart(commentsPart, CommentsPart(sheet.comments()), kSpreadsheetTypes + QStringLiteral(".comments+xml"));
    // An existing shapes part keeps the relationship id the worksheet already uses; a new one gets
    // the id addRelationship returns.
    QString shapesId = QString::fromUtf8(legacyId);
    if (shapesPart.isEmpty()) {
        shapesPart = edit.newPartName(QStringLiteral("xl/drawings/vmlDrawing%1.vml"));
        shapesId = edit.addRelationship(part, QStringLiteral("vmlDrawing"), shapesPart);
    }
    // The VML part gets no override, so its type comes from the package default for the "vml"
    // extension, added here if missing.
    edit.setDefaultContentType(QStringLiteral("vml"), QStringLiteral("application/vnd.openxmlformats-officedocument.vmlDrawing"));
    // index + 1 makes the first sheet number 1, so its shape ids start at 1025.
    edit.setPart(shapesPart, CommentShapes(sheet.comments(), index + 1));
    return SetChildElement(xml, kWorksheetChildren, "legacyDrawing", [&](const QByteArray& prefix) {
        return RelationshipElement(prefix, "legacyDrawing", shapesId);
    });
}

QByteArray XlsxWriter::writeHyperlinks(const Sheet& sheet, const QByteArray& xml, PackageEdit& edit)
{
    const QString& part = sheet.m_partName;
    // Every hyperlink relationship is dropped first, and one is added for each link with a target,
    // so ids are handed out afresh on every write. Links without a target get no r:id.
    edit.removeRelationships(part, [](const Relationship& r) { return r.type == u"hyperlink"; });
    return SetChildElement(xml, kWorksheetChildren, "hyperlinks", [&](const QByteArray& prefix) {
        // With no hyperlinks, the callback result is empty, which removes the element.
        if (sheet.hyperlinks().empty())
            return QByteArray();
        QByteArray links = '<' + prefix + "hyperlinks xmlns:r=\"" + kRelationshipsNamespace + "\">";
        for (const Hyperlink& link : sheet.hyperlinks()) {
            links += '<' + prefix + "hyperlink ref=\"" + RangeReference(link.range).toUtf8() + '"';
            if (!link.target.isEmpty())
                links += " r:id=\"" + edit.addRelationship(part, QStringLiteral("hyperlink"), link.target, true).toUtf8() + '"';
            // Optional attributes follow in this order, each only when it is non-empty.
            for (auto [name, value] : {std::pair{"location", &link.location}, {"tooltip", &link.tooltip}, {"display", &link.display}}) {
                if (!value->isEmpty())
                    links += QByteArray(" ") + name + "=\"" + XmlEscaped(*value) + '"';
            }
            links += "/>";
        }
        return links + "</" + prefix + "hyperlinks>";
    });
}

QByteArray XlsxWriter::writePictures(const Sheet& sheet, const QByteArray& xml, PackageEdit& edit)
{
    const QString& part = sheet.m_partName;
    // Only the drawing relationship whose id matches the worksheet's drawing element is reused.
    const QByteArray drawingId = ChildElementAttribute(xml, "drawing", "id");
    QString drawingPart;
    for (const Relationship& relationship : edit.relationships(part)) {
        if (relationship.type == u"drawing" && !relationship.external && relationship.id.toUtf8() == drawingId)
            drawingPart = relationship.target;
    }
    QString newId;
    if (drawingPart.isEmpty()) {
        // With no drawing part and no pictures, there is nothing to write.
        if (sheet.pictures().empty())
            return xml;
        drawingPart = edit.newPartName(QStringLiteral("xl/drawings/drawing%1.xml"));
        // newId is set only here, so a drawing element is added to the worksheet only for a new
        // drawing part.
        newId = edit.addRelationship(part, QStringLiteral("drawing"), drawingPart);
    }
    // The drawing keeps its charts and shapes; its pictures are those of the sheet.
    const QByteArray old = edit.contains(drawingPart)
                               ? edit.part(drawingPart)
                               : QByteArray("<xdr:wsDr xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\" "
                                            "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"/>");
    XmlPart drawing(old, drawingPart, XmlPart::KeepOptions);
    pugi::xml_node root = drawing.root();
    // lastId ends as the highest cNvPr id among all anchors, removed pictures included, and new
    // pictures count up from it. A chart with id 2 and an old picture with id 3 give new pictures
    // ids 4 and 5.
    int lastId = 0;
    for (pugi::xml_node anchor = root.first_child(); anchor;) {
        // next is taken before remove_child, so the walk can go on past a removed anchor.
        const pugi::xml_node next = anchor.next_sibling();
        for (const pugi::xpath_node& found : anchor.select_nodes(".//*[local-name()='cNvPr']"))
            lastId = std::max(lastId, found.node().attribute("id").as_int());
        // Only anchors with a direct pic child are dropped.
        if (Child(anchor, "pic"))
            root.remove_child(anchor);
        anchor = next;
    }
    // The anchors are written with the prefixes "xdr" and "a", declared where the part
    // declares them otherwise.
    for (auto [name, uri] : {std::pair{"xmlns:xdr", "http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing"},
                             {"xmlns:a", "http://schemas.openxmlformats.org/drawingml/2006/main"}}) {
        if (!root.attribute(name))
            root.append_attribute(name) = uri;
    }
    QByteArray anchors;
    for (const Picture& picture : sheet.pictures()) {
        QString id;
        // A picture whose media part the drawing already links as an image reuses that
        // relationship.
        for (const Relationship& relationship : edit.relationships(drawingPart)) {
            if (relationship.type == u"image" && !picture.mediaPart.isEmpty() && relationship.target == picture.mediaPart)
                id = relationship.id;
        }
        // Otherwise the image bytes go to a new media part named from the format, such as
        // xl/media/image1.png, with default type image/png.
        if (id.isEmpty()) {
            const QString media = edit.newPartName(QStringLiteral("xl/media/image%1.") + picture.format);
            edit.setPart(media, picture.image);
            edit.setDefaultContentType(picture.format, QStringLiteral("image/") + picture.format);
            id = edit.addRelationship(drawingPart, QStringLiteral("image"), media);
        }
        anchors += PictureAnchor(picture, ++lastId, id);
    }
    // The fragment is parsed and appended after the anchors that were kept.
    if (!anchors.isEmpty())
        root.append_buffer(anchors.constData(), std::size_t(anchors.size()), pugi::parse_default, pugi::encoding_utf8);
    edit.setPart(drawingPart, drawing.save(), QStringLiteral("application/vnd.openxmlformats-officedocument.drawing+xml"));
    // An existing drawing keeps its worksheet element, so the worksheet XML is returned unchanged.
    if (newId.isEmpty())
        return xml;
    return SetChildElement(xml, kWorksheetChildren, "drawing", [&](const QByteArray& prefix) {
        return RelationshipElement(prefix, "drawing", newId);
    });
}

} // namespace spreadsheet
