#include "platform/spreadsheet/XmlPart.h"

#include "platform/LumoraError.h"

#include <QObject>

#include <cstring>

namespace spreadsheet {

XmlPart::XmlPart(const ZipReader& zip, const QString& name, unsigned options)
    : m_bytes(zip.read(name))
{
    const pugi::xml_parse_result result
        = m_document.load_buffer_inplace(m_bytes.data(), std::size_t(m_bytes.size()), options);
    if (!result || !root())
        throw LumoraError(QObject::tr("The part \"%1\" is not well-formed XML (%2 at byte %3).")
                              .arg(name, QString::fromUtf8(result ? "no root element" : result.description()))
                              .arg(result.offset));
}

QByteArray XmlPart::save() const
{
    struct Writer final : pugi::xml_writer {
        QByteArray bytes;
        void write(const void* data, std::size_t size) override
        {
            bytes.append(static_cast<const char*>(data), qsizetype(size));
        }
    } writer;
    m_document.save(writer, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return writer.bytes;
}

const char* LocalName(const char* name)
{
    const char* colon = std::strchr(name, ':');
    return colon ? colon + 1 : name;
}

bool Is(const pugi::xml_node& node, const char* localName)
{
    return std::strcmp(LocalName(node.name()), localName) == 0;
}

pugi::xml_node Child(const pugi::xml_node& node, const char* localName)
{
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_element && Is(child, localName))
            return child;
    }
    return {};
}

pugi::xml_attribute Attribute(const pugi::xml_node& node, const char* localName)
{
    for (pugi::xml_attribute attribute = node.first_attribute(); attribute; attribute = attribute.next_attribute()) {
        if (std::strcmp(LocalName(attribute.name()), localName) == 0)
            return attribute;
    }
    return {};
}

std::vector<Relationship> ReadRelationships(const ZipReader& zip, const QString& part)
{
    const QString relationshipsPart = RelationshipsPartName(part);
    std::vector<Relationship> relationships;
    if (!zip.contains(relationshipsPart))
        return relationships;
    const XmlPart xml(zip, relationshipsPart);
    for (pugi::xml_node node : xml.root().children()) {
        if (!Is(node, "Relationship"))
            continue;
        Relationship relationship;
        relationship.id = ToQString(node.attribute("Id").value());
        const QString type = ToQString(node.attribute("Type").value());
        relationship.type = type.mid(type.lastIndexOf(u'/') + 1);
        relationship.external = std::strcmp(node.attribute("TargetMode").value(), "External") == 0;
        const QString target = ToQString(node.attribute("Target").value());
        relationship.target = relationship.external ? target : ResolveTarget(part, target);
        relationships.push_back(relationship);
    }
    return relationships;
}

} // namespace spreadsheet
