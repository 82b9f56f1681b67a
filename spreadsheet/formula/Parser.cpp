/*
 * Reads spreadsheet formula text into a Node tree held by a ParsedFormula. ParseFormula rejects
 * text that is too long, then runs a Parser. The Parser's methods call one another from the lowest
 * precedence, comparison, down to primary, and each binary level shares the `level` loop, which
 * folds successive operators into one Chain node. While reading, the Parser writes unknown
 * function names and the volatile flag straight into the ParsedFormula it was given. Any text it
 * cannot read ends the parse with NotEvaluable, and recursion is counted in m_depth so that deep
 * nesting fails instead of using up the stack.
 */
#include "spreadsheet/formula/Parser.h"

#include <array>
#include <utility>

namespace spreadsheet::formula {

namespace {

// The characters that can begin a name, a function or an unquoted reference. primary sends them to
// word, and referenceOperators takes a space followed by one of them as an intersection.
bool StartsName(QChar c)
{
    return c.isLetter() || c == u'_' || c == u'\\' || c == u'$';
}

// A recursive descent over the text, lowest precedence first: comparisons, "&", "+" and
// "-", "*" and "/", "^", "%", unary signs, then the reference operators ":" and " ".
class Parser {
public:
    // Keeps references to both arguments, so the text and the ParsedFormula must outlive the
    // parse.
    Parser(const QString& text, ParsedFormula& parsed) : m_text(text), m_parsed(parsed) {}

    Node parse()
    {
        Node root = comparison();
        skipSpaces();
        // Whatever is left after the whole expression is an error. In "(1))" the second ")" is
        // left over, and the message quotes at most 10 characters from there.
        if (m_at < m_text.size())
            fail(QStringLiteral("unexpected \"%1\"").arg(m_text.mid(m_at, 10)));
        return root;
    }

private:
    // [[noreturn]] lets primary, errorLiteral and the others end on a fail call without returning
    // a value. Every syntax error leaves the parser here as NotEvaluable.
    [[noreturn]] void fail(const QString& what) const { throw NotEvaluable{what}; }

    bool skipSpaces()
    {
        // Skips only spaces, line feeds and carriage returns, not tabs. The returned flag tells
        // referenceOperators whether a space was there, which an intersection needs.
        const qsizetype from = m_at;
        while (m_at < m_text.size() && (m_text[m_at] == u' ' || m_text[m_at] == u'\n' || m_text[m_at] == u'\r'))
            ++m_at;
        return m_at > from;
    }

    QChar peek(qsizetype ahead = 0) const
    {
        // Past the end it gives a null QChar, which matches none of the characters the callers
        // compare with, so they need no length check first.
        return m_at + ahead < m_text.size() ? m_text[m_at + ahead] : QChar();
    }

    bool accept(QStringView token)
    {
        // Spaces are skipped even when the token does not match, so a failed accept still moves
        // m_at past them.
        skipSpaces();
        if (!QStringView(m_text).mid(m_at).startsWith(token))
            return false;
        m_at += token.size();
        return true;
    }

    // `left`, then `op` and `right`: a chain that `left` starts or continues. Applied from
    // left to right, "(1+2)*3" is the chain 1, +2, *3.
    static Node chained(Node left, Operator op, Node right)
    {
        // A Chain on the left is extended rather than nested, so "1*2+3" becomes one Chain (1, 2,
        // 3 with *, +), evaluated as (1*2)+3. The right operand is never extended, so in "1+2*3"
        // the Chain 2*3 stays a child. Left-to-right evaluation keeps precedence because a lower
        // level chains only after the higher level has finished its operand.
        if (left.kind != Node::Kind::Chain) {
            Node chain;
            chain.kind = Node::Kind::Chain;
            chain.children.push_back(std::move(left));
            left = std::move(chain);
        }
        left.children.push_back(std::move(right));
        left.operators.push_back(op);
        return left;
    }

    static Node unary(Operator op, Node operand)
    {
        Node node;
        node.kind = Node::Kind::Unary;
        node.op = op;
        node.children.push_back(std::move(operand));
        return node;
    }

