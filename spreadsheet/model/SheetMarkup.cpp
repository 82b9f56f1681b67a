/*
 * Handles a sheet's non-cell markup: it hashes and checks passwords for sheet and workbook
 * protection, finds comments and link targets, loads pictures from files, and makes the undoable
 * edits of comments, links, pictures, conditional formats and protection. Each edit copies the
 * member, changes the copy and hands it to pushMarkupChange. That pushes a swap onto the undo
 * stack only when the value differs, with a callback that sets the matching edited mark and emits
 * markupChanged. Comment, link and picture edits pass through markupSheet and then Unprotected, so
 * they are refused on non-worksheets and on protected sheets. Conditional formats and protection
 * itself only need a worksheet.
 */
#include "spreadsheet/model/SheetMarkup.h"

#include "platform/RegularFile.h"
#include "spreadsheet/model/SpreadsheetError.h"
#include "spreadsheet/model/SwapCommand.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QImageReader>
#include <QRandomGenerator>
#include <QUndoStack>

#include <algorithm>
#include <array>
#include <tuple>

namespace spreadsheet {

// ---- Passwords ----

namespace {

// The spin count given to every password hashed here; PasswordMatches uses whatever count the
// stored hash names instead.
constexpr int kSpinCount = 100000;

// Writes each UTF-16 code unit as two bytes, low byte first, so "A" (0x0041) becomes 41 00.
QByteArray Utf16LE(const QString& text)
{
    QByteArray bytes;
    bytes.reserve(text.size() * 2);
    for (const QChar c : text) {
        bytes += char(c.unicode() & 0xFF);
        bytes += char(c.unicode() >> 8);
    }
    return bytes;
}

// The hash of the salted password, then of each hash with the iteration's number
// (4 bytes, little-endian) after it.
QByteArray SpunHash(QCryptographicHash::Algorithm algorithm, const QByteArray& salt, const QString& password,
                    int spinCount)
{
    // The first round hashes the salt followed by the password's UTF-16LE bytes; a spinCount of 0
    // returns just this hash.
    QCryptographicHash hash(algorithm);
    hash.addData(salt);
    hash.addData(Utf16LE(password));
    QByteArray result = hash.result();
    // Each later round hashes the previous result followed by the round's number, so round 1
    // appends the bytes 01 00 00 00.
    for (quint32 i = 0; i < quint32(spinCount); ++i) {
        hash.reset();
        hash.addData(result);
        const std::array<char, 4> iteration{char(i & 0xFF), char((i >> 8) & 0xFF), char((i >> 16) & 0xFF), char(i >> 24)};
        hash.addData(QByteArrayView(iteration.data(), 4));
        result = hash.result();
    }
    return result;
}

// Names are matched without regard to case; an unknown name gives nullopt, which PasswordMatches
// treats as a mismatch.
std::optional<QCryptographicHash::Algorithm> HashAlgorithm(const QString& name)
{
    static const std::pair<QStringView, QCryptographicHash::Algorithm> known[] = {
        {u"SHA-512", QCryptographicHash::Sha512}, {u"SHA-384", QCryptographicHash::Sha384},
        {u"SHA-256", QCryptographicHash::Sha256}, {u"SHA-1", QCryptographicHash::Sha1},
        {u"MD5", QCryptographicHash::Md5}};
    for (const auto& [knownName, algorithm] : known) {
        if (name.compare(knownName, Qt::CaseInsensitive) == 0)
            return algorithm;
    }
    return std::nullopt;
}

} // namespace

// An empty password gives an empty PasswordHash, meaning no password. Otherwise a fresh 16-byte
// system-random salt is drawn, so hashing the same password twice gives different hashes; only
// PasswordMatches can compare them.
PasswordHash HashPassword(const QString& password)
{
    if (password.isEmpty())
        return {};
    PasswordHash hash;
    hash.algorithm = QStringLiteral("SHA-512");
    hash.salt.resize(16);
    QRandomGenerator::system()->generate(hash.salt.begin(), hash.salt.end());
    hash.spinCount = kSpinCount;
    hash.hash = SpunHash(QCryptographicHash::Sha512, hash.salt, password, kSpinCount);
    return hash;
}

// An empty stored hash matches any password, including an empty one.
bool PasswordMatches(const PasswordHash& hash, const QString& password)
{
    if (hash.isEmpty())
        return true;
    // A stored salted hash takes precedence; the legacy 16-bit value is checked only when there
    // are no hash bytes.
    if (!hash.hash.isEmpty()) {
        const auto algorithm = HashAlgorithm(hash.algorithm);
        // A file may ask for any number of spins; more than ten million would hang the window.
        return algorithm && hash.spinCount >= 0 && hash.spinCount <= 10000000
               && SpunHash(*algorithm, hash.salt, password, hash.spinCount) == hash.hash;
    }
    // Here `legacy` is nonzero, because isEmpty() was false and `hash` is empty.
    return LegacyPasswordHash(password) == hash.legacy;
}

// An empty password gives 0, the value PasswordHash reads as no legacy hash.
std::uint16_t LegacyPasswordHash(const QString& password)
{
    if (password.isEmpty())
        return 0;
    // Each character's low byte rotated left by its position within 15 bits.
    const QByteArray bytes = password.toLatin1();
    std::uint16_t hash = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        // The shift is (i + 1) % 15, so position 14 is not shifted. Bits pushed past bit 14 wrap
        // to the bottom: byte 0x80 at i = 8 shifts to 0x10000, which folds to 0x0002.
        const std::uint32_t shifted = std::uint32_t(std::uint8_t(bytes[i])) << ((i + 1) % 15);
        hash ^= std::uint16_t((shifted & 0x7FFF) | (shifted >> 15));
    }
    // After the loop, the password's length and a fixed constant are XORed in.
    return std::uint16_t(hash ^ std::uint16_t(bytes.size()) ^ 0xCE4B);
}

