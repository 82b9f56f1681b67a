#pragma once

#include <QByteArrayView>

#include <optional>
#include <string_view>

namespace spreadsheet {

// Walks the markup of an XML document held in memory, tag by tag, without building a
// tree or decoding anything: for rewriting a few elements of a large part and copying
// every other byte as it is. Comments, processing instructions, CDATA sections and the
// document type declaration are stepped over; text between markup is not looked at.
// The document is one that a parser has already read as well-formed UTF-8: malformed
// markup raises a SpreadsheetError naming the byte where it stops, never reads past the end.
class XmlScanner {
public:
    enum class Token { StartTag, EmptyTag, EndTag, End };

    explicit XmlScanner(QByteArrayView xml) : m_xml(xml.data(), std::size_t(xml.size())) {}

    // Moves to the next start, empty or end tag (End after the last).
    Token next();
    Token token() const { return m_token; }
    // The tag's bytes: [begin, end).
    qsizetype begin() const { return m_begin; }
    qsizetype end() const { return m_end; }
    // The element's name as written ("x:row") and without its prefix ("row").
    std::string_view name() const { return m_name; }
    std::string_view localName() const;
    // The number of elements the tag's element is in (0 for the document element).
    int depth() const { return m_depth; }
    // A start or empty tag's attribute value as written (entities not expanded), by name
    // without prefix; its bytes lie within [begin, end).
    std::optional<std::string_view> attribute(std::string_view localName) const;
    // From a start tag: moves to its element's end tag, which end() then closes.
    void skipElement();

private:
    [[noreturn]] void fail(std::size_t at) const;
    std::size_t find(std::string_view what, std::size_t from) const;

    std::string_view m_xml;
    std::size_t m_position = 0;
    Token m_token = Token::End;
    qsizetype m_begin = 0;
    qsizetype m_end = 0;
    std::string_view m_name;
    int m_depth = -1;
    int m_open = 0;   // elements open after the current tag
};

} // namespace spreadsheet
