/*
 * Tests for how the launcher window takes its look from package files. The areas covered are
 * colour text, settings-file rows, picture loading, window colours and sizes, the language and
 * font choice, stored properties and window geometry kept in the registry. Each test function
 * writes a package into `m_dir`, opens a `TMainFrm` through `OpenWindow` with the `m_test` seams,
 * and then inspects the widgets, the message boxes the seams recorded, the shell seam, or the
 * registry double. Qt runs the slots in the order they are declared, and
 * `builtInPictureFormatsLoadNoPlugin` depends on that order.
 */
#include "doubles/TestSeams.h"
#include "launcher/DbgUnit.h"
#include "launcher/package/AppearanceSettings.h"
#include "launcher/package/LumoraLangZ.h"
#include "launcher/package/StoredState.h"
#include "launcher/window/MainFrmU.h"
#include "platform/LumoraError.h"
#include "platform/RegistryStore.h"
#include "support/FixturePackage.h"
#include "support/FixtureWindow.h"

#include <QImage>
#include <QLabel>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Runs `work` and returns the `LumoraError` message it throws, or the `<no error>` marker when it
// returns normally. Any other exception type passes through to the test.
QString ErrorOf(const std::function<void()>& work)
{
    try {
        work();
    } catch (const LumoraError& error) {
        return error.message();
    }
    return QStringLiteral("<no error>");
}

// Renders `widget` offscreen and reads one pixel. This checks what is actually painted, not the
// palette the widget was given.
QColor PixelAt(QWidget* widget, QPoint point)
{
    return widget->grab().toImage().pixelColor(point);
}

// Whether an image-format plugin (gif, ico, jpeg...) has been loaded into this process.
bool AnyImagePluginLoaded()
{
    // Reads the process's memory-map listing and looks for the `imageformats` plugin folder in it.
    // This only works where `/proc/self/maps` exists.
    return ReadAll(QStringLiteral("/proc/self/maps")).contains("imageformats");
}

} // namespace

// Each test function opens its own window from a package written to `m_dir`. Message boxes, opened
// links and registry writes are observed through `m_test` rather than shown or performed.
class AppearanceTest : public QObject, protected WindowTestCase {
    Q_OBJECT

private:
    // A package with complete support files, then `settings` (when given) as its settings file.
    std::unique_ptr<TMainFrm> openWindow(const QByteArray& settings = {})
    {
        WritePackage(m_dir->path(), {"Bots/Bot/run.zbs"});
        WriteSupportFiles(files());
        // The default `{}` is a null array, so no custom file is written. An empty but non-null
        // array would still write an empty `Custom-Settings.ini`.
        if (!settings.isNull())
            WritePackage(files(), {"Custom-Settings.ini"}, settings);
        return OpenWindow(m_dir->path(), *m_test);
    }

    // A package whose language files are `languageSettings` and `translations`.
    std::unique_ptr<TMainFrm> openWindowInLanguage(const QByteArray& languageSettings,
                                                   const QByteArray& translations)
    {
        WritePackage(m_dir->path(), {"Bots/Bot/run.zbs"});
        WriteSupportFiles(files());
        WritePackage(files(), {"Language-Settings.ini"}, languageSettings);
        WritePackage(files(), {"Translations.ini"}, translations);
        // Both font files are copied, so whichever language the settings select has its font file
        // available.
        QFile::copy(QStringLiteral(FONT_EN), files() + "font-en-lang.ttf");
        QFile::copy(QStringLiteral(FONT_FA), files() + "font-fa-lang.ttf");
        return OpenWindow(m_dir->path(), *m_test);
    }

    // The default settings file with row `row` replaced by `line`.
    static QByteArray SettingsWith(int row, const QByteArray& line)
    {
        QList<QByteArray> lines;
        // Rows are rebuilt as `key=value` in the default order, so `row` is a zero-based position
        // into the defaults. It must be below their count.
        for (const SettingsRow& defaults : DefaultSettingsRows())
            lines.append((defaults.key + '=' + defaults.value).toUtf8());
        lines[row] = line;
        // Rows are joined with CRLF and no line break follows the last one.
        return lines.join("\r\n");
    }

private slots:
    // String registration happens once, before any test function runs.
    void initTestCase() { LumoraLangZ::RegisterStrings(); }