    template<std::size_t N>
    Node level(Node (Parser::*next)(), const std::array<std::pair<const char16_t*, Operator>, N>& operators)
    {
        // One binary precedence level: read an operand with `next`, then, as long as a table token
        // follows, read another operand with `next` and chain it. Tokens are tried in table order
        // and the first match wins, so a token must come before any token that is its prefix.
        Node left = (this->*next)();
        for (;;) {
            bool found = false;
            for (const auto& [token, op] : operators) {
                if (accept(QStringView(token))) {
                    left = chained(std::move(left), op, (this->*next)());
                    found = true;
                    break;
                }
            }
            if (!found)
                return left;
        }
    }

    Node comparison()
    {
        // "<>" and "<=" precede "<", and ">=" precedes ">". If "<" came first, "1<=2" would take
        // "<" and then fail on "=2" in primary.
        static constexpr std::array<std::pair<const char16_t*, Operator>, 6> Comparisons{{
            {u"<>", Operator::NotEqual}, {u"<=", Operator::LessEqual}, {u">=", Operator::GreaterEqual},
            {u"=", Operator::Equal},     {u"<", Operator::Less},       {u">", Operator::Greater},
        }};
        return level(&Parser::concatenation, Comparisons);
    }

    Node concatenation()
    {
        static constexpr std::array<std::pair<const char16_t*, Operator>, 1> Operators{{{u"&", Operator::Concatenate}}};
        return level(&Parser::additive, Operators);
    }

    Node additive()
    {
        static constexpr std::array<std::pair<const char16_t*, Operator>, 2> Operators{
            {{u"+", Operator::Add}, {u"-", Operator::Subtract}}};
        return level(&Parser::multiplicative, Operators);
    }

    Node multiplicative()
    {
        static constexpr std::array<std::pair<const char16_t*, Operator>, 2> Operators{
            {{u"*", Operator::Multiply}, {u"/", Operator::Divide}}};
        return level(&Parser::power, Operators);
    }

    Node power()
    {
        static constexpr std::array<std::pair<const char16_t*, Operator>, 1> Operators{{{u"^", Operator::Power}}};
        return level(&Parser::percent, Operators);
    }

    Node percent()
    {
        Node operand = signed_();
        // Each "%" wraps what is before it, one level deeper.
        const int depth = m_depth;
        // deeper() is called once per "%", and m_depth is restored after the loop because these
        // levels are no recursion in the parser; "50%%" becomes Percent(Percent(50)).
        while (accept(u"%")) {
            deeper();
            operand = unary(Operator::Percent, std::move(operand));
        }
        m_depth = depth;
        return operand;
    }

    Node signed_()
    {
        // The guard counts each sign, since signs recurse here, toward MaxDepth. Signs bind
        // tighter than "^": in "-1^2", power reads Negate(1) as its left operand and builds
        // Chain(Negate(1), 2) with ^.
        const Nesting nesting(*this);
        if (accept(u"-"))
            return unary(Operator::Negate, signed_());
        if (accept(u"+"))
            return unary(Operator::Plus, signed_());
        return referenceOperators();
    }

    // "A1:B2" is one reference; ":" here joins references that are calls or names
    // (A1:INDEX(...)), and a space between two references is their intersection.
    Node referenceOperators()
    {
        Node left = primary();
        for (;;) {
            // The position before the spaces is kept so that, when neither ":" nor an intersection
            // follows, the spaces are given back. An intersection needs at least one space and
            // then a name character, a quote or "(", so "A1 +B1" stays an addition.
            const qsizetype before = m_at;
            const bool spaced = skipSpaces();
            if (peek() == u':') {
                ++m_at;
                left = chained(std::move(left), Operator::Range, primary());
            } else if (spaced && (StartsName(peek()) || peek() == u'\'' || peek() == u'(')) {
                left = chained(std::move(left), Operator::Intersection, primary());
            } else {
                m_at = before;
                return left;
            }
        }
    }

    // Parentheses, calls, signs and "%" nest at most this deep (spreadsheet programs allow
    // 64 levels of calls), so that neither reading nor evaluating runs out of stack.
    static constexpr int MaxDepth = 256;

    // Raises the depth and fails past MaxDepth; the caller must lower it again, through a Nesting
    // guard or as percent does.
    void deeper()
    {
        if (++m_depth > MaxDepth)
            fail(QStringLiteral("a formula nested too deeply"));
    }

