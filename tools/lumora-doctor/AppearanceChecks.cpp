// The appearance settings: rows in their places, colours, pictures, bitmaps and button
// pictures, each read with the launcher's own readers.
#include "Examination.h"

#include "launcher/SettingsDefaults.h"
#include "launcher/package/AppearanceSettings.h"
#include "platform/LumoraError.h"

#include <QFileInfo>

#include <optional>

namespace {

// Counts the rows from 0 through ProductName, so ProductName must be the last row the launcher
// reads.
constexpr int kRowCount = int(SettingRow::ProductName) + 1;

// Chooses which check values() runs on a row.
enum class SettingKind { Colour, Picture, Bitmap, ButtonPicture, Name, Unused };

// Rows are matched first against the explicit list and then against kButtonImageRows. All other
// rows are classified by the suffix of their default key: "-Color" gives Colour, "-BMP" gives
// Bitmap, and anything else gives Picture.
SettingKind KindOf(SettingRow row)
{
    switch (row) {
    case SettingRow::MainWindowBackgroundColor:
    case SettingRow::MoreInfoLinkPng:
    case SettingRow::RightPanelContentColor:
    case SettingRow::AboutPagePng:
    case SettingRow::Reserved:
        return SettingKind::Unused; // the window shows none of these
    case SettingRow::ProductName:
        return SettingKind::Name;
    default:
        break;
    }
    if (std::find(std::begin(kButtonImageRows), std::end(kButtonImageRows), row) != std::end(kButtonImageRows))
        return SettingKind::ButtonPicture;
    const QString& key = DefaultSettingsRow(row).key;
    if (key.endsWith(u"-Color"))
        return SettingKind::Colour;
    return key.endsWith(u"-BMP") ? SettingKind::Bitmap : SettingKind::Picture;
}

// The number a key starts with, "12" of "12.Right-Panel-Content-PNG"; none without one.
std::optional<int> KeyNumber(const QString& key)
{
    // Takes the text before the first dot: "12.Right-Panel-Content-PNG" gives 12. "abc.x" has no
    // number, and "12" without a dot gives none because of the contains check.
    bool isNumber = false;
    const int number = key.section(u'.', 0, 0).toInt(&isNumber);
    return isNumber && key.contains(u'.') ? std::optional(number) : std::nullopt;
}

// Holds one settings file's rows and adds its findings to the examination. positions() lowers
// m_rowsInPlace, so it must run before values().
class SettingsCheck {
public:
    SettingsCheck(Examination& examination, QString path, QList<SettingsRow> rows)
        : m_exam(examination), m_path(std::move(path)), m_rows(std::move(rows)) {}

    void rowCount()
    {
        // This branch only runs when size < kRowCount, so the default row at index m_rows.size()
        // exists and names the first missing key.
        if (m_rows.size() < kRowCount) {
            m_exam.error(m_path, 0,
                         QStringLiteral("The file has %1 rows; the launcher reads %2 (rows 0 to %3), so it stops "
                                        "with \"List index out of bounds\" when it reads row %1.")
                             .arg(m_rows.size()).arg(kRowCount).arg(kRowCount - 1),
                         QStringLiteral("Add the missing rows, from \"%1\" on, as the package template has them.")
                             .arg(DefaultSettingsRows()[m_rows.size()].key));
        } else if (m_rows.size() > kRowCount) {
            // With exactly one extra row the message reads "Line N is"; with more it gives a
            // range.
            const QString lines = m_rows.size() == kRowCount + 1
                ? QStringLiteral("Line %1 is").arg(kRowCount + 1)
                : QStringLiteral("Lines %1 to %2 are").arg(kRowCount + 1).arg(m_rows.size());
            // Row n sits on line n + 1, so line kRowCount + 1 is the first line the launcher does
            // not read.
            m_exam.warning(m_path, kRowCount + 1,
                           lines + QStringLiteral(" not read: the launcher reads rows 0 to %1 only.").arg(kRowCount - 1),
                           QStringLiteral("Remove the lines past line %1, or move their values to the rows they belong to.").arg(kRowCount));
        }
    }