    void init()
    {
        startWindowTest();
    }

    void convertsColours_data()
    {
        // A six-character hex text maps to a 0x00BBGGRR value. For example, "c1123f" gives
        // 0x003F12C1, with the first pair in the lowest byte.
        QTest::addColumn<QString>("text");
        QTest::addColumn<uint>("value");
        QTest::newRow("lower case") << "c1123f" << 0x003F12C1u;
        QTest::newRow("upper case") << "C1123F" << 0x003F12C1u;
        // Any length other than six (7 here, 3 and 0 below) gives 0 instead of an error.
        QTest::newRow("trailing blank is another length") << "ffffff " << 0u;
        QTest::newRow("three digits") << "fff" << 0u;
        QTest::newRow("empty") << "" << 0u;
    }

    void convertsColours()
    {
        QFETCH(QString, text);
        QFETCH(uint, value);
        QCOMPARE(uint(ColorFromHex(text)), value);
    }

    void rejectsColoursThatAreNotHexadecimal()
    {
        // Non-hex characters, including a leading sign, throw `LumoraError`. The message is
        // compared verbatim, so any change to the error text breaks this test.
        QCOMPARE(ErrorOf([] { ColorFromHex("12345g"); }), QStringLiteral("'$005g3412' is not a valid integer value"));
        QCOMPARE(ErrorOf([] { ColorFromHex("+12345"); }), QStringLiteral("'$004523+1' is not a valid integer value"));
        // `ToQColor` undoes the byte order: 0x003F12C1 becomes red 0xC1, green 0x12, blue 0x3F.
        QCOMPARE(ToQColor(0x003F12C1), QColor(0xC1, 0x12, 0x3F));
    }

    void readsSettingsRowsByPosition_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QStringList>("values");