    // Scope guard: m_depth goes up while a primary or signed_ call is active and down when it
    // returns, so m_depth is the current depth of recursion, not a count of nodes read.
    struct Nesting {
        explicit Nesting(Parser& parser) : m_parser(parser) { m_parser.deeper(); }
        ~Nesting() { --m_parser.m_depth; }
        Parser& m_parser;
    };

    Node primary()
    {
        const Nesting nesting(*this);
        skipSpaces();
        // An expression that stops where an operand is due, as in "1+", fails here.
        if (m_at >= m_text.size())
            fail(QStringLiteral("the formula ends early"));
        const QChar c = m_text[m_at];
        if (c == u'(')
            return parenthesized();
        if (c == u'"')
            return constant(Text(quoted()));
        if (c == u'#')
            return constant(errorLiteral());
        if (c == u'{')
            return arrayConstant();
        if (c == u'[')
            fail(QStringLiteral("a reference into another workbook"));
        // Digits, ".", "$" and "'" go to word as well; word then tells numbers, references,
        // sheet-qualified references and names apart.
        if (c.isDigit() || c == u'.' || c == u'$' || c == u'\'' || StartsName(c))
            return word();
        fail(QStringLiteral("unexpected \"%1\"").arg(c));
    }

    Node parenthesized()
    {
        // Skips "(". Commas inside make Union chains, so "(A1,B1)" becomes Chain(A1, B1) with
        // Union. No node marks the parentheses: a Chain from inside may be extended by operators
        // outside, and left-to-right evaluation gives the same result.
        ++m_at;
        Node inner = comparison();
        while (accept(u","))
            inner = chained(std::move(inner), Operator::Union, comparison());
        if (!accept(u")"))
            fail(QStringLiteral("a missing \")\""));
        return inner;
    }

    static Node constant(const CellValue& value)
    {
        Node node;
        node.kind = Node::Kind::Constant;
        node.constant = value;
        return node;
    }

    QString quoted()
    {
        // Serves both "..." text and '...' sheet names, since the quote is whichever character is
        // at m_at. The end lies one past the closing quote, which must match the opening one, and
        // the quoted span must be at least two characters long. Doubled quotes inside stand for
        // one: 'It''s' spans 7 characters, and its middle five, It''s, become It's.
        const qsizetype end = FormulaQuotedEnd(m_text, m_at);
        if (end > m_text.size() || m_text[end - 1] != m_text[m_at] || end - m_at < 2)
            fail(QStringLiteral("an unclosed quote"));
        const QString quote = m_text[m_at];
        QString text = m_text.mid(m_at + 1, end - m_at - 2).replace(quote + quote, quote);
        m_at = end;
        return text;
    }

    CellValue errorLiteral()
    {
        // Tries the error codes in CellError order from Null to GettingData, case-insensitively,
        // and takes the first one the text starts with. If no code matches, the parse fails.
        for (int e = int(CellError::Null); e <= int(CellError::GettingData); ++e) {
            const QString code = ErrorCode(CellError(e));
            if (QStringView(m_text).mid(m_at).startsWith(code, Qt::CaseInsensitive)) {
                m_at += code.size();
                // "#REF!A1": a reference whose sheet was deleted.
                if (CellError(e) == CellError::Ref)
                    m_at = std::max(m_at, FormulaWordEnd(m_text, m_at));
                return Error(CellError(e));
            }
        }
        fail(QStringLiteral("an unknown error value"));
    }

