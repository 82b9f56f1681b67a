/*
 * Parses container parts as XML in two ways. XmlPart loads a part's bytes into a pugixml tree
 * parsed in place, so it keeps those bytes for as long as the tree lives. XmlStream feeds expat
 * each decompressed piece as ZipReader yields it and calls a subclass's startElement and
 * endElement with prefix-free names and depths. The escape helpers encode and decode the format's
 * "_xHHHH_" text. ReadRelationships and ContentTypeOf build on XmlPart, and names are matched by
 * local name throughout.
 */
#include "spreadsheet/xlsx/XmlPart.h"

#include "spreadsheet/model/SpreadsheetError.h"

#include <QObject>

#include <expat.h>

#include <cstring>
#include <exception>
#include <memory>
#include <new>

namespace spreadsheet {

namespace {

SpreadsheetError NotWellFormed(const QString& part, const char* reason, qint64 offset)
{
    return SpreadsheetError(QObject::tr("The part \"%1\" is not well-formed XML (%2 at byte %3).")
                           .arg(part, QString::fromUtf8(reason)).arg(offset));
}

int HexDigit(QChar c)
{
    const char16_t u = c.unicode();
    // Accepts hex digits in either case, e.g. 'b' and 'B' both give 11.
    return u >= u'0' && u <= u'9' ? u - u'0'
           : u >= u'a' && u <= u'f' ? u - u'a' + 10
           : u >= u'A' && u <= u'F' ? u - u'A' + 10
                                    : -1;
}

// The code unit of an escape "_xHHHH_" that starts at `at`, or -1.
int EscapeAt(QStringView text, qsizetype at)
{
    // All seven units "_", "x", four digits, "_" must fit before the end; the closing '_' is
    // checked before any digit is read.
    if (text.size() - at < 7 || text[at] != u'_' || text[at + 1] != u'x' || text[at + 6] != u'_')
        return -1;
    int unit = 0;
    for (qsizetype i = at + 2; i < at + 6; ++i) {
        const int digit = HexDigit(text[i]);
        if (digit < 0)
            return -1;
        // Accumulates big-endian: "_x00A9_" reads 0, 0, 10, 9 and gives 169.
        unit = unit * 16 + digit;
    }
    return unit;
}

// Whether XML 1.0 can hold the code unit at `at`: a surrogate only together with its
// other half.
bool XmlCanHold(QStringView text, qsizetype at)
{
    const char16_t c = text[at].unicode();
    if (QChar::isHighSurrogate(c))
        return at + 1 < text.size() && text[at + 1].isLowSurrogate();
    if (QChar::isLowSurrogate(c))
        return at > 0 && text[at - 1].isHighSurrogate();
    // Outside surrogates this admits tab, LF, CR and 0x20 to 0xFFFD; the other controls below
    // 0x20, U+FFFE and U+FFFF are refused.
    return c == u'\t' || c == u'\n' || c == u'\r' || (c >= 0x20 && c < 0xFFFE);
}

// How the text is read back: decoded, or as it is written.
enum class Reading { Decoded, AsWritten };

QString Encode(QStringView text, Reading reading)
{
    QString encoded;
    encoded.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // A lone high surrogate 0xD800 becomes "_xD800_". In Decoded mode a CR becomes "_x000D_"
        // because an XML reader turns it into LF. Only the '_' of an existing escape is replaced,
        // so "_x0041_" is written "_x005F_x0041_"; the rest is copied on later passes.
        if (!XmlCanHold(text, i) || (reading == Reading::Decoded && c == u'\r'))
            encoded += QString::asprintf("_x%04X_", unsigned(c));
        else if (reading == Reading::Decoded && EscapeAt(text, i) >= 0)
            encoded += u"_x005F_";
        else
            encoded += text[i];
    }
    return encoded;
}

} // namespace

QString DecodeEscapedText(QString text)
{
    // With no "_x" anywhere there is nothing to decode, and the argument is returned as it came.
    qsizetype at = text.indexOf(u"_x");
    if (at < 0)
        return text;
    QString decoded = text.left(at);
    // After a decoded escape the scan resumes past its seven units, so decoded output is never
    // rescanned: "_x005F_x0041_" gives "_", then "x0041_" copied, i.e. "_x0041_".
    while (at < text.size()) {
        if (const int unit = EscapeAt(text, at); unit >= 0) {
            // A unit may be half a surrogate; a pair arrives as two consecutive escapes and joins
            // again here.
            decoded += QChar(char16_t(unit));
            at += 7;
        } else {
            decoded += text[at++];
        }
    }
    return decoded;
}

QString EncodeEscapedText(QStringView text)
{
    return Encode(text, Reading::Decoded);
}

QString EncodeFormulaText(QStringView text)
{
    return Encode(text, Reading::AsWritten);
}

// The whole part is decompressed into memory and parsed by the other constructor.
XmlPart::XmlPart(const ZipReader& zip, const QString& name, unsigned options)
    : XmlPart(zip.read(name), name, options)
{
}

// pugixml parses in place, writing into m_bytes and pointing its nodes into it, so the bytes must
// live and stay unchanged as long as m_document. Copying is deleted for that reason. data()
// detaches from `xml`, so the caller's bytes are not written.
XmlPart::XmlPart(const QByteArray& xml, const QString& name, unsigned options)
    : m_bytes(xml)
{
    const pugi::xml_parse_result result
        = m_document.load_buffer_inplace(m_bytes.data(), std::size_t(m_bytes.size()), options);
    // A document holding only a declaration or comments parses without error but has no root, and
    // is refused here.
    if (!result || !root())
        throw NotWellFormed(name, result ? "no root element" : result.description(), result.offset);
}