    // Rows are read by position, so a line added or lost shifts every later row: each run
    // of rows whose keys are off by the same amount is named once. The values of the rows
    // from the first one out of place on are not checked: they are read in wrong places.
    void positions()
    {
        // Only rows the launcher reads are compared; extra lines are left to rowCount().
        const int rows = int(std::min<qsizetype>(m_rows.size(), kRowCount));
        for (int row = 0; row < rows;) {
            const std::optional<int> number = KeyNumber(m_rows[row].key);
            if (!number) {
                m_exam.error(m_path, row + 1,
                             QStringLiteral("Line %1 is row %2 but has no key number (\"%3\"): this row and every "
                                            "later one are read in the wrong place.")
                                 .arg(row + 1).arg(row).arg(Line(row)),
                             QStringLiteral("Remove the line if it is extra, or write it as \"%1=...\".")
                                 .arg(DefaultSettingsRows()[row].key));
                // Values are checked only on rows before the first misplaced one.
                m_rowsInPlace = std::min(m_rowsInPlace, row);
                ++row;
                continue;
            }
            // If row 5 carries key 4, the shift is 1, meaning one extra line above it.
            const int shift = row - *number;
            int end = row + 1;
            // A row without a key number compares unequal to any number, so it ends the run and is
            // reported on its own.
            while (end < rows && KeyNumber(m_rows[end].key) == end - shift)
                ++end;
            if (shift != 0) {
                shifted(row, end - 1, shift);
                m_rowsInPlace = std::min(m_rowsInPlace, row);
            }
            row = end;
        }
    }

    void values()
    {
        // Bounded both by the rows present and by the first row found out of place.
        for (int row = 0; row < std::min<qsizetype>(m_rows.size(), m_rowsInPlace); ++row) {
            // Relies on each SettingRow enumerator's value being its row position.
            const SettingRow setting = SettingRow(row);
            const QString value = SettingAt(m_rows, row);
            switch (KindOf(setting)) {
            case SettingKind::Colour: colour(row, value); break;
            case SettingKind::Picture: picture(row, value, LoadPicture); break;
            case SettingKind::Bitmap: picture(row, value, LoadBitmap); break;
            case SettingKind::ButtonPicture: buttonPicture(row, value); break;
            case SettingKind::Name: productName(row, value); break;
            case SettingKind::Unused: break;
            }
        }
    }

private:
    QString Line(int row) const
    {
        const SettingsRow& setting = m_rows[row];
        // A row whose key is empty is shown by its value alone.
        return setting.key.isEmpty() ? setting.value : setting.key + u'=' + setting.value;
    }

    // Row `row` as the launcher knows it: "12 (Right-Panel-Content-PNG)".
    static QString RowName(int row)
    {
        // Drops the number and its dot: "12.Right-Panel-Content-PNG" becomes
        // "Right-Panel-Content-PNG".
        return QStringLiteral("%1 (%2)").arg(row).arg(DefaultSettingsRows()[row].key.section(u'.', 1));
    }

    void shifted(int first, int last, int shift)
    {
        // first - shift is the row whose key row `first` holds. For example, rows 5 to 7 holding
        // keys 4 to 6 have a shift of 1.
        const QString rows = first == last ? QStringLiteral("Row %1 holds the key of row %2").arg(first).arg(first - shift)
                                           : QStringLiteral("Rows %1 to %2 hold the keys of rows %3 to %4")
                                                 .arg(first).arg(last).arg(first - shift).arg(last - shift);
        const int count = std::abs(shift);
        const QString fix = (shift > 0 ? QStringLiteral("Remove the %1 extra line%2 above line %3")
                                       : QStringLiteral("Add the %1 missing row%2 above line %3"))
                                .arg(count).arg(count == 1 ? "" : "s").arg(first + 1)
            + QStringLiteral(", so that row n is on line n + 1.");
        m_exam.error(m_path, first + 1,
                     rows + QStringLiteral(": the rows are shifted by %1, and the launcher reads each as the row "
                                           "of its position (their values are checked once they are in place).")
                                    .arg(shift),
                     fix);
    }

    void colour(int row, const QString& value)
    {
        const QString fix = QStringLiteral("Write the colour as six hexadecimal digits rrggbb, such as \"%1\".")
                                .arg(DefaultSettingsRows()[row].value);
        try {
            // ColorFromHex rejects only non-hexadecimal text. Length is checked separately below,
            // so "FF00" passes here but is reported as shown black.
            ColorFromHex(value);
        } catch (const LumoraError& error) {
            m_exam.error(m_path, row + 1,
                         QStringLiteral("The colour \"%1\" of row %2 is not hexadecimal: the launcher stops at start "
                                        "with \"%3\".").arg(value, RowName(row), error.message()),
                         fix);
            return;
        }
        if (value.size() != 6)
            m_exam.error(m_path, row + 1,
                         QStringLiteral("The colour \"%1\" of row %2 is not six hexadecimal digits: the launcher "
                                        "shows it as black.").arg(value, RowName(row)),
                         fix);
    }