        // Only the first `=` splits a row, and neither side is trimmed. A trailing CRLF does not
        // add an empty final row.
        QTest::newRow("CR LF, value with =, nothing trimmed")
            << QByteArray("0.a= x=y \r\n1.b=c\r\n") << QStringList{"0.a", "1.b"} << QStringList{" x=y ", "c"};
        // A blank line in the middle still counts as a row, so later rows keep their positions.
        QTest::newRow("empty line is a row") << QByteArray("a=1\n\nb=2") << QStringList{"a", "", "b"}
                                             << QStringList{"1", "", "2"};
        QTest::newRow("CR only") << QByteArray("a=1\rb=2\r") << QStringList{"a", "b"} << QStringList{"1", "2"};
        // A line with no `=` gives an empty key and the whole line as its value.
        QTest::newRow("line without =") << QByteArray("save.png") << QStringList{""} << QStringList{"save.png"};
        QTest::newRow("UTF-8 BOM") << QByteArray("\xEF\xBB\xBFk=\xD9\x85") << QStringList{"k"}
                                   << QStringList{QStringLiteral("م")};
        // The explicit length 8 keeps the embedded zero bytes of the UTF-16 text.
        QTest::newRow("UTF-16 LE BOM") << QByteArray("\xFF\xFEk\0=\0v\0", 8) << QStringList{"k"} << QStringList{"v"};
        // Without a BOM, bytes are read as a single-byte code page: 0xE9 becomes é.
        QTest::newRow("ANSI") << QByteArray("k=caf\xE9") << QStringList{"k"} << QStringList{QStringLiteral("caf\u00E9")};
    }

    void readsSettingsRowsByPosition()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, keys);
        QFETCH(QStringList, values);
        QStringList readKeys;
        QStringList readValues;
        for (const SettingsRow& row : ParseSettingsFile(bytes)) {
            readKeys.append(row.key);
            readValues.append(row.value);
        }
        QCOMPARE(readKeys, keys);
        QCOMPARE(readValues, values);
    }

    void readingPastTheLastRowFails()
    {
        const QList<SettingsRow> rows = ParseSettingsFile("a=1\nb=2");
        // Indexes are zero-based, so index 1 is the second row.
        QCOMPARE(SettingAt(rows, 1), QStringLiteral("2"));
        QCOMPARE(ErrorOf([&] { SettingAt(rows, 35); }), QStringLiteral("List index out of bounds (35)"));
        // An empty row list gives an empty string instead of the out-of-bounds error that a
        // non-empty list raises.
        QCOMPARE(SettingAt({}, 35), QString());
    }

    // PNG and BMP are Qt's own formats: reading them, or refusing an unknown extension, loads
    // no image-format plugin. The pictures are written as bytes: saving a QImage loads them all.
    void builtInPictureFormatsLoadNoPlugin()
    {
        // This must run before any test that saves a QImage, since saving loads every plugin.
        // `picturesFailWithClearErrors` does that and is declared later.
        QVERIFY2(!AnyImagePluginLoaded(), "an earlier test function loaded the image plugins");
        const QString folder = m_dir->path() + '/';
        WritePackage(m_dir->path(), {"green.png"},
                     QByteArray::fromHex("89504e470d0a1a0a0000000d494844520000001800000018080200000"
                                         "06f15aaaf0000001e4944415478da6360f8cf401d346ad0a841a3068d"
                                         "1a346ad0a841036f1000c6dd3ddf45d24bb20000000049454e44ae426082"));
        WritePackage(m_dir->path(), {"green.bmp"},
                     QByteArray::fromHex("424d3a0000000000000036000000280000000100000001000000010018"
                                         "000000000004000000130b0000130b0000000000000000000000ff0000"));

        // The pixel at (23, 23) is checked, not only the origin.
        QCOMPARE(LoadPicture(folder + "green.png").pixelColor(23, 23), QColor(Qt::green));
        QCOMPARE(LoadBitmap(folder + "green.bmp").pixelColor(0, 0), QColor(Qt::green));
        QCOMPARE(LoadButtonImages(folder + "green.png").size(), 1);
        // An unknown extension is refused before any reader is chosen, so even the failure path
        // loads no plugin.
        QCOMPARE(ErrorOf([&] { LoadPicture(folder + "green.doc"); }), QStringLiteral("Unknown picture file extension (.doc)"));
        QVERIFY(!AnyImagePluginLoaded());
    }

    void picturesFailWithClearErrors()
    {
        const QString folder = m_dir->path() + '/';
        QImage small(16, 16, QImage::Format_ARGB32);
        small.fill(Qt::red);
        small.save(folder + "small.png");
        QImage wide(48, 24, QImage::Format_ARGB32);
        wide.fill(Qt::blue);
        wide.save(folder + "wide.png");
        WritePackage(m_dir->path(), {"fake.bmp", "fake.png"}, "not a picture");

        // A path ending in `/` has an empty extension, which the message shows as `(.)`.
        QCOMPARE(ErrorOf([&] { LoadPicture(folder); }), QStringLiteral("Unknown picture file extension (.)"));
        QCOMPARE(ErrorOf([&] { LoadPicture(folder + "x.doc"); }), QStringLiteral("Unknown picture file extension (.doc)"));
        // Only the prefix is compared. The text after it comes from the underlying file error.
        QVERIFY(ErrorOf([&] { LoadPicture(folder + "gone.png"); }).startsWith("Cannot open file \"" + folder + "gone.png\". "));
        // The wording for a corrupt PNG is not fixed. The test checks only that some error is
        // raised.
        QVERIFY(ErrorOf([&] { LoadPicture(folder + "fake.png"); }) != QStringLiteral("<no error>"));
        QCOMPARE(ErrorOf([&] { LoadBitmap(folder + "fake.bmp"); }), QStringLiteral("Bitmap image is not valid"));
        // A valid PNG under the bitmap loader fails the same way as garbage, so `LoadBitmap`
        // accepts only bitmap content.
        QCOMPARE(ErrorOf([&] { LoadBitmap(folder + "small.png"); }), QStringLiteral("Bitmap image is not valid"));
        QCOMPARE(ErrorOf([&] { LoadButtonImages(folder + "small.png"); }), QStringLiteral("Invalid image size"));
        // A 16×16 picture is rejected as button images, while a 48×24 one gives two images.
        QCOMPARE(LoadButtonImages(folder + "wide.png").size(), 2);
    }

    void windowTakesThePackagesColours()
    {
        const auto window = openWindow();
        // The default support files must open without any message box.
        QCOMPARE(m_test->boxes.shown.size(), 0);
        auto* sideBar = window->findChild<QWidget*>("Panel_SideBar");
        auto* pageArea = window->findChild<QWidget*>("Panel_Main");
        QCOMPARE(sideBar->width(), 300);
        QCOMPARE(window->findChild<QWidget*>("Panel_SB_Top")->height(), 135);
        QCOMPARE(window->findChild<QWidget*>("Panel_SB_Bottom")->height(), 130);
        // Both colours come from the default settings rows; the side bar's matches the hex traced
        // in `convertsColours`.
        QCOMPARE(PixelAt(sideBar, {150, 300}), QColor(0xC1, 0x12, 0x3F));
        QCOMPARE(PixelAt(pageArea, {5, 5}), QColor(0xD5, 0x12, 0x64));

        auto* pages = window->findChild<QStackedWidget*>("PageControl_Main");
        QCOMPARE(pages->currentWidget()->objectName(), QStringLiteral("Page_Welcome"));
        // The page control fills the page area exactly, leaving no margin where the panel colour
        // could show.
        QCOMPARE(pages->geometry(), pageArea->rect());
        // No tab row on any page (the PDF viewer's navigation pane has tabs of its own).
        for (int page = 0; page < pages->count(); ++page) {
            // Each page is made current, because a tab bar on a hidden page is never visible and
            // would pass unchecked.
            pages->setCurrentIndex(page);
            for (const QTabBar* tabs : window->findChildren<QTabBar*>())
                QVERIFY(!tabs->isVisible() || pages->currentWidget()->objectName() == u"Page_PDF");
        }
        pages->setCurrentWidget(window->findChild<QWidget*>("Page_Welcome"));

        // Away from the page picture (drawn at the page's top-left), the page area's colour.
        pages->setCurrentWidget(window->findChild<QWidget*>("Page_Botz"));
        // The bottom-right corner is sampled so the page picture, drawn from the top-left, does
        // not cover the point.
        QCOMPARE(PixelAt(pageArea, {pageArea->width() - 5, pageArea->height() - 5}), QColor(0xFD, 0xDE, 0xF2));
        QCOMPARE(window->findChild<QWidget*>("Image_BotContentTop")->height(), 240);
    }

    void aShortSettingsFileStopsAtRow35()
    {
        QByteArray thirtyLines = SettingsWith(20, "20.Left-Panel-Background-Color=00ff00");
        // Splitting on `\n` leaves each `\r` in place, so rejoining with `\n` restores CRLF
        // endings while keeping only rows 0–29.
        thirtyLines = thirtyLines.split('\n').mid(0, 30).join('\n');
        const auto window = openWindow(thirtyLines);
        // Reading row 35 fails with a single message box rather than a crash.
        QCOMPARE(m_test->boxes.shown.size(), 1);
        QCOMPARE(m_test->boxes.shown[0].text, QStringLiteral("List index out of bounds (35)"));
        // Applied before the failure: the side bar's colour.
        QCOMPARE(PixelAt(window->findChild<QWidget*>("Panel_SideBar"), {150, 300}), QColor(0, 0xFF, 0));
        // The other-folders list is still empty after the failure.
        QVERIFY(Unit.g_OtherFolders.isEmpty());
    }

    void anEmptyPictureValueStopsTheStep()
    {
        // An empty value has no extension, so the picture loader raises its unknown-extension
        // error.
        const auto window = openWindow(SettingsWith(14, "14.Product-Logo-PNG="));
        QCOMPARE(m_test->boxes.shown.size(), 1);
        QCOMPARE(m_test->boxes.shown[0].text, QStringLiteral("Unknown picture file extension (.)"));
        // The failed step leaves the logo label without a pixmap.
        QVERIFY(window->findChild<QLabel*>("Image_BotLogo")->pixmap().isNull());
    }

    void badgesAreSevenPixelsWiderAndFiveHigherThanTheirText()
    {
        const auto window = openWindow();
        for (const char* name : {"Label_BotNameBadge", "Label_BotVersionBadge"}) {
            auto* badge = window->findChild<QLabel*>(name);
            // The extra size is measured against `sizeHint`, so it holds for any text or font.
            QCOMPARE(badge->size(), badge->sizeHint() + QSize(7, 5));
        }
    }

    void persianComesFromAHexadecimalLanguageId()
    {
        const QString persianName = QStringLiteral("ربات");
        // 0x429 is 1065 in decimal, so the `[1065]` section of the translations is chosen. The
        // translations file also starts with a UTF-8 BOM.
        const auto window = openWindowInLanguage(
            "[Language]\r\nLanguageId=0x429\r\nLanguageName=Persian\r\n",
            "\xEF\xBB\xBF[1033]\r\nBotName=\"English\"\r\n[1065]\r\nBotName=\"" + persianName.toUtf8() + "\"\r\n");
        QCOMPARE(m_test->boxes.shown.size(), 0);
        QVERIFY(Unit.IsPersian);
        QCOMPARE(Unit.LanguageName, QStringLiteral("Persian"));
        QCOMPARE(window->findChild<QLabel*>("Label_BotName")->text(), persianName);
        QCOMPARE(window->findChild<QLabel*>("Label_W_BotName")->text(), persianName);
        // The window font's family is the one read from the Persian font file, and it is not bold.
        QCOMPARE(window->font().family(), GetFontFaceName(files() + "font-fa-lang.ttf"));
        QVERIFY(!window->font().bold());
        // Persian badges grow only in width.
        for (const char* name : {"Label_BotNameBadge", "Label_BotVersionBadge"}) {
            auto* badge = window->findChild<QLabel*>(name);
            // Compared with `badgesAreSevenPixelsWiderAndFiveHigherThanTheirText`, the height
            // padding drops to 0.
            QCOMPARE(badge->size(), badge->sizeHint() + QSize(7, 0));
        }
    }

    void englishUsesTheBoldPackageFontAndTranslatedCaptions()
    {
        // The id sits under `[Other]`, not `[Language]`, so it is ignored and the English `[1033]`
        // section is used.
        const auto window = openWindowInLanguage(
            "[Other]\r\nLanguageId=1065\r\n",
            "[1033]\r\nBotName=\"Line one \\nLine two\"\r\nCheckUpdate=\"Update\"\r\n");
        QCOMPARE(m_test->boxes.shown.size(), 0);
        QVERIFY(!Unit.IsPersian);
        // The literal `\n` in a caption becomes CRLF, and the space before it is dropped.
        QCOMPARE(window->findChild<QLabel*>("Label_BotName")->text(), QStringLiteral("Line one\r\nLine two"));
        QCOMPARE(window->findChild<QToolButton*>("SpeedButton_Update")->text(), QStringLiteral("Update"));
        // A caption with no translation keeps its built-in text.
        QCOMPARE(window->findChild<QLabel*>("Label_HowToUse")->text(), QStringLiteral("How to Use"));
        QCOMPARE(window->font().family(), QStringLiteral("DejaVu Sans"));
        QVERIFY(window->font().bold());
    }

    void aMissingTranslationFileStopsCreationThere()
    {
        WritePackage(m_dir->path(), {"Bots/Bot/run.zbs"});
        WriteSupportFiles(files());
        // The translations file is removed after the support files are written, so every other
        // support file is present.
        QFile::remove(files() + "Translations.ini");
        QTemporaryDir logDir;
        // The `-Debug` argument turns on the debug log, written under the temporary folder.
        InitDebugLog({"Lumora", "-Debug"}, logDir.filePath("Lumora"));
        {
            // The window is built directly in its own scope, so it is destroyed before the log is
            // read.
            TMainFrm window(m_test->seams(), m_dir->path() + "/Lumora");
            QCOMPARE(m_test->boxes.shown.size(), 1);
            QVERIFY(m_test->boxes.shown[0].text.startsWith("Cannot open file \"" + files() + "Translations.ini\". "));
        }
        const QList<QByteArray> log = ReadAll(DebugLogFile).split('\n');
        // Logging is switched off before finalizing, so later tests write no debug log.
        DebugEnabled = false;
        FinalizeDebugLog();
        // The third-from-last log line shows that the last step reached was reading
        // `Form-Settings.ini`, so creation stopped at the translations read.
        QCOMPARE(log.at(log.size() - 3).trimmed(), QByteArray("OnCreate -> After Read Form-Settings.ini"));
    }

    void storedPropertiesOverrideOnlyWhatTheyName()
    {
        // The file is written before `openWindow`, and the window still picks it up.
        WritePackage(files(), {"Main-Settings.ini"},
                     "[SpeedButton_Shop]\r\nHint=https://shop.example/buy?from=ui&x=1\r\n");
        const auto window = openWindow();
        // A property that the stored file does not name keeps its default, here the site root.
        QCOMPARE(window->findChild<QWidget*>("Label_ReadMore")->property("Hint").toString(),
                 QString::fromLatin1(kSiteRoot));
        window->findChild<QToolButton*>("SpeedButton_Shop")->click();
        // Clicking opens the stored hint through the shell seam, so the hint serves as the
        // button's link.
        QCOMPARE(m_test->shell.opened, QStringList{"https://shop.example/buy?from=ui&x=1"});
    }

    void windowGeometryIsKeptPerInstallation()
    {
        // The key depends on both the product name and the installation folder, so two
        // installations keep separate geometry.
        const QString key = PackageRegistryKey(QStringLiteral("Fixture Bots"), m_dir->path() + '/');
        QVERIFY(m_test->registry.createKey(key + "\\Settings"));
        m_test->registry.writeInteger(key + "\\Settings", "MainForm_Top", 40);
        m_test->registry.writeInteger(key + "\\Settings", "MainForm_Left", 30);
        m_test->registry.writeInteger(key + "\\Settings", "MainForm_Height", 600);
        m_test->registry.writeInteger(key + "\\Settings", "MainForm_Width", 900);
        {
            const auto window = openWindow();
            // `frameGeometry` is compared, so the stored values are applied to the outer frame:
            // left 30, top 40, width 900, height 600.
            QCOMPARE(window->frameGeometry(), QRect(30, 40, 900, 600));
            window->move(50, 60);
        }
        // Destroying the window at the end of the scope writes the moved position back to the
        // registry.
        QCOMPARE(m_test->registry.readInteger(key + "\\Settings", "MainForm_Left"), 50);
        QCOMPARE(m_test->registry.readInteger(key + "\\Settings", "MainForm_Top"), 60);
    }

    void aGeometryOffEveryScreenComesBack()
    {
        const QString key = PackageRegistryKey(QStringLiteral("Fixture Bots"), m_dir->path() + '/');
        QVERIFY(m_test->registry.createKey(key + "\\Settings"));
        // Top 50000 and left −40000 place the stored frame off any screen.
        for (auto [name, value] : {std::pair{"MainForm_Top", 50000}, {"MainForm_Left", -40000},
                                   {"MainForm_Height", 600}, {"MainForm_Width", 900}})
            m_test->registry.writeInteger(key + "\\Settings", name, value);
        const auto window = openWindow();
        // The window is moved back so that it overlaps its screen's available area. The test
        // checks only overlap, not a particular position.
        QVERIFY(window->screen()->availableGeometry().intersects(window->frameGeometry()));
    }
};

// Generates `main`, which runs the slots in declaration order.
QTEST_MAIN(AppearanceTest)
#include "tst_appearance.moc"