void XmlStream::read(const ZipReader& zip, const QString& name)
{
    std::unique_ptr<XML_ParserStruct, decltype(&XML_ParserFree)> parser(XML_ParserCreate("UTF-8"), XML_ParserFree);
    if (!parser)
        throw std::bad_alloc();
    // What a handler raises stops the parser and is raised again once expat has returned,
    // rather than thrown through its C frames.
    struct State {
        XmlStream* stream;
        XML_Parser parser;
        std::exception_ptr error;
        void fail()  // in a catch block
        {
            error = std::current_exception();
            XML_StopParser(parser, XML_FALSE);
        }
    } state{this, parser.get(), {}};
    // Resetting lets the same stream read another part, even after an earlier read threw midway.
    m_text.clear();
    m_capturing = false;
    m_depth = 0;
    XML_SetUserData(parser.get(), &state);
    XML_SetElementHandler(
        parser.get(),
        [](void* data, const XML_Char* name, const XML_Char** attributes) {
            auto* state = static_cast<State*>(data);
            XmlStream& stream = *state->stream;
            stream.m_text.clear();
            stream.m_capturing = false;
            try {
                // Text gathered before a child is dropped on its start, so captured text ends at
                // the first child element. The depth passed is the value before the increment, so
                // the document element gets 0.
                stream.startElement(LocalName(name), attributes, stream.m_depth++);
            } catch (...) {
                state->fail();
            }
        },
        [](void* data, const XML_Char* name) {
            auto* state = static_cast<State*>(data);
            XmlStream& stream = *state->stream;
            try {
                // The pre-decrement gives the same depth as the element's start. The text is
                // cleared afterwards so it cannot reach the parent's endElement.
                stream.endElement(LocalName(name), --stream.m_depth);
            } catch (...) {
                state->fail();
            }
            stream.m_text.clear();
            stream.m_capturing = false;
        });
    XML_SetCharacterDataHandler(parser.get(), [](void* data, const XML_Char* text, int length) {
        auto* state = static_cast<State*>(data);
        try {
            // expat may split one run of text over several calls, hence appending.
            if (state->stream->m_capturing)
                state->stream->m_text.append(text, std::size_t(length));
        } catch (...) {
            state->fail();
        }
    });
    const auto parse = [&](QByteArrayView piece, bool last) {
        // A stop from fail() makes XML_Parse fail too, so a stored handler exception is rethrown
        // first, instead of expat's own abort error.
        if (XML_Parse(parser.get(), piece.data(), int(piece.size()), last) != XML_STATUS_OK) {
            if (state.error)
                std::rethrow_exception(state.error);
            throw NotWellFormed(name, XML_ErrorString(XML_GetErrorCode(parser.get())),
                                XML_GetCurrentByteIndex(parser.get()));
        }
    };
    // Each piece is parsed as it arrives. ZipReader's own errors, such as a part too large or
    // damaged, leave read() as they are.
    zip.read(name, [&](QByteArrayView piece) { parse(piece, false); });
    // The final empty call tells expat the input has ended, so unclosed elements are reported.
    parse({}, true);
}

const char* XmlStream::Value(const char** attributes, const char* localName)
{
    // The pairs end at a null name. The first attribute whose local name matches wins, whatever
    // its prefix.
    for (; *attributes; attributes += 2) {
        if (std::strcmp(LocalName(*attributes), localName) == 0)
            return attributes[1];
    }
    return nullptr;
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
    // No indent and no declaration: format_raw writes the tree without adding whitespace.
    m_document.save(writer, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return writer.bytes;
}

const char* LocalName(const char* name)
{
    // Only the first colon splits: "a:b:c" gives "b:c".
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
        // Text, comment and other non-element children are skipped. A null node is returned when
        // none matches, and it tests false.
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
    // A part without a relationships part has none; this is not an error.
    if (!zip.contains(relationshipsPart))
        return relationships;
    const XmlPart xml(zip, relationshipsPart);
    for (pugi::xml_node node : xml.root().children()) {
        if (!Is(node, "Relationship"))
            continue;
        Relationship relationship;
        relationship.id = ToQString(node.attribute("Id").value());
        const QString type = ToQString(node.attribute("Type").value());
        // When there is no slash, lastIndexOf gives -1 and the whole type is kept.
        relationship.type = type.mid(type.lastIndexOf(u'/') + 1);
        relationship.external = std::strcmp(node.attribute("TargetMode").value(), "External") == 0;
        const QString target = ToQString(node.attribute("Target").value());
        // External targets are kept as written. Others resolve against the part's folder, e.g.
        // "worksheets/sheet1.xml" from "xl/workbook.xml" gives "xl/worksheets/sheet1.xml".
        relationship.target = relationship.external ? target : ResolveTarget(part, target);
        relationships.push_back(relationship);
    }
    return relationships;
}

QString ContentTypeOf(const ZipReader& zip, const QString& part)
{
    const QString types = QStringLiteral("[Content_Types].xml");
    if (!zip.contains(types))
        return {};
    const XmlPart xml(zip, types);
    // Override part names carry a leading slash that part names here lack. An Override returns at
    // once, while the last matching Default is only remembered, so an Override anywhere in the
    // list beats any Default.
    const QString partName = u'/' + part;
    const QString extension = part.mid(part.lastIndexOf(u'.') + 1);
    QString byExtension;
    for (pugi::xml_node node : xml.root().children()) {
        if (Is(node, "Override") && ToQString(node.attribute("PartName").value()).compare(partName, Qt::CaseInsensitive) == 0)
            return ToQString(node.attribute("ContentType").value());
        if (Is(node, "Default") && ToQString(node.attribute("Extension").value()).compare(extension, Qt::CaseInsensitive) == 0)
            byExtension = ToQString(node.attribute("ContentType").value());
    }
    return byExtension;
}

} // namespace spreadsheet
