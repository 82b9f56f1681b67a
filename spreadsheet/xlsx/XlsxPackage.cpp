/*
 * Keeps a set of edits on top of a package read through a ZipReader. Replaced bytes live in
 * m_parts and deleted names in m_removed, both held by reference from the caller; parsed
 * content-type and relationship parts are cached in m_xml. part() and contains() prefer edits and
 * hide removed parts. Content types and relationships are changed in the cached XML, which only
 * finish() saves into m_parts, so finish() must run before the caller uses the parts. The free
 * functions map formats to main-part content types and splice a direct child into a part's text
 * with XmlScanner, leaving the other bytes as they were.
 */
#include "spreadsheet/xlsx/XlsxPackage.h"

#include "spreadsheet/model/SpreadsheetError.h"
#include "spreadsheet/xlsx/XmlScanner.h"

#include <QObject>

#include <algorithm>
#include <array>
#include <cstring>

namespace spreadsheet {

namespace {

const QString kContentTypes = QStringLiteral("[Content_Types].xml");

// A relationship's target as the source part's relationships write it: relative to the
// source's folder.
QString RelativeTarget(const QString& source, const QString& target)
{
    // Source "xl/worksheets/sheet1.xml" and target "xl/comments1.xml" drop the shared "xl",
    // leaving from [worksheets] and to [comments1.xml], which gives "../comments1.xml".
    QStringList from = source.split(u'/', Qt::SkipEmptyParts);
    from.removeLast();
    QStringList to = target.split(u'/', Qt::SkipEmptyParts);
    // to.size() > 1 keeps the file name from being stripped as a shared folder.
    while (!from.isEmpty() && to.size() > 1 && from.first() == to.first()) {
        from.removeFirst();
        to.removeFirst();
    }
    return QStringLiteral("../").repeated(from.size()) + to.join(u'/');
}

} // namespace

PackageEdit::PackageEdit(const ZipReader& zip, std::map<QString, QByteArray>& parts, std::vector<QString>& removed)
    : m_zip(zip), m_parts(parts), m_removed(removed)
{
}

PackageEdit::~PackageEdit() = default;

QByteArray PackageEdit::part(const QString& name) const
{
    // Parts held in m_xml are not seen here until finish() saves them into m_parts.
    const auto edited = m_parts.find(name);
    if (edited != m_parts.end())
        return edited->second;
    return contains(name) ? m_zip.read(name) : QByteArray();
}

bool PackageEdit::contains(const QString& name) const
{
    // Edited names match exactly, while removed names are compared case-insensitively.
    if (m_parts.count(name))
        return true;
    const bool removed = std::any_of(m_removed.begin(), m_removed.end(),
                                     [&](const QString& part) { return part.compare(name, Qt::CaseInsensitive) == 0; });
    return !removed && m_zip.contains(name);
}

XmlPart& PackageEdit::xml(const QString& name, const char* emptyDocument)
{
    // The first call for a name parses it once; later calls return the same object, so edits
    // accumulate on it.
    std::unique_ptr<XmlPart>& xml = m_xml[name];
    if (!xml) {
        // emptyDocument is used only when the part is absent. Content types pass "", so they rely
        // on the part existing.
        const QByteArray bytes = contains(name) ? part(name) : QByteArray(emptyDocument);
        xml = std::make_unique<XmlPart>(bytes, name, XmlPart::KeepOptions);
    }
    return *xml;
}

void PackageEdit::setPart(const QString& name, const QByteArray& bytes, const QString& contentType)
{
    m_parts[name] = bytes;
    // Storing a part undoes an earlier removal of that name.
    std::erase_if(m_removed, [&](const QString& part) { return part.compare(name, Qt::CaseInsensitive) == 0; });
    if (!contentType.isEmpty())
        setContentType(name, contentType);
}

void PackageEdit::setContentType(const QString& name, const QString& contentType)
{
    pugi::xml_node types = xml(kContentTypes, "").root();
    // Overrides name parts with a leading slash and are matched case-insensitively. An existing
    // override gets its ContentType replaced.
    const QString partName = u'/' + name;
    pugi::xml_node override = types.find_child([&](const pugi::xml_node& node) {
        return Is(node, "Override") && ToQString(node.attribute("PartName").value()).compare(partName, Qt::CaseInsensitive) == 0;
    });
    if (!override) {
        override = types.append_child("Override");
        override.append_attribute("PartName") = partName.toUtf8().constData();
        override.append_attribute("ContentType");
    }
    override.attribute("ContentType") = contentType.toUtf8().constData();
}

void PackageEdit::removePart(const QString& name)
{
    // The part and its relationships part leave the edits and the cache, but only names the zip
    // holds are recorded as removed. Relationships in other parts that point here are not touched.
    m_parts.erase(name);
    for (const QString& part : {name, RelationshipsPartName(name)}) {
        if (m_zip.contains(part))
            m_removed.push_back(part);
        m_parts.erase(part);
        m_xml.erase(part);
    }
    pugi::xml_node types = xml(kContentTypes, "").root();
    for (pugi::xml_node node = types.first_child(); node;) {
        const pugi::xml_node next = node.next_sibling();
        if (Is(node, "Override") && ToQString(node.attribute("PartName").value()).compare(u'/' + name, Qt::CaseInsensitive) == 0)
            types.remove_child(node);
        node = next;
    }
}

QString PackageEdit::newPartName(const QString& pattern) const
{
    // The first number whose name is absent wins: with xl/comments1.xml present,
    // "xl/comments%1.xml" gives xl/comments2.xml. A name freed by removePart can be reused.
    for (int number = 1;; ++number) {
        const QString name = pattern.arg(number);
        if (!contains(name))
            return name;
    }
}

void PackageEdit::setDefaultContentType(const QString& extension, const QString& contentType)
{
    pugi::xml_node types = xml(kContentTypes, "").root();
    // An extension that already has a Default keeps it, even with a different type.
    const bool known = types.find_child([&](const pugi::xml_node& node) {
        return Is(node, "Default") && ToQString(node.attribute("Extension").value()).compare(extension, Qt::CaseInsensitive) == 0;
    });
    if (known)
        return;
    // Defaults go before the overrides.
    const pugi::xml_node firstOverride = types.find_child([](const pugi::xml_node& node) { return Is(node, "Override"); });
    pugi::xml_node node = firstOverride ? types.insert_child_before("Default", firstOverride) : types.append_child("Default");
    node.append_attribute("Extension") = extension.toUtf8().constData();
    node.append_attribute("ContentType") = contentType.toUtf8().constData();
}

void PackageEdit::removeDefaultContentType(const QString& contentType)
{
    pugi::xml_node types = xml(kContentTypes, "").root();
    for (pugi::xml_node node = types.first_child(); node;) {
        const pugi::xml_node next = node.next_sibling();
        // Every Default whose ContentType matches exactly is removed.
        if (Is(node, "Default") && ToQString(node.attribute("ContentType").value()) == contentType)
            types.remove_child(node);
        node = next;
    }
}

std::vector<Relationship> PackageEdit::relationships(const QString& source)
{
    std::vector<Relationship> relationships;
    const QString name = RelationshipsPartName(source);
    // m_xml is checked first, so relationships added during this edit but not yet saved are seen.
    if (!m_xml.count(name) && !contains(name))
        return relationships;
    for (pugi::xml_node node : xml(name, "").root().children()) {
        if (!Is(node, "Relationship"))
            continue;
        const QString type = ToQString(node.attribute("Type").value());
        const bool external = std::strcmp(node.attribute("TargetMode").value(), "External") == 0;
        const QString target = ToQString(node.attribute("Target").value());
        // The type keeps only the segment after the last '/', such as "comments". Internal targets
        // are resolved against the source through ResolveTarget; external ones stay verbatim.
        relationships.push_back({ToQString(node.attribute("Id").value()), type.mid(type.lastIndexOf(u'/') + 1),
                                 external ? target : ResolveTarget(source, target), external});
    }
    return relationships;
}

QString PackageEdit::addRelationship(const QString& source, const QString& type, const QString& target, bool external)
{
    const std::vector<Relationship> existing = relationships(source);
    QString id;
    // The search starts at one past the count and moves up until it finds a free id: existing rId1
    // and rId3 start at rId3, which is taken, so rId4.
    for (int number = int(existing.size()) + 1; id.isEmpty(); ++number) {
        const QString candidate = QStringLiteral("rId%1").arg(number);
        if (std::none_of(existing.begin(), existing.end(), [&](const Relationship& r) { return r.id == candidate; }))
            id = candidate;
    }
    // A source without a relationships part gets one from this template.
    pugi::xml_node root = xml(RelationshipsPartName(source),
                              R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)" "\n"
                              R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"/>)").root();
    pugi::xml_node node = root.append_child("Relationship");
    node.append_attribute("Id") = id.toUtf8().constData();
    node.append_attribute("Type") = (QString::fromLatin1(kRelationshipsNamespace) + u'/' + type).toUtf8().constData();
    node.append_attribute("Target") = (external ? target : RelativeTarget(source, target)).toUtf8().constData();
    if (external)
        node.append_attribute("TargetMode") = "External";
    return id;
}