    Node arrayConstant()
    {
        // Skips "{". Elements are separated by "," and rows by ";", so "{1,2;3,4}" gives two rows
        // of two. A sign may precede only a number, and the only words read are TRUE and FALSE, in
        // any case.
        ++m_at;
        std::vector<std::vector<CellValue>> rows(1);
        for (;;) {
            skipSpaces();
            bool negative = false;
            if (peek() == u'-' || peek() == u'+') {
                negative = peek() == u'-';
                ++m_at;
            }
            CellValue element;
            const QChar c = peek();
            if (c == u'"' && !negative) {
                element = Text(quoted());
            } else if (c == u'#' && !negative) {
                element = errorLiteral();
            } else if (c.isDigit() || c == u'.') {
                element = Number(number() * (negative ? -1 : 1));
            } else {
                const qsizetype end = FormulaWordEnd(m_text, m_at);
                const QString word = m_text.mid(m_at, end - m_at).toUpper();
                if (negative || (word != u"TRUE" && word != u"FALSE"))
                    fail(QStringLiteral("an array constant element that is no value"));
                element = Boolean(word == u"TRUE");
                m_at = end;
            }
            rows.back().push_back(element);
            if (accept(u","))
                continue;
            if (accept(u";")) {
                rows.emplace_back();
                continue;
            }
            if (accept(u"}"))
                break;
            fail(QStringLiteral("an unclosed array constant"));
        }
        // Every row holds at least one element, because each pass of the loop adds one before a
        // "," or ";" is accepted. The first row's length therefore sizes the array, and a row of
        // another length fails while the values are copied.
        auto array = std::make_shared<Array>(int(rows.size()), int(rows.front().size()));
        for (std::size_t r = 0; r < rows.size(); ++r) {
            if (rows[r].size() != rows.front().size())
                fail(QStringLiteral("array constant rows of different lengths"));
            for (std::size_t c = 0; c < rows[r].size(); ++c)
                array->at(int(r), int(c)) = rows[r][c];
        }
        Node node;
        node.kind = Node::Kind::Array;
        node.array = std::move(array);
        return node;
    }

    double number()
    {
        qsizetype end = m_at;
        while (end < m_text.size() && (m_text[end].isDigit() || m_text[end] == u'.'))
            ++end;
        if (end < m_text.size() && (m_text[end] == u'E' || m_text[end] == u'e')) {
            qsizetype exponent = end + 1;
            if (exponent < m_text.size() && (m_text[exponent] == u'+' || m_text[exponent] == u'-'))
                ++exponent;
            if (exponent < m_text.size() && m_text[exponent].isDigit()) {
                end = exponent;
                while (end < m_text.size() && m_text[end].isDigit())
                    ++end;
            }
        }
        bool ok = false;
        const double value = m_text.mid(m_at, end - m_at).toDouble(&ok);
        if (!ok)
            fail(QStringLiteral("a number that cannot be read"));
        m_at = end;
        return value;
    }

    // A reference, with its sheet or sheets; a name; a function call; TRUE or FALSE; a
    // number.
    Node word()
    {
        Node node;
        // referenceAt is where the reference itself begins, after any sheet prefix. The prefixes
        // read are a quoted name followed by "!", a word followed by "!", and "Sheet1:Sheet3!"
        // whose first part does not start with a digit.
        qsizetype referenceAt = m_at;
        if (peek() == u'\'') {
            const qsizetype end = FormulaQuotedEnd(m_text, m_at);
            if (end >= m_text.size() || m_text[end] != u'!')
                fail(QStringLiteral("a quoted sheet name without a reference"));
            const QString sheets = quoted();
            splitSheets(sheets, node);
            referenceAt = m_at = end + 1;
        } else {
            const qsizetype end = FormulaWordEnd(m_text, m_at);
            if (end < m_text.size() && m_text[end] == u'!') {
                splitSheets(m_text.mid(m_at, end - m_at), node);
                referenceAt = end + 1;
            } else if (end < m_text.size() && m_text[end] == u':') {
                const qsizetype lastEnd = FormulaWordEnd(m_text, end + 1);
                if (lastEnd < m_text.size() && m_text[lastEnd] == u'!' && !m_text[m_at].isDigit()) {
                    splitSheets(m_text.mid(m_at, lastEnd - m_at), node);
                    referenceAt = lastEnd + 1;
                }
            }
        }
        // After a sheet prefix, an error such as #REF! makes the whole word that error constant,
        // and the sheet is dropped.
        if (referenceAt < m_text.size() && m_text[referenceAt] == u'#') {
            // "Sheet1!#REF!"
            m_at = referenceAt;
            return constant(errorLiteral());
        }
        FormulaReference reference;
        qsizetype end = 0;
        // A reference is tried before numbers, names and calls. On success the sheet from the
        // prefix is copied into the reference, and lastSheet stays on the node.
        if (ParseFormulaReference(m_text, referenceAt, reference, end)) {
            reference.sheet = node.reference.sheet;
            node.kind = Node::Kind::Reference;
            node.reference = reference;
            m_at = end;
            return node;
        }
        // After a bare "Sheet!" prefix, m_at still lies at the sheet name, so the two positions
        // differ. Such a qualified word cannot be a number, a call, TRUE or FALSE; it becomes a
        // Name with its sheet in reference.sheet.
        const bool qualified = referenceAt != m_at;
        m_at = referenceAt;
        if (!qualified && (peek().isDigit() || peek() == u'.'))
            return constant(Number(number()));
        end = FormulaWordEnd(m_text, m_at);
        if (end == m_at)
            fail(QStringLiteral("a sheet name without a reference"));
        if (end < m_text.size() && m_text[end] == u'[')
            fail(QStringLiteral("a structured reference"));
        QString name = m_text.mid(m_at, end - m_at);
        m_at = end;
        if (!qualified && peek() == u'(')
            return call(name);
        if (!qualified && (name.compare(u"TRUE", Qt::CaseInsensitive) == 0 || name.compare(u"FALSE", Qt::CaseInsensitive) == 0))
            return constant(Boolean(name.compare(u"TRUE", Qt::CaseInsensitive) == 0));
        node.kind = Node::Kind::Name;
        node.name = name;
        return node;
    }

