#pragma once

#include "platform/spreadsheet/ZipContainer.h"

#include <QByteArray>
#include <QString>

#include <pugixml.hpp>

#include <vector>

namespace spreadsheet {

// An XML part of a container, parsed in place in its own bytes. Raises a LumoraError
// "The part "<name>" is not well-formed XML (<reason> at byte <offset>)."
class XmlPart {
public:
    // For reading, whitespace-only text is kept only where it is an element's one text.
    static constexpr unsigned ReadOptions = pugi::parse_default | pugi::parse_ws_pcdata_single;
    // For rewriting a part, everything is kept so that the markup comes back as it was.
    static constexpr unsigned KeepOptions = pugi::parse_full | pugi::parse_ws_pcdata;

    XmlPart(const ZipReader& zip, const QString& name, unsigned options = ReadOptions);
    XmlPart(const XmlPart&) = delete;
    XmlPart& operator=(const XmlPart&) = delete;

    // The document element.
    pugi::xml_node root() const { return m_document.document_element(); }
    // The part's XML as UTF-8, without indentation added.
    QByteArray save() const;

private:
    QByteArray m_bytes;
    pugi::xml_document m_document;
};

// Names compare without their namespace prefix ("x:row" is "row").
const char* LocalName(const char* name);
bool Is(const pugi::xml_node& node, const char* localName);
pugi::xml_node Child(const pugi::xml_node& node, const char* localName);
pugi::xml_attribute Attribute(const pugi::xml_node& node, const char* localName);

inline QString ToQString(const char* text) { return QString::fromUtf8(text); }

struct Relationship {
    QString id;
    QString type;    // the last segment of the type URI: "worksheet", "styles", ...
    QString target;  // a part name, or the address of an external target
    bool external = false;
};
// The relationships of a part (none when it has no relationships part).
std::vector<Relationship> ReadRelationships(const ZipReader& zip, const QString& part);

} // namespace spreadsheet
