/*
 * Implements XmlScanner as a forward-only cursor over m_xml. next() finds the next '<', steps over
 * comments, CDATA, processing instructions and the doctype, then records one tag's name, byte
 * range and kind, counting open elements in m_open to give depths. attribute() rescans the current
 * tag's bytes on demand, and skipElement() calls next() until the matching end tag. Each failure
 * goes through fail() with a byte offset.
 */
#include "spreadsheet/xlsx/XmlScanner.h"

#include "spreadsheet/model/SpreadsheetError.h"

#include <QObject>

namespace spreadsheet {

namespace {

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::string_view WithoutPrefix(std::string_view name)
{
    const std::size_t colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

} // namespace

void XmlScanner::fail(std::size_t at) const
{
    throw SpreadsheetError(QObject::tr("Its XML is malformed at byte %1.").arg(at));
}

// The position of `what` from `from`; raises when it does not occur.
std::size_t XmlScanner::find(std::string_view what, std::size_t from) const
{
    // A missing closer is reported at the end of the document, where the search ran out.
    const std::size_t at = m_xml.find(what, from);
    if (at == std::string_view::npos)
        fail(m_xml.size());
    return at;
}

XmlScanner::Token XmlScanner::next()
{
    std::size_t open;
    for (;;) {
        open = m_xml.find('<', m_position);
        if (open == std::string_view::npos) {
            // Running out of tags with elements still open is an error. Once at the end, later
            // calls keep returning End.
            if (m_open > 0)
                fail(m_xml.size());
            return m_token = Token::End;
        }
        const std::string_view rest = m_xml.substr(open);
        // A '<' as the last byte fails none of these tests and reaches the tag reader below, which
        // fails it for its empty name.
        if (rest.size() > 1 && rest[1] != '!' && rest[1] != '?')
            break;   // a tag: the common case
        if (rest.starts_with("<!--")) {
            m_position = find("-->", open + 4) + 3;
        } else if (rest.starts_with("<![CDATA[")) {
            m_position = find("]]>", open + 9) + 3;
        } else if (rest.starts_with("<?")) {
            m_position = find("?>", open + 2) + 2;
        } else if (rest.starts_with("<!")) {
            // The document type declaration, whose internal subset in [...] may hold tags.
            std::size_t i = open + 2;
            // '>' ends the declaration only outside brackets. A quoted literal is skipped whole,
            // so a '[' or '>' inside it counts for nothing.
            for (int brackets = 0; i < m_xml.size() && (m_xml[i] != '>' || brackets > 0); ++i) {
                if (m_xml[i] == '[' || m_xml[i] == ']')
                    brackets += m_xml[i] == '[' ? 1 : -1;
                else if (m_xml[i] == '"' || m_xml[i] == '\'')
                    i = find(m_xml.substr(i, 1), i + 1);
            }
            if (i >= m_xml.size())
                fail(open);
            m_position = i + 1;
        } else {
            break;
        }
    }

    const bool endTag = open + 1 < m_xml.size() && m_xml[open + 1] == '/';
    std::size_t i = open + (endTag ? 2 : 1);
    const std::size_t nameStart = i;
    while (i < m_xml.size() && !IsSpace(m_xml[i]) && m_xml[i] != '>' && m_xml[i] != '/')
        ++i;
    m_name = m_xml.substr(nameStart, i - nameStart);
    // Attribute values may hold '>' but never '<'.
    for (; i < m_xml.size() && m_xml[i] != '>'; ++i) {
        // A quoted value is jumped over to its closing quote, so its '>' does not end the tag; a
        // bare '<' inside a tag fails.
        if (m_xml[i] == '"' || m_xml[i] == '\'')
            i = find(m_xml.substr(i, 1), i + 1);
        else if (m_xml[i] == '<')
            fail(i);
    }
    if (m_name.empty() || i >= m_xml.size())
        fail(open);
    m_begin = qsizetype(open);
    m_position = i + 1;
    m_end = qsizetype(m_position);
    if (endTag) {
        if (m_open == 0)
            fail(open);
        m_depth = --m_open;
        m_token = Token::EndTag;
    } else if (m_xml[i - 1] == '/') {
        m_depth = m_open;
        m_token = Token::EmptyTag;
    } else {
        m_depth = m_open++;
        m_token = Token::StartTag;
    }
    return m_token;
}

std::string_view XmlScanner::localName() const
{
    return WithoutPrefix(m_name);
}

std::optional<std::string_view> XmlScanner::attribute(std::string_view localName) const
{
    // Attribute scanning starts just after "<" and the name, and stops before the tag's closing
    // '>'.
    std::size_t i = std::size_t(m_begin) + 1 + m_name.size();
    const std::size_t end = std::size_t(m_end) - 1;
    for (;;) {
        while (i < end && (IsSpace(m_xml[i]) || m_xml[i] == '/'))
            ++i;
        const std::size_t nameStart = i;
        while (i < end && m_xml[i] != '=' && !IsSpace(m_xml[i]))
            ++i;
        const std::string_view name = m_xml.substr(nameStart, i - nameStart);
        // The '=' and any spaces between the name and the opening quote are passed over here.
        while (i < end && m_xml[i] != '"' && m_xml[i] != '\'')
            ++i;
        if (name.empty() || i >= end)
            return std::nullopt;
        // next() already matched this quote within the tag, so the closing quote is found before
        // the tag ends.
        const std::size_t valueEnd = m_xml.find(m_xml[i], i + 1);
        // Namespace declarations are excluded, so "xmlns:x" never answers for "x". The first
        // matching attribute wins.
        if (!name.starts_with("xmlns") && WithoutPrefix(name) == localName)
            return m_xml.substr(i + 1, valueEnd - i - 1);
        i = valueEnd + 1;
    }
}

void XmlScanner::skipElement()
{
    // The end tag at the start tag's own depth closes it. Reaching End first means the element was
    // never closed.
    const int depth = m_depth;
    while (next() != Token::EndTag || m_depth != depth) {
        if (m_token == Token::End)
            fail(m_xml.size());
    }
}

} // namespace spreadsheet