void PackageEdit::removeRelationships(const QString& source, const std::function<bool(const Relationship&)>& remove)
{
    const std::vector<Relationship> existing = relationships(source);
    if (existing.empty())
        return;
    pugi::xml_node root = xml(RelationshipsPartName(source), "").root();
    for (const Relationship& relationship : existing) {
        if (!remove(relationship))
            continue;
        // Matches are removed by Id from the cached relationships XML.
        root.remove_child(root.find_child_by_attribute("Id", relationship.id.toUtf8().constData()));
    }
}

void PackageEdit::finish()
{
    // Saves every cached XML part into m_parts and empties the cache.
    for (const auto& [name, xml] : m_xml)
        m_parts[name] = xml->save();
    m_xml.clear();
}

// ---- Formats ----

namespace {

constexpr std::array<std::pair<FileFormat, const char*>, 4> kMainPartContentTypes{{
    {FileFormat::Workbook, "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"},
    {FileFormat::MacroWorkbook, "application/vnd.ms-excel.sheet.macroEnabled.main+xml"},
    {FileFormat::Template, "application/vnd.openxmlformats-officedocument.spreadsheetml.template.main+xml"},
    {FileFormat::MacroTemplate, "application/vnd.ms-excel.template.macroEnabled.main+xml"}}};

} // namespace