// ---- Comments and links ----

std::optional<CellPlace> NextComment(const Workbook& workbook, int sheet, int row, int column, bool forward)
{
    // Collects every comment of every sheet and sorts them by sheet, then row, then column, so
    // navigation crosses sheets.
    std::vector<CellPlace> places;
    for (int s = 0; s < workbook.sheetCount(); ++s) {
        for (const Comment& comment : workbook.sheet(s).comments())
            places.push_back({s, comment.row, comment.column});
    }
    if (places.empty())
        return std::nullopt;
    const auto key = [](const CellPlace& p) { return std::tuple{p.sheet, p.row, p.column}; };
    std::sort(places.begin(), places.end(), [&](const CellPlace& a, const CellPlace& b) { return key(a) < key(b); });
    const CellPlace from{sheet, row, column};
    // Going forward gives the first comment strictly after the given cell, wrapping to the first
    // one. Going back gives the last comment strictly before it, wrapping to the last. With
    // comments at (0,2,1) and (1,0,0), moving forward from (1,0,0) wraps to (0,2,1).
    if (forward) {
        const auto next = std::upper_bound(places.begin(), places.end(), from,
                                           [&](const CellPlace& a, const CellPlace& b) { return key(a) < key(b); });
        return next != places.end() ? *next : places.front();
    }
    const auto next = std::lower_bound(places.begin(), places.end(), from,
                                       [&](const CellPlace& a, const CellPlace& b) { return key(a) < key(b); });
    return next != places.begin() ? *std::prev(next) : places.back();
}

