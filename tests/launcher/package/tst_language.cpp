/*
 * Qt test suite that checks how the launcher reads its language settings, parses translation files
 * in several encodings, activates a localizer and switches locales, notifies string repository
 * listeners, reads font face names (including from TrueType collections) and counts font
 * registrations. Before each test, init creates a fresh temporary folder, and write places fixture
 * files in it. Data-driven tests pair a _data slot that builds rows with a slot of the same name
 * that fetches the columns and checks one case per row.
 */
#include "launcher/package/LanguageSettings.h"
#include "launcher/package/LumoraLangZ.h"
#include "platform/FontTable.h"
#include "platform/Localizer.h"
#include "platform/LumoraError.h"
#include "support/FixturePackage.h"

#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

namespace {

// A Persian word; in windows-1256 its bytes are D1 C8 C7 CA.
const QString kPersianWord = QStringLiteral("ربات");

// Counts TranslationChanged calls so a test can check how often the repository notified its
// listeners.
struct RecordingListener final : LocalizerListener {
    int told = 0;
    void TranslationChanged() override { ++told; }
};

// A TrueType collection holding the given fonts in order. Each font keeps its own
// tables; only the table offsets move, as they count from the start of the file.
QByteArray FontCollection(const QList<QByteArray>& fonts)
{
    // Grows the array by four bytes and then writes the value big-endian into them, because
    // TrueType headers store all integers big-endian.
    const auto append32 = [](QByteArray& bytes, quint32 value) {
        bytes.resize(bytes.size() + 4);
        qToBigEndian(value, bytes.data() + bytes.size() - 4);
    };
    // The collection header is the "ttcf" tag, version 0x00010000, the font count, and one 32-bit
    // offset per font.
    QByteArray collection("ttcf");
    append32(collection, 0x00010000);
    append32(collection, fonts.size());
    // The first font starts after the 12-byte header and the offset array; with two fonts this is
    // 12 + 8 = 20.
    quint32 offset = 12 + 4 * fonts.size();
    for (const QByteArray& font : fonts) {
        append32(collection, offset);
        // Each font is padded to a multiple of four, so a 1001-byte font takes 1004 bytes and the
        // next offset moves by 1004.
        offset += (font.size() + 3) & ~3;
    }
    // Taken by value, so patching the table offsets below changes a copy and leaves the caller's
    // fonts unchanged.
    for (QByteArray font : fonts) {
        const quint32 start = collection.size();
        // numTables sits at byte 4 of the font's offset table, after the 4-byte version.
        const int tableCount = qFromBigEndian<quint16>(font.constData() + 4);
        for (int table = 0; table < tableCount; ++table) {
            // Table records start at byte 12 and are 16 bytes each (tag, checksum, offset,
            // length), so +8 points at the offset field.
            char* tableOffset = font.data() + 12 + 16 * table + 8;
            // Adding the font's start position makes each table offset count from the start of the
            // collection instead of the font.
            qToBigEndian(qFromBigEndian<quint32>(tableOffset) + start, tableOffset);
        }
        // Pads with zeros exactly as the first loop assumed, so the offsets written there match
        // where each font actually lands.
        font.resize((font.size() + 3) & ~3, '\0');
        collection += font;
    }
    return collection;
}

} // namespace

class LanguageTest : public QObject {
    Q_OBJECT

private:
    // Replaced in init before every test; the old directory object is destroyed when the pointer
    // is reassigned.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString folder() const { return m_dir->path() + '/'; }
    // Writes the fixture into the current test folder through WritePackage and returns the path
    // the code under test will look at.
    QString write(const QString& name, const QByteArray& content)
    {
        WritePackage(m_dir->path(), {name}, content);
        return folder() + name;
    }

private slots:
    // QtTest calls init before every test function, so no test sees files left behind by another.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

    // Any value that cannot be parsed falls back to 1033; 0x429 in hexadecimal is 1065, so each
    // accepted prefix form must give the same id as the decimal row.
    void languageId_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<qint32>("languageId");