    // "Sheet1" or "Sheet1:Sheet3".
    static void splitSheets(const QString& sheets, Node& node)
    {
        // Without a colon, lastSheet stays empty; "Sheet1:Sheet3" gives sheet "Sheet1" and
        // lastSheet "Sheet3".
        const qsizetype colon = sheets.indexOf(u':');
        node.reference.sheet = colon < 0 ? sheets : sheets.left(colon);
        node.lastSheet = colon < 0 ? QString() : sheets.mid(colon + 1);
    }

    Node call(QString name)
    {
        ++m_at;   // "("
        Node node;
        node.kind = Node::Kind::Call;
        // Both prefixes are removed, in this order and in any case, so "_xlfn.STDEV.S" is looked
        // up as "STDEV.S".
        for (const QStringView prefix : {u"_xlfn.", u"_xlws."}) {
            if (name.startsWith(prefix, Qt::CaseInsensitive))
                name.remove(0, prefix.size());
        }
        // FindFunction looks up the upper-case name, and unknownFunctions records it; duplicates
        // in that list are removed once, in ParseFormula.
        node.name = name.toUpper();
        node.function = FindFunction(node.name);
        if (!node.function)
            m_parsed.unknownFunctions.append(node.name);
        else if (node.function->flags & Function::Volatile)
            m_parsed.isVolatile = true;
        // An empty list "()" gives no children. Otherwise each empty place becomes a Missing node:
        // "F(,1)" gives Missing and 1, and "F(1,)" gives 1 and Missing.
        if (!accept(u")")) {
            for (;;) {
                skipSpaces();
                if (peek() == u',' || peek() == u')')
                    node.children.emplace_back();   // Missing
                else
                    node.children.push_back(comparison());
                if (accept(u","))
                    continue;
                if (accept(u")"))
                    break;
                fail(QStringLiteral("a missing \")\" after the arguments of %1").arg(node.name));
            }
        }
        return node;
    }

    // A reference to the caller's text. m_at is the read position and m_depth the current nesting.
    const QString& m_text;
    ParsedFormula& m_parsed;
    qsizetype m_at = 0;
    int m_depth = 0;
};

} // namespace

std::shared_ptr<const ParsedFormula> ParseFormula(const QString& text, int row, int column)
{
    // The length is checked before any parsing starts.
    if (text.size() > MaxFormulaLength)
        throw NotEvaluable{QStringLiteral("a formula longer than %1 characters").arg(MaxFormulaLength)};
    auto parsed = std::make_shared<ParsedFormula>();
    parsed->row = row;
    parsed->column = column;
    // The Parser fills unknownFunctions and isVolatile in *parsed while parse() builds the root.
    // If it throws, the shared pointer releases the partly filled ParsedFormula.
    parsed->root = Parser(text, *parsed).parse();
    parsed->unknownFunctions.removeDuplicates();
    return parsed;
}

} // namespace spreadsheet::formula