QString MainPartContentType(FileFormat format)
{
    for (const auto& [known, type] : kMainPartContentTypes) {
        if (known == format)
            return QString::fromLatin1(type);
    }
    // A format not in the table gives an empty content type.
    return {};
}

FileFormat MainPartFormat(const QString& contentType)
{
    for (const auto& [format, type] : kMainPartContentTypes) {
        if (contentType == QLatin1String(type))
            return format;
    }
    // An unknown content type falls back to Workbook.
    return FileFormat::Workbook;
}

// ---- Worksheet elements ----

QByteArray SetChildElement(const QByteArray& xml, std::span<const std::string_view> order, std::string_view localName,
                           const std::function<QByteArray(const QByteArray& prefix)>& element)
{
    // A name not in order gets order.size(), so unlisted elements never count as coming after
    // localName.
    const auto orderOf = [&](std::string_view name) { return std::size_t(std::find(order.begin(), order.end(), name) - order.begin()); };
    const std::size_t place = orderOf(localName);
    XmlScanner scanner(xml);
    QByteArray prefix;
    while (scanner.next() != XmlScanner::Token::End) {
        // The root's start tag gives the prefix: "x:worksheet" yields "x:", which new elements
        // reuse.
        if (scanner.depth() == 0 && scanner.token() != XmlScanner::Token::EndTag) {
            const std::string_view name = scanner.name();
            prefix = QByteArray(name.data(), qsizetype(name.size() - scanner.localName().size()));
            continue;
        }
        const bool closesRoot = scanner.depth() == 0 && scanner.token() == XmlScanner::Token::EndTag;
        // Only the root's direct children and its end tag are examined.
        if (!closesRoot && (scanner.depth() != 1 || scanner.token() == XmlScanner::Token::EndTag))
            continue;
        const std::string_view name = scanner.localName();
        // An existing element is cut out whole, with its content for a start tag, and replaced; an
        // empty callback result removes it.
        if (!closesRoot && name == localName) {   // the part's own, replaced
            const qsizetype begin = scanner.begin();
            if (scanner.token() == XmlScanner::Token::StartTag)
                scanner.skipElement();
            return xml.left(begin) + element(prefix) + xml.mid(scanner.end());
        }
        // Elements the schema does not list (mc:AlternateContent) are stepped over.
        if (closesRoot || (orderOf(name) > place && orderOf(name) < order.size())) {
            const QByteArray added = element(prefix);
            return added.isEmpty() ? xml : xml.left(scanner.begin()) + added + xml.mid(scanner.begin());
        }
    }
    // The scan ran out before the root's end tag.
    throw SpreadsheetError(QObject::tr("The part has no end."));
}

QByteArray ChildElementAttribute(const QByteArray& xml, std::string_view localName, std::string_view attribute)
{
    XmlScanner scanner(xml);
    while (scanner.next() != XmlScanner::Token::End) {
        // Only the first direct child with this local name is read; if it is missing or lacks the
        // attribute, the result is empty.
        if (scanner.depth() == 1 && scanner.token() != XmlScanner::Token::EndTag && scanner.localName() == localName) {
            const auto value = scanner.attribute(attribute);
            return value ? QByteArray(value->data(), qsizetype(value->size())) : QByteArray();
        }
    }
    return {};
}

QByteArray XmlEscaped(const QString& text)
{
    // Newlines become "&#10;" so attribute values keep their line breaks, after the HTML escaping
    // of &, <, > and quotes.
    return text.toHtmlEscaped().replace(u'\n', QStringLiteral("&#10;")).toUtf8();
}

} // namespace spreadsheet