        QTest::newRow("decimal") << QByteArray("1065") << 1065;
        QTest::newRow("0x prefix") << QByteArray("0x429") << 1065;
        QTest::newRow("0X prefix") << QByteArray("0X429") << 1065;
        QTest::newRow("$ prefix") << QByteArray("$429") << 1065;
        QTest::newRow("blanks around") << QByteArray("  1065 ") << 1065;
        // Rejected forms include a trailing non-digit, a sign, a bare prefix, two stacked
        // prefixes, and a value that needs more than 32 bits.
        QTest::newRow("trailing letter") << QByteArray("12x") << 1033;
        QTest::newRow("sign") << QByteArray("-1065") << 1033;
        QTest::newRow("prefix without digits") << QByteArray("0x") << 1033;
        QTest::newRow("two prefixes") << QByteArray("$0x429") << 1033;
        QTest::newRow("beyond 32 bits") << QByteArray("$1FFFFFFFF") << 1033;
        QTest::newRow("empty") << QByteArray("") << 1033;
    }

    void languageId()
    {
        QFETCH(QByteArray, value);
        QFETCH(qint32, languageId);
        // Written with CRLF line endings, as a Windows-edited settings file would have.
        write("Language-Settings.ini", "[Language]\r\nLanguageId=" + value + "\r\n");

        QCOMPARE(ReadLanguageSettings(folder()).languageId, languageId);
    }

    void languageSettings_data()
    {
        QTest::addColumn<QByteArray>("file"); // null for no file
        QTest::addColumn<qint32>("languageId");
        QTest::addColumn<QString>("languageName");
        QTest::addColumn<QString>("languageCode");

        QTest::newRow("all keys")
            << QByteArray("[Language]\r\nLanguageId=1065\r\nLanguageName=Persian\r\n"
                          "LanguageCode=fa\r\n")
            << 1065 << "Persian" << "fa";
        QTest::newRow("any case, with quotes")
            << QByteArray("[language]\nlanguageid=1065\nLANGUAGENAME = \"Persian\"\n"
                          "LanguageCode='fa'\n")
            << 1065 << "Persian" << "fa";
        // A key that is missing keeps its default, but a key that is present with an empty value
        // replaces the default with an empty string, so the name here is "" rather than "English".
        QTest::newRow("missing keys keep the defaults, empty ones do not")
            << QByteArray("[Language]\nLanguageName=\n") << 1033 << "" << "en";
        // Keys outside a section, and keys in a section whose name only starts with Language, are
        // ignored, so all defaults remain.
        QTest::newRow("no Language section")
            << QByteArray("LanguageId=1065\n[Languages]\nLanguageId=1065")
            << 1033 << "English" << "en";
        QTest::newRow("no file") << QByteArray() << 1033 << "English" << "en";
    }

    void languageSettings()
    {
        QFETCH(QByteArray, file);
        QFETCH(qint32, languageId);
        QFETCH(QString, languageName);
        QFETCH(QString, languageCode);
        if (!file.isNull())
            write("Language-Settings.ini", file);

        const LanguageSettings settings = ReadLanguageSettings(folder());
        QCOMPARE(settings.languageId, languageId);
        QCOMPARE(settings.languageName, languageName);
        QCOMPARE(settings.languageCode, languageCode);
    }

    void translationValues_data()
    {
        QTest::addColumn<QByteArray>("value"); // as written in the file
        QTest::addColumn<QString>("text");

        // Backslashes are spelled out: moc misreads raw string literals.
        QTest::newRow("quotes dropped") << QByteArray("\"Qelto\"") << "Qelto";
        // A backslash-n that follows a blank becomes CRLF and the blank is dropped, giving
        // "Two\r\nlines".
        QTest::newRow("blank backslash n is a line break")
            << QByteArray("\"Two \\nlines\"") << "Two\r\nlines";
        QTest::newRow("double backslash n is backslash n")
            << QByteArray("\"C:\\\\new\"") << "C:\\new";
        // Without a blank in front, the backslash-n is kept literally.
        QTest::newRow("backslash n alone stays") << QByteArray("\"a\\nb\"") << "a\\nb";
        QTest::newRow("blank before double backslash n") << QByteArray("\"a \\\\n\"") << "a \\n";
        QTest::newRow("inner quotes and backslashes stay")
            << QByteArray("\"<A href=\\\"#\\\">tips</A>\"") << "<A href=\\\"#\\\">tips</A>";
        QTest::newRow("blanks inside the quotes stay")
            << QByteArray("  \" padded \"  ") << " padded ";
        // The outer characters are removed whether or not they are quotes, so "Qelto" turns into
        // "elt".
        QTest::newRow("unquoted value loses its first and last characters")
            << QByteArray("Qelto") << "elt";
        QTest::newRow("empty value") << QByteArray("") << "";
    }

    void translationValues()
    {
        QFETCH(QByteArray, value);
        QFETCH(QString, text);

        const auto languages = ParseTranslations("[1065]\r\nBotName=" + value + "\r\n");
        QCOMPARE(languages.value(1065).value("BotName"), text);
    }

    void translationEncodings_data()
    {
        QTest::addColumn<QByteArray>("file");

        const QByteArray persianAnsi("[1065]\r\nBotName=\"\xD1\xC8\xC7\xCA\"\r\n");
        const QByteArray persianUtf8("[1065]\r\nBotName=\"" + kPersianWord.toUtf8() + "\"\r\n");
        // E9 is é in windows-1252, the code page for locale 1033, just as the Persian bytes use
        // windows-1256 for 1065.
        const QByteArray englishAnsi("[1033]\r\nBotName=\"Caf\xE9\"\r\n");
        const QString text =
            QString::fromUtf8(persianUtf8 + "[1033]\r\nBotName=\"Caf\xC3\xA9\"\r\n");
        // WriteBom makes the encoder emit the UTF-16LE byte-order mark first, so this row can test
        // BOM detection.
        QStringEncoder utf16(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);

        QTest::newRow("each section in its locale's code page") << persianAnsi + englishAnsi;
        QTest::newRow("a section in UTF-8 beside one in its code page")
            << persianUtf8 + englishAnsi;
        QTest::newRow("UTF-8 byte-order mark") << "\xEF\xBB\xBF" + text.toUtf8();
        // The mark covers the whole file, so both sections are decoded as UTF-16 instead of their
        // locale code pages.
        QTest::newRow("UTF-16 byte-order mark") << QByteArray(utf16(text));
    }

    void translationEncodings()
    {
        QFETCH(QByteArray, file);

        const auto languages = ParseTranslations(file);
        QCOMPARE(languages.value(1065).value("BotName"), kPersianWord);
        QCOMPARE(languages.value(1033).value("BotName"), QStringLiteral("Caf\u00E9"));
    }

    void activationErrors_data()
    {
        QTest::addColumn<QByteArray>("file"); // null for no file
        QTest::addColumn<QString>("error");   // "%1" stands for the file's path

        QTest::newRow("no file")
            << QByteArray() << "Cannot open file \"%1\". No such file or directory";
        QTest::newRow("section named by a word")
            << QByteArray("[1033]\nBotName=\"Qelto\"\n[Persian]\n")
            << "'Persian' is not a valid integer value";
        QTest::newRow("section named in hexadecimal")
            << QByteArray("[0x429]\n") << "'0x429' is not a valid integer value";
    }

    void activationErrors()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, error);
        // Built even when no file is written, so the "no file" row can put the missing path into
        // the expected message.
        const QString path = folder() + "Translations.ini";
        if (!file.isNull())
            write("Translations.ini", file);

        ResourceStringRepository repository;
        Localizer localizer(repository);
        localizer.setFileName(path);
        // activate must throw a LumoraError; reaching QFAIL means it accepted a bad or missing
        // file.
        try {
            localizer.activate();
            QFAIL("activation succeeded");
        } catch (const LumoraError& raised) {
            // Only rows whose message contains "%1" get the path filled in; the others must match
            // exactly.
            QCOMPARE(raised.message(), error.contains("%1") ? error.arg(path) : error);
        }
    }

    void localeSelection_data()
    {
        QTest::addColumn<QList<qint32>>("locales"); // set in this order
        QTest::addColumn<int>("told");
        QTest::addColumn<QString>("botName");

        // Listeners are told only when the locale actually changes the applied translation: 1033
        // has no section and nothing was changed, repeating 1065 changes nothing, and going back
        // from 1065 to 1033 restores the defaults and tells them again.
        QTest::newRow("no section for the id") << QList<qint32>{1033} << 0 << "Qelto";
        QTest::newRow("section for the id") << QList<qint32>{1065} << 1 << "Persian Qelto";
        QTest::newRow("the same id again") << QList<qint32>{1065, 1065} << 1 << "Persian Qelto";
        QTest::newRow("back to an id without section") << QList<qint32>{1065, 1033} << 2 << "Qelto";
    }

    void localeSelection()
    {
        QFETCH(QList<qint32>, locales);
        QFETCH(int, told);
        QFETCH(QString, botName);
        // Every row expects the default BotName, or the 1065 one, never "Custom", so this test
        // also requires that the custom section does not override either of them.
        const QString path = write("Translations.ini",
                                   "[Custom Resource Strings]\nBotName=\"Custom\"\n"
                                   "[1065]\nBotName=\"Persian Qelto\"\n");
        ResourceStringRepository repository;
        LumoraLangZ::RegisterStrings(repository);
        RecordingListener listener;
        repository.addListener(&listener);
        Localizer localizer(repository);
        localizer.setFileName(path);
        localizer.activate();

        for (qint32 locale : locales)
            localizer.setLocale(locale);
        QCOMPARE(listener.told, told);
        QCOMPARE(repository.text(LumoraLangZ::BotName), botName);
        // HowToUse has no entry in the file, so every row must keep the default registered by
        // LumoraLangZ.
        QCOMPARE(repository.text(LumoraLangZ::HowToUse), QStringLiteral("How to Use"));
    }

    void translationLifecycle()
    {
        const QString path =
            write("Translations.ini", "[1065]\nHowToUse=\"Guide\"\nGridCaption=\"Grid\"\n");
        ResourceStringRepository repository;
        LumoraLangZ::RegisterStrings(repository);
        RecordingListener first;
        RecordingListener second;
        repository.addListener(&first);
        repository.addListener(&second);
        Localizer localizer(repository);
        localizer.setFileName(path);
        localizer.activate();
        localizer.setLocale(1065);

        // Applying the translation again tells every listener again.
        localizer.translate();
        QCOMPARE(first.told, 2);
        QCOMPARE(second.told, 2);
        QCOMPARE(repository.text(LumoraLangZ::HowToUse), QStringLiteral("Guide"));

        // An entry nobody registered shows nowhere, until its component registers.
        QCOMPARE(repository.text("GridCaption"), QString());
        // Registering the product afterwards picks up the translated value "Grid" instead of its
        // default "Caption".
        repository.registerProduct("Grid", {{"GridCaption", "Caption"}});
        QCOMPARE(repository.text("GridCaption"), QStringLiteral("Grid"));

        // A removed listener is no longer told; unregistered strings are gone.
        repository.removeListener(&first);
        localizer.translate();
        QCOMPARE(first.told, 2);
        QCOMPARE(second.told, 3);
        // Once the strings are unregistered, lookups return an empty string instead of the last
        // translation.
        LumoraLangZ::UnregisterStrings(repository);
        QCOMPARE(repository.text(LumoraLangZ::HowToUse), QString());
    }

    void fontFaceName_data()
    {
        QTest::addColumn<QByteArray>("file"); // null for no file
        QTest::addColumn<QString>("faceName");

        // FONT_EN and FONT_FA name fixture font files; the check stops the data slot early if
        // either one could not be read.
        const QByteArray english = ReadAll(FONT_EN);
        const QByteArray persian = ReadAll(FONT_FA);
        QVERIFY(!english.isEmpty() && !persian.isEmpty());
        QTest::newRow("one face") << persian << "Nazli";
        // For a collection, the face name returned is the one from the last font, so swapping the
        // order changes the result.
        QTest::newRow("collection: the last face") << FontCollection({english, persian}) << "Nazli";
        QTest::newRow("collection in the other order")
            << FontCollection({persian, english}) << "DejaVu Sans";
        // Data that is not a font, or a missing file, yields an empty name instead of an error.
        QTest::newRow("not a font") << QByteArray("[Language]\n") << "";
        QTest::newRow("no file") << QByteArray() << "";
    }

    void fontFaceName()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, faceName);
        const QString path = folder() + "font-en-lang.ttf";
        if (!file.isNull())
            write("font-en-lang.ttf", file);

        QCOMPARE(GetFontFaceName(path), faceName);
    }

    void fontRegistration()
    {
        // Never written, so adding this path must not register anything.
        const QString english = folder() + "font-en-lang.ttf"; // never written
        const QString persian = write("font-fa-lang.ttf", ReadAll(FONT_FA));
        FontTable fonts;

        fonts.addFontFile(english);
        QVERIFY(!fonts.isRegistered(english));
        // Added twice, so the font needs two removals before it is unregistered.
        fonts.addFontFile(persian);
        fonts.addFontFile(persian);
        QCOMPARE(GetFontFaceName(persian), QStringLiteral("Nazli"));
        QVERIFY(fonts.isRegistered(persian));

        // Removing a path that was never registered leaves the other font's count alone.
        fonts.removeFontFile(english);
        fonts.removeFontFile(persian);
        QVERIFY(fonts.isRegistered(persian)); // registered twice, released once
        fonts.removeFontFile(persian);
        QVERIFY(!fonts.isRegistered(persian));
        // A removal beyond the count must leave the font unregistered and not fail.
        fonts.removeFontFile(persian);
        QVERIFY(!fonts.isRegistered(persian));
    }
};

// QTEST_MAIN provides main; the moc include is needed because the Q_OBJECT class is declared in
// this source file.
QTEST_MAIN(LanguageTest)
#include "tst_language.moc"