std::optional<CellPlace> LinkPlace(const Workbook& workbook, int currentSheet, const QString& location)
{
    // "'It''s'!A1": a quoted sheet name doubles its quotes.
    const auto place = [&](const QString& reference) -> std::optional<CellPlace> {
        // The last '!' splits sheet from cells. With no '!', bang is -1, the current sheet is used
        // and mid(0) takes the whole text.
        const qsizetype bang = reference.lastIndexOf(u'!');
        int sheet = currentSheet;
        if (bang >= 0) {
            QString name = reference.left(bang);
            // Only a name wrapped in single quotes at both ends is unquoted and has its doubled
            // quotes undone.
            if (name.size() >= 2 && name.startsWith(u'\'') && name.endsWith(u'\''))
                name = name.mid(1, name.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
            sheet = workbook.sheetIndex(name);
        }
        CellRange range;
        // An unknown sheet name (index < 0) or an unparsable reference gives nullopt. Otherwise
        // the result is the top-left cell of the range.
        if (sheet < 0 || !ParseRangeReference(QStringView(reference).mid(bang + 1), range))
            return std::nullopt;
        return CellPlace{sheet, range.firstRow, range.firstColumn};
    };
    // The text is tried as a cell reference first. After that comes the first defined name, in
    // list order, that matches it without case and is either workbook-wide or local to the current
    // sheet. That name's formula is then resolved the same way.
    if (const auto cell = place(location.trimmed()))
        return cell;
    for (const DefinedName& name : workbook.definedNames()) {
        if (name.name.compare(location.trimmed(), Qt::CaseInsensitive) == 0 && (name.sheet < 0 || name.sheet == currentSheet))
            return place(name.formula.trimmed());
    }
    return std::nullopt;
}

// A linear search; at most one comment is expected per cell, and nullptr means none.
const Comment* Sheet::commentAt(int row, int column) const
{
    const auto it = std::find_if(m_comments.begin(), m_comments.end(),
                                 [&](const Comment& c) { return c.row == row && c.column == column; });
    return it != m_comments.end() ? &*it : nullptr;
}

// Gives the first link whose range contains the cell; nullptr when none does.
const Hyperlink* Sheet::hyperlinkAt(int row, int column) const
{
    const auto it = std::find_if(m_hyperlinks.begin(), m_hyperlinks.end(),
                                 [&](const Hyperlink& link) { return link.range.contains(row, column); });
    return it != m_hyperlinks.end() ? &*it : nullptr;
}

// ---- Pictures ----

Picture PictureFromFile(const QString& path, int row, int column)
{
    const auto error = [&](const QString& reason) {
        return SpreadsheetError(QObject::tr("Cannot insert the picture \"%1\". %2").arg(path, reason));
    };
    // Files over 64 MiB (64 << 20 bytes) are refused by ReadRegularFile before any decoding.
    constexpr qint64 kMaxPictureBytes = qint64(64) << 20;
    FileContents file = ReadRegularFile(path, kMaxPictureBytes);
    if (!file.ok())
        throw error(file.error);
    QBuffer buffer(&file.bytes);
    // The reader detects the format from the bytes themselves, not from the file's extension.
    QImageReader reader(&buffer);
    const QByteArray format = reader.format();
    const QSize size = reader.size();
    // The format must be one of the four that Picture supports, its size must be known and
    // non-empty, and the reader must be able to read it.
    if (!QList<QByteArray>{"png", "jpeg", "gif", "bmp"}.contains(format) || size.isEmpty() || !reader.canRead())
        throw error(QObject::tr("It is not a PNG, JPEG, GIF or BMP picture."));
    Picture picture;
    picture.row = row;
    picture.column = column;
    // The picture starts at its pixel size in EMU: a 200 × 100 pixel image becomes 1905000 ×
    // 952500. Its offset stays 0 and mediaPart stays empty, as for a new picture.
    picture.width = size.width() * EmuPerPixel;
    picture.height = size.height() * EmuPerPixel;
    picture.image = file.bytes;
    picture.format = QString::fromLatin1(format);
    picture.name = QFileInfo(path).fileName();
    return picture;
}

// ---- Editing ----

Sheet& Workbook::markupSheet(int sheet)
{
    // at() throws std::out_of_range for a sheet index outside the list; non-worksheets are refused
    // with a SpreadsheetError.
    Sheet& target = *m_content.sheets.at(std::size_t(sheet));
    if (!target.isWorksheet())
        throw SpreadsheetError(tr("The sheet \"%1\" has no cells to annotate.").arg(target.name()));
    return target;
}

// A protected sheet keeps its comments, links and pictures as they are.
static Sheet& Unprotected(Sheet& sheet)
{
    // Only the sheet's protection flag counts, not the locked flags of cells.
    if (sheet.protection().on)
        throw SpreadsheetError(QObject::tr("The sheet \"%1\" is protected: its comments, links and pictures cannot be "
                                           "changed. Unprotect the sheet first.").arg(sheet.name()));
    return sheet;
}

// An equal value pushes nothing, so an edit that changes nothing leaves no undo step. A sheet of
// -1 is used for workbook-level changes and is passed on to markupChanged as it is.
template <typename Value>
void Workbook::pushMarkupChange(int sheet, const QString& name, Value& member, Value value, bool& edited)
{
    if (member == value)
        return;
    PushSwap(*m_undoStack, name, member, std::move(value), [this, sheet, &edited] {
        edited = true;
        emit markupChanged(sheet);
    });
}

void Workbook::setConditionalFormats(int sheet, std::vector<ConditionalFormat> formats, const QString& name)
{
    Sheet& target = markupSheet(sheet);
    // Every format must name at least one range; one empty entry rejects the whole list.
    if (std::any_of(formats.begin(), formats.end(), [](const ConditionalFormat& format) { return format.ranges.empty(); }))
        throw SpreadsheetError(tr("A conditional format needs the cells it applies to."));
    pushMarkupChange(sheet, name, target.m_conditionalFormats, std::move(formats), target.m_markupEdits.conditionalFormats);
}

// Empty text deletes the cell's comment; otherwise the existing comment's author and text are
// replaced, or a new comment is appended.
void Workbook::setComment(int sheet, int row, int column, const QString& author, const RichText& text)
{
    Sheet& target = Unprotected(markupSheet(sheet));
    std::vector<Comment> comments = target.m_comments;
    const auto at = std::find_if(comments.begin(), comments.end(),
                                 [&](const Comment& c) { return c.row == row && c.column == column; });
    const bool existed = at != comments.end();
    if (text.text.isEmpty()) {
        // Deleting a comment that isn't there does nothing and pushes no step.
        if (!existed)
            return;
        comments.erase(at);
    } else if (existed) {
        at->author = author;
        at->text = text;
    } else {
        comments.push_back({row, column, author, text});
    }
    const QString name = text.text.isEmpty() ? tr("Delete Comment") : existed ? tr("Edit Comment") : tr("New Comment");
    pushMarkupChange(sheet, name, target.m_comments, std::move(comments), target.m_markupEdits.comments);
}

// Removes every comment inside the range; if none lies there, pushMarkupChange sees an equal list
// and pushes nothing.
void Workbook::deleteComments(int sheet, const CellRange& range)
{
    Sheet& target = Unprotected(markupSheet(sheet));
    std::vector<Comment> comments = target.m_comments;
    std::erase_if(comments, [&](const Comment& c) { return range.contains(c.row, c.column); });
    pushMarkupChange(sheet, tr("Delete Comment"), target.m_comments, std::move(comments), target.m_markupEdits.comments);
}

// An empty password still turns protection on, with an empty hash, so unprotectSheet will then
// accept any password.
void Workbook::protectSheet(int sheet, const QString& password)
{
    Sheet& target = markupSheet(sheet);
    pushMarkupChange(sheet, tr("Protect Sheet"), target.m_protection, SheetProtection{true, HashPassword(password)},
                     target.m_markupEdits.protection);
}

// The check comes before the push, so a wrong password leaves the sheet and the undo stack
// unchanged.
void Workbook::unprotectSheet(int sheet, const QString& password)
{
    Sheet& target = markupSheet(sheet);
    if (!PasswordMatches(target.m_protection.password, password))
        throw SpreadsheetError(tr("The password is not the one that protects the sheet \"%1\".").arg(target.name()));
    pushMarkupChange(sheet, tr("Unprotect Sheet"), target.m_protection, SheetProtection{},
                     target.m_markupEdits.protection);
}

// A cell counts as protected only while its sheet is protected and its effective format is locked.
bool Workbook::isCellProtected(int sheet, int row, int column) const
{
    return this->sheet(sheet).protection().on && cellFormat(sheet, row, column).locked;
}

// Throws for the first locked cell of the range while the sheet is protected; nothing is checked
// on an unprotected sheet or an empty range.
void Workbook::checkUnprotected(int sheet, const CellRange& range) const
{
    const Sheet& target = this->sheet(sheet);
    if (!target.protection().on || range.isEmpty())
        return;
    const auto refuse = [&](int row, int column) {
        return SpreadsheetError(tr("The cell %1 is locked on the protected sheet \"%2\". Unprotect the sheet to "
                                   "change it.").arg(CellReference(row, column), target.name()));
    };
    constexpr qint64 kMaxCellsChecked = 1 << 20;
    // The product is computed in qint64 because a whole sheet's rows times columns can exceed int.
    // Ranges of up to 1048576 cells are checked cell by cell, so 1000 × 1000 cells still are.
    if (qint64(range.lastRow - range.firstRow + 1) * (range.lastColumn - range.firstColumn + 1) <= kMaxCellsChecked) {
        for (int row = range.firstRow; row <= range.lastRow; ++row) {
            for (int column = range.firstColumn; column <= range.lastColumn; ++column) {
                if (cellFormat(sheet, row, column).locked)
                    throw refuse(row, column);
            }
        }
        return;
    }
    // Whole rows and columns: the cells the sheet has, and the default format of the others.
    for (const Row& row : target.rows()) {
        for (const Cell& cell : row.cells) {
            if (range.contains(row.index, cell.column) && cellFormat(sheet, row.index, cell.column).locked)
                throw refuse(row.index, cell.column);
        }
    }
    // If that format is locked, the range's top-left cell is reported as locked.
    if (m_content.cellFormats.front().locked)
        throw refuse(range.firstRow, range.firstColumn);
}

// Sets `structure` with the new password; markupChanged is emitted with -1 because no sheet is
// concerned.
void Workbook::protectWorkbook(const QString& password)
{
    pushMarkupChange(-1, tr("Protect Workbook"), m_content.workbookProtection,
                     WorkbookProtection{true, HashPassword(password)}, m_content.workbookProtectionEdited);
}

void Workbook::unprotectWorkbook(const QString& password)
{
    // Same order as unprotectSheet: the password is checked before anything is pushed.
    if (!PasswordMatches(m_content.workbookProtection.password, password))
        throw SpreadsheetError(tr("The password is not the one that protects the workbook."));
    pushMarkupChange(-1, tr("Unprotect Workbook"), m_content.workbookProtection, WorkbookProtection{},
                     m_content.workbookProtectionEdited);
}

void Workbook::checkStructureEditable() const
{
    // Called by insertSheet, deleteSheet and setSheetHidden before anything else.
    if (m_content.workbookProtection.structure)
        throw SpreadsheetError(tr("The workbook's structure is protected: sheets cannot be added, deleted, hidden "
                                  "or renamed. Unprotect the workbook first."));
}

void Workbook::setHyperlink(int sheet, const Hyperlink& link)
{
    Sheet& target = Unprotected(markupSheet(sheet));
    // A link needs a non-empty range and at least one of an external target or a workbook
    // location.
    if (link.range.isEmpty() || (link.target.isEmpty() && link.location.isEmpty()))
        throw SpreadsheetError(tr("A link needs an address or a place in the workbook."));
    std::vector<Hyperlink> links = target.m_hyperlinks;
    // Every existing link whose rectangle overlaps the new one is dropped, so links never share a
    // cell after this.
    std::erase_if(links, [&](const Hyperlink& old) {
        return old.range.firstRow <= link.range.lastRow && link.range.firstRow <= old.range.lastRow
            && old.range.firstColumn <= link.range.lastColumn && link.range.firstColumn <= old.range.lastColumn;
    });
    links.push_back(link);
    const int row = link.range.firstRow, column = link.range.firstColumn;
    // The macro joins the cell text and the link list into one undo step named "Insert Hyperlink".
    m_undoStack->beginMacro(tr("Insert Hyperlink"));
    // The display text is written into the top-left cell only when it is non-empty and differs
    // from the cell's input.
    if (!link.display.isEmpty() && cellInput(sheet, row, column) != link.display)
        setCell(sheet, row, column, CellValue::fromText(link.display));
    pushMarkupChange(sheet, tr("Insert Hyperlink"), target.m_hyperlinks, std::move(links),
                     target.m_markupEdits.hyperlinks);
    m_undoStack->endMacro();
}

void Workbook::removeHyperlinks(int sheet, const CellRange& range)
{
    Sheet& target = Unprotected(markupSheet(sheet));
    std::vector<Hyperlink> links = target.m_hyperlinks;
    // A link that overlaps the range at all is removed whole, even where it reaches outside the
    // range.
    std::erase_if(links, [&](const Hyperlink& link) {
        return link.range.firstRow <= range.lastRow && range.firstRow <= link.range.lastRow
            && link.range.firstColumn <= range.lastColumn && range.firstColumn <= link.range.lastColumn;
    });
    pushMarkupChange(sheet, tr("Remove Hyperlink"), target.m_hyperlinks, std::move(links), target.m_markupEdits.hyperlinks);
}

void Workbook::insertPicture(int sheet, const Picture& picture)
{
    Sheet& target = Unprotected(markupSheet(sheet));
    // A picture needs image bytes and a positive size; the check runs before the list is copied.
    if (picture.image.isEmpty() || picture.width <= 0 || picture.height <= 0)
        throw SpreadsheetError(tr("The picture \"%1\" has no image.").arg(picture.name));
    std::vector<Picture> pictures = target.m_pictures;
    pictures.push_back(picture);
    pushMarkupChange(sheet, tr("Insert Picture"), target.m_pictures, std::move(pictures), target.m_markupEdits.pictures);
}

void Workbook::setPicturePlace(int sheet, int index, const Picture& place)
{
    Sheet& target = Unprotected(markupSheet(sheet));
    std::vector<Picture> pictures = target.m_pictures;
    // at() throws std::out_of_range for an index outside the sheet's pictures.
    Picture& picture = pictures.at(std::size_t(index));
    // The anchor cell is clamped to the sheet, offsets are kept at 0 or above, and the size is
    // kept at least one pixel (9525 EMU) each way.
    picture.row = std::clamp(place.row, 0, MaxRows - 1);
    picture.column = std::clamp(place.column, 0, MaxColumns - 1);
    picture.x = std::max<qint64>(0, place.x);
    picture.y = std::max<qint64>(0, place.y);
    picture.width = std::max<qint64>(EmuPerPixel, place.width);
    picture.height = std::max<qint64>(EmuPerPixel, place.height);
    pushMarkupChange(sheet, tr("Move Picture"), target.m_pictures, std::move(pictures), target.m_markupEdits.pictures);
}

void Workbook::removePicture(int sheet, int index)
{
    Sheet& target = Unprotected(markupSheet(sheet));
    std::vector<Picture> pictures = target.m_pictures;
    pictures.erase(pictures.begin() + std::ptrdiff_t(index));
    pushMarkupChange(sheet, tr("Delete Picture"), target.m_pictures, std::move(pictures), target.m_markupEdits.pictures);
}

} // namespace spreadsheet