    // The picture of a row, decoded as the launcher decodes it; none when it cannot be.
    std::optional<QImage> picture(int row, const QString& value, QImage (*load)(const QString&))
    {
        const QString path = m_exam.supportFile(value);
        // An empty value and a missing file both return nullopt, so buttonPicture skips its size
        // checks for them.
        if (value.isEmpty() || !QFileInfo::exists(path)) {
            m_exam.error(m_path, row + 1,
                         value.isEmpty() ? QStringLiteral("Row %1 names no picture.").arg(RowName(row))
                                         : QStringLiteral("The picture \"%1\" of row %2 is missing.").arg(value, RowName(row)),
                         QStringLiteral("Put the picture in %1, or correct its name on line %2.")
                             .arg(m_exam.relative(m_exam.folders.FilesFolder)).arg(row + 1));
            return std::nullopt;
        }
        try {
            return load(path);
        } catch (const LumoraError& error) {
            m_exam.error(path, 0, QStringLiteral("The picture of row %1 cannot be shown: %2").arg(RowName(row), error.message()),
                         load == LoadBitmap ? QStringLiteral("Save it as a Windows bitmap (BMP).")
                                            : QStringLiteral("Save it again in the format its extension names."));
            return std::nullopt;
        }
    }

    // The four button pictures make one list of 24 x 24 entries, one per button.
    void buttonPicture(int row, const QString& value)
    {
        const std::optional<QImage> decoded = picture(row, value, LoadButtonPicture);
        // Nothing more to say when the picture could not be read or is exactly the right size.
        if (!decoded || decoded->size() == QSize(kButtonImageSize, kButtonImageSize))
            return;
        const QString path = m_exam.supportFile(value);
        const QSize size = decoded->size();
        const QString fix = QStringLiteral("Make it %1 x %1 pixels.").arg(kButtonImageSize);
        const QString measured = QStringLiteral("The button picture of row %1 is %2 x %3")
                                     .arg(RowName(row)).arg(size.width()).arg(size.height());
        // With 24-pixel entries: 20 x 24 stops the launcher, 72 x 24 makes 3 pictures, and 30 x 24
        // or 24 x 40 only gets a warning about cropping.
        if (size.width() < kButtonImageSize || size.height() < kButtonImageSize)
            m_exam.error(path, 0, measured + QStringLiteral(": the launcher stops at start with \"Invalid image size\"."), fix);
        else if (size.width() >= 2 * kButtonImageSize)
            m_exam.error(path, 0,
                         measured + QStringLiteral(": it makes %1 button pictures, so the buttons after it show "
                                                   "the wrong ones.").arg(size.width() / kButtonImageSize),
                         fix);
        else
            m_exam.warning(path, 0, measured + QStringLiteral(": only its top left %1 x %1 pixels are shown.")
                                                  .arg(kButtonImageSize), fix);
    }

    void productName(int row, const QString& value)
    {
        // A name made only of spaces counts as empty.
        if (value.trimmed().isEmpty())
            m_exam.warning(m_path, row + 1,
                           QStringLiteral("Row %1 is empty: the launcher reports its runs to the maker's site without "
                                          "a product name.").arg(RowName(row)),
                           QStringLiteral("Write the name the maker's site knows the package by."));
    }

    Examination& m_exam;
    QString m_path;
    QList<SettingsRow> m_rows;
    // Starts as "all rows in place"; positions() lowers it to the first misplaced row.
    int m_rowsInPlace = kRowCount;
};

} // namespace

// If the file cannot be read there is one error and no further checks. Otherwise the row count is
// recorded as information and the three checks run in order.
void CheckAppearanceSettings(Examination& examination)
{
    const QString path = examination.supportFile(QStringLiteral("Custom-Settings.ini"));
    QList<SettingsRow> rows;
    try {
        rows = ReadSettingsFile(path);
    } catch (const LumoraError& error) {
        examination.error(path, 0, QStringLiteral("The launcher stops at start: %1").arg(error.message()),
                          QStringLiteral("Put the package's appearance settings there, rows 0 to 40, as the "
                                         "package template has them."));
        return;
    }
    examination.info(path, QStringLiteral("Appearance settings: %1 rows").arg(rows.size()));
    SettingsCheck check(examination, path, rows);
    check.positions(); // first, so that a shift is told before the lines it pushes past the end
    check.rowCount();
    check.values();
}
