#pragma once

#include "spreadsheet/xlsx/ZipContainer.h"

#include <QByteArray>
#include <QString>

#include <pugixml.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace spreadsheet {

// An XML part of a container, parsed in place in its own bytes. Raises a SpreadsheetError
// "The part "<name>" is not well-formed XML (<reason> at byte <offset>)."
class XmlPart {
public:
    // For reading, whitespace-only text is kept only where it is an element's one text.
    static constexpr unsigned ReadOptions = pugi::parse_default | pugi::parse_ws_pcdata_single;
    // For rewriting a part, everything is kept so that the markup comes back as it was.
    static constexpr unsigned KeepOptions = pugi::parse_full | pugi::parse_ws_pcdata;

    XmlPart(const ZipReader& zip, const QString& name, unsigned options = ReadOptions);
    // XML held elsewhere, such as one element cut out of a part named `name`.
    XmlPart(const QByteArray& xml, const QString& name, unsigned options);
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

// An XML part read in one pass as it is decompressed, without building a tree: for the
// large parts (worksheets, shared strings), so that neither a tree nor the whole part is
// held. Element and attribute names come without their namespace prefix. A malformed
// part raises as XmlPart does; internal entities expand within expat's amplification
// bounds and external ones are not loaded.
class XmlStream {
public:
    void read(const ZipReader& zip, const QString& name);
    // An attribute's value, or nullptr when the element has none of that name.
    static const char* Value(const char** attributes, const char* localName);

protected:
    ~XmlStream() = default;
    // `attributes` holds name, value, name, value, ... and ends with nullptr. `depth` is
    // the number of elements the element is in (0 for the document element).
    virtual void startElement(std::string_view name, const char** attributes, int depth) = 0;
    virtual void endElement(std::string_view name, int depth) = 0;
    // Called in startElement: endElement then has the element's text (up to its first
    // child element or its end) in text().
    void captureText() { m_capturing = true; }
    const std::string& text() const { return m_text; }

private:
    std::string m_text;
    bool m_capturing = false;
    int m_depth = 0;
};

// Names compare without their namespace prefix ("x:row" is "row").
const char* LocalName(const char* name);
bool Is(const pugi::xml_node& node, const char* localName);
pugi::xml_node Child(const pugi::xml_node& node, const char* localName);
pugi::xml_attribute Attribute(const pugi::xml_node& node, const char* localName);

inline QString ToQString(const char* text) { return QString::fromUtf8(text); }

// Text of the format's escaped string type: cell text, comments, sheet names. XML 1.0
// cannot hold most control characters, U+FFFE, U+FFFF or half a surrogate pair, and it
// reads a carriage return as a line feed: each of these is written "_xHHHH_", one UTF-16
// code unit in hex. Where the text itself has a "_xHHHH_", its "_" is written "_x005F_".
// Decoding is one pass, left to right: "_x005F_x0041_" is the text "_x0041_".
QString DecodeEscapedText(QString text);
QString EncodeEscapedText(QStringView text);
// Formula text is read as it is written, without decoding, as the common programs read
// it; only the characters XML cannot hold are encoded, to keep the part well-formed.
QString EncodeFormulaText(QStringView text);

struct Relationship {
    QString id;
    QString type;    // the last segment of the type URI: "worksheet", "styles", ...
    QString target;  // a part name, or the address of an external target
    bool external = false;
};
// The relationships of a part (none when it has no relationships part).
std::vector<Relationship> ReadRelationships(const ZipReader& zip, const QString& part);
// A part's content type, as the container's [Content_Types].xml gives it by its name or
// extension; empty when it gives none.
QString ContentTypeOf(const ZipReader& zip, const QString& part);

} // namespace spreadsheet
