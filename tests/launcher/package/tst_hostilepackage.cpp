// Packages are folder trees made by hand and copied around: the window must meet broken,
// huge, strangely named, unreadable and vanishing ones with the documented fallback or a
// clear error naming the file, within bounded time and memory, and stay usable.
#include "launcher/BotRows.h"
#include "launcher/package/LumoraLangZ.h"
#include "launcher/window/MainFrmU.h"
#include "platform/FolderListing.h"
#include "spreadsheet/model/Workbook.h"
#include "spreadsheet/xlsx/WorkbookFile.h"
#include "support/FixturePackage.h"
#include "support/FixtureWindow.h"

#include <QLabel>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRandomGenerator>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// What a test may take at most, sanitizers included: far above what any case needs, far
// below what an unbounded read or a loop would take.
constexpr qint64 kGenerousMilliseconds = 60000;

void Click(QWidget* widget)
{
    QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(2, 2));
}

void Hover(QWidget* widget)
{
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QCoreApplication::sendEvent(widget, &enter);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(widget, &leave);
}

QByteArray DefaultSettingsFile()
{
    QByteArray file;
    for (const SettingsRow& row : DefaultSettingsRows())
        file += (row.key + '=' + row.value).toUtf8() + "\r\n";
    return file;
}

QByteArray RandomBytes(qsizetype size)
{
    QRandomGenerator generator(7);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& byte : bytes)
        byte = char(generator.bounded(256));
    return bytes;
}

QByteArray Utf16WithoutByteOrderMark(const QString& text)
{
    return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

void WritePdf(const QString& path)
{
    QPdfWriter writer(path);
    QPainter painter(&writer);
    painter.drawText(100, 100, QStringLiteral("Guide"));
}

void WriteWorkbook(const QString& path)
{
    spreadsheet::Workbook workbook;
    workbook.setCellInput(0, 0, 0, QStringLiteral("1"));
    SaveToFile(workbook, path);
}

} // namespace

class HostilePackageTest : public QObject, protected WindowTestCase {
    Q_OBJECT

private:
    // Captions of the shown bot rows, in row order. Rows past the first are made only
    // when the window's creation gets that far.
    static QStringList ShownBots(TMainFrm& window)
    {
        QStringList captions;
        for (int row = 1; row <= kBotRowCount; ++row) {
            const auto* panel = window.findChild<QWidget*>(RowControlName("Panel_Bot", row));
            if (panel && !panel->isHidden())
                captions.append(window.findChild<QLabel*>(RowControlName("Label_BotName_Bot", row))->text());
        }
        return captions;
    }

    static QLabel* Row(TMainFrm& window, const QString& caption)
    {
        for (int row = 1; row <= kBotRowCount; ++row) {
            auto* label = window.findChild<QLabel*>(RowControlName("Label_BotName_Bot", row));
            if (label && label->text() == caption && label->isVisible())
                return label;
        }
        return nullptr;
    }

    static QLabel* Slot(TMainFrm& window, const QString& caption)
    {
        for (int slot = 1; slot <= 9; ++slot) {
            auto* label = window.findChild<QLabel*>(RowControlName("Label_BotContent", slot));
            if (label->text() == caption && label->isVisible())
                return label;
        }
        return nullptr;
    }

    static QStringList ShownSlots(TMainFrm& window)
    {
        QStringList captions;
        for (int slot = 1; slot <= 9; ++slot) {
            auto* label = window.findChild<QLabel*>(RowControlName("Label_BotContent", slot));
            if (!label->isHidden())
                captions.append(label->text());
        }
        return captions;
    }

    static QString CurrentPage(TMainFrm& window)
    {
        return window.findChild<QStackedWidget*>("PageControl_Main")->currentWidget()->objectName();
    }

    // The window still answers: it paints, and a click on the tutorials entry reports at
    // most one error (a package whose creation stopped early has no tutorials folder).
    void expectUsable(TMainFrm& window)
    {
        QVERIFY(!window.grab().isNull());
        const qsizetype boxes = m_test->boxes.shown.size();
        Click(window.findChild<QWidget*>("Label_HowToUse"));
        QVERIFY2(m_test->boxes.shown.size() <= boxes + 1, qPrintable(shownErrors()));
        QVERIFY(window.isVisible());
    }

    // Opens the window of the package as it is, without completing its support files.
    std::unique_ptr<TMainFrm> openWindowAsIs()
    {
        auto window = std::make_unique<TMainFrm>(m_test->seams(), root() + "Lumora");
        window->show();
        return window;
    }

    // No error box when `pattern` is empty; otherwise at least one, each matching it.
    // "%1" in the pattern stands for `path`.
    void expectErrors(const QString& pattern, const QString& path)
    {
        if (pattern.isEmpty()) {
            QCOMPARE(shownErrors(), QString());
            return;
        }
        QVERIFY(!m_test->boxes.shown.isEmpty());
        const QRegularExpression expected(pattern.arg(QRegularExpression::escape(path)));
        for (const RecordingMessageBoxes::Shown& box : m_test->boxes.shown)
            QVERIFY2(expected.match(box.text).hasMatch(), qPrintable(box.text));
    }

    // Each text that the error boxes showed, "|" between them.
    QString shownErrors() const
    {
        QStringList texts;
        for (const RecordingMessageBoxes::Shown& box : m_test->boxes.shown)
            texts.append(box.text);
        return texts.join('|');
    }

    // Whether the tests can take away a file's permissions from the process: root reads
    // everything, so that part runs in a child process as an unprivileged user.
    static bool RunningAsRoot() { return ::geteuid() == 0; }

    // Runs the current test function's current row in a child process as the user
    // nobody; whether it passed there.
    static void RunAsUnprivilegedUser()
    {
        const QString setpriv = QStandardPaths::findExecutable("setpriv");
        if (setpriv.isEmpty())
            QSKIP("setpriv is not installed: permissions cannot be tested as root");
        const QStringList asNobody{"--reuid=65534", "--regid=65534", "--clear-groups"};
        const QString self = QCoreApplication::applicationFilePath();
        if (QProcess::execute(setpriv, asNobody + QStringList{"test", "-x", self}) != 0)
            QSKIP("the user nobody cannot run this test where it is built");
        QTemporaryDir home;
        QVERIFY(::chmod(QFile::encodeName(home.path()).constData(), 0777) == 0);
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", home.path());
        environment.insert("TMPDIR", home.path());
        environment.remove("XDG_RUNTIME_DIR");
        // The leak checker's suppressions may be out of nobody's reach; this process checks
        // the same window for leaks.
        environment.remove("LSAN_OPTIONS");
        environment.insert("ASAN_OPTIONS", "detect_leaks=0");
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(setpriv, asNobody + QStringList{self, QString::fromLatin1(QTest::currentTestFunction()) + ':'
                                                          + QString::fromLatin1(QTest::currentDataTag())});
        QVERIFY(child.waitForFinished(int(kGenerousMilliseconds)));
        const QByteArray output = child.readAll();
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, output.constData());
    }

private slots:
    void initTestCase() { LumoraLangZ::RegisterStrings(); }

    void init()
    {
        startWindowTest();
    }

    // Support files that are huge, binary, in an encoding the package should not use, or
    // not what their names say.
    void hostileSupportFiles_data()
    {
        QTest::addColumn<QString>("file");      // in the support-files folder
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("form");      // instead of the content: "100 MB" of zeros, or a "FIFO"
        QTest::addColumn<QString>("error");     // a pattern for each error box (see expectErrors)
        QTest::addColumn<QString>("botName");   // the product name shown; empty: not checked
        QTest::addColumn<QStringList>("bots");

        const QString tooLarge = QStringLiteral("^Cannot open file \"%1\"\\. It is larger than ");
        const QByteArray translations = "[1033]\r\nBotName=\"Caf\xE9 Bots\"\r\n";
        const QByteArray png = PictureBytes("PNG");
        const QByteArray bmp = PictureBytes("BMP");
        QTest::newRow("100 MB settings") << "Custom-Settings.ini" << QByteArray() << "100 MB" << tooLarge << ""
                                         << QStringList{};
        QTest::newRow("settings of a million empty rows")
            << "Custom-Settings.ini" << QByteArray(1 << 20, '\n') << "" << tooLarge << "" << QStringList{};
        QTest::newRow("binary settings")
            << "Custom-Settings.ini" << RandomBytes(4096) << ""
            << "^(List index out of bounds|Unknown picture file extension|'\\$00.*' is not a valid integer value)"
            << "" << QStringList{};
        QTest::newRow("settings in ANSI, not UTF-8")
            << "Custom-Settings.ini" << "Fen\xEAtre=" + DefaultSettingsFile() << "" << "" << "Fixture Bots"
            << QStringList{"Bot"};
        QTest::newRow("settings in UTF-16 without byte-order mark")
            << "Custom-Settings.ini" << Utf16WithoutByteOrderMark(QString::fromUtf8(DefaultSettingsFile())) << ""
            << "^(List index out of bounds|Unknown picture file extension)" << "" << QStringList{};
        QTest::newRow("100 MB translations") << "Translations.ini" << QByteArray() << "100 MB" << tooLarge << ""
                                             << QStringList{};
        QTest::newRow("binary translations") << "Translations.ini" << "[" + RandomBytes(4096) + "]" << ""
                                             << "is not a valid integer value$" << "" << QStringList{};
        QTest::newRow("translations in ANSI, not UTF-8")
            << "Translations.ini" << translations << "" << "" << QStringLiteral("Caf\u00E9 Bots") << QStringList{"Bot"};
        QTest::newRow("translations in UTF-16 without byte-order mark")
            << "Translations.ini" << Utf16WithoutByteOrderMark(QString::fromLatin1(translations)) << ""
            << "is not a valid integer value$" << "" << QStringList{};
        // The decoder refuses a picture larger than its allocation limit (256 MB in Qt 6).
        QTest::newRow("a PNG that declares 20000 x 20000")
            << "bot-logo.png" << PngDeclaringSize(20000, 20000) << "" << "Unable to read image data$" << ""
            << QStringList{};
        QTest::newRow("a truncated PNG") << "bot-logo.png" << png.left(png.size() / 2) << ""
                                         << "Unable to read image data$" << "" << QStringList{};
        // The decoder shows what there is of it.
        QTest::newRow("a truncated BMP") << "update-btn.bmp" << bmp.left(bmp.size() / 2) << "" << "" << ""
                                         << QStringList{"Bot"};
        QTest::newRow("a picture that is a FIFO")
            << "bot-logo.png" << QByteArray() << "FIFO" << "^Cannot open file \"%1\"\\. It is not a regular file\\.$"
            << "" << QStringList{};
        QTest::newRow("a font that is no font") << "font-en-lang.ttf" << RandomBytes(4096) << "" << "" << ""
                                                << QStringList{"Bot"};
        QTest::newRow("a font that is a FIFO") << "font-en-lang.ttf" << QByteArray() << "FIFO" << "" << ""
                                               << QStringList{"Bot"};
    }

    void hostileSupportFiles()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, content);
        QFETCH(QString, form);
        QFETCH(QString, error);
        QFETCH(QString, botName);
        QFETCH(QStringList, bots);
        WritePackage(m_dir->path(), {"Bots/Bot/run.zbs", "Tutorials/"});
        WriteSupportFiles(files());
        QFile::remove(files() + file);
        if (form == u"100 MB")
            WriteSparseFile(files() + file, 100 << 20);
        else if (form == u"FIFO")
            QCOMPARE(::mkfifo(QFile::encodeName(files() + file).constData(), 0600), 0);
        else
            WritePackage(files(), {file}, content);

        QElapsedTimer opening;
        opening.start();
        const auto window = OpenWindow(m_dir->path(), *m_test);
        QVERIFY(opening.elapsed() < kGenerousMilliseconds);
        expectErrors(error, files() + file);
        if (!botName.isEmpty())
            QCOMPARE(window->findChild<QLabel*>("Label_BotName")->text(), botName);
        QCOMPARE(ShownBots(*window), bots);
        expectUsable(*window);
    }

    // Ten thousand bots: every one is in the catalogue, the side bar shows fifty.
    void tenThousandBotFolders()
    {
        // Made in memory where there is a file system in memory: removing ten thousand
        // folders from a disk can take longer than all the rest of this test.
        const QFileInfo memory(QStringLiteral("/dev/shm"));
        if (memory.isDir() && memory.isWritable())
            m_dir = std::make_unique<QTemporaryDir>(memory.absoluteFilePath() + "/test_hostilepackage-XXXXXX");
        QStringList entries;
        for (int bot = 0; bot < 10000; ++bot)
            entries.append(QStringLiteral("Bots/Bot %1/run.zbs").arg(bot));
        WritePackage(m_dir->path(), entries);

        QElapsedTimer opening;
        opening.start();
        const auto window = OpenWindow(m_dir->path(), *m_test);
        QVERIFY(opening.elapsed() < kGenerousMilliseconds);
        QCOMPARE(shownErrors(), QString());
        QCOMPARE(Unit.g_OtherFolders.size(), 10000);
        QCOMPARE(ShownBots(*window).size(), kBotRowCount);
        Click(Row(*window, ShownBots(*window).last()));
        QCOMPARE(ShownSlots(*window), QStringList{"run"});
        expectUsable(*window);
    }

    // Links in the bots folder are followed one level, never into a loop.
    void linkLoopsInTheBotsFolder_data()
    {
        QTest::addColumn<QStringList>("links"); // "name>target" pairs, made in this order
        QTest::addColumn<QStringList>("bots");

        // A link that leads nowhere lists as a file: a script of the bots folder's own.
        QTest::newRow("a link to itself") << QStringList{"Self>Self", "Self.zbs>Self.zbs"}
                                          << QStringList{"Bot", "Self"};
        QTest::newRow("two links to each other") << QStringList{"Ping>Pong", "Pong>Ping"} << QStringList{"Bot"};
        QTest::newRow("a link to the package") << QStringList{"Up>.."} << QStringList{"Bot"};
        QTest::newRow("a link to the bots folder, which holds a script")
            << QStringList{"Here>.", "Daily.zbs>Bot/run.zbs"} << QStringList{"Daily", "Bot", "Here"};
    }

    void linkLoopsInTheBotsFolder()
    {
        QFETCH(QStringList, links);
        QFETCH(QStringList, bots);
        WritePackage(m_dir->path(), {"Bots/Bot/run.zbs", "Tutorials/"});
        for (const QString& link : links) {
            const QStringList parts = link.split('>');
            QVERIFY(::symlink(QFile::encodeName(parts[1]).constData(),
                              QFile::encodeName(root() + "Bots/" + parts[0]).constData())
                    == 0);
        }
        const auto window = OpenWindow(m_dir->path(), *m_test);
        QCOMPARE(shownErrors(), QString());
        QStringList shown = ShownBots(*window);
        shown.sort();
        bots.sort();
        QCOMPARE(shown, bots);
        for (const QString& bot : bots) {
            Click(Row(*window, bot));
            QCOMPARE(shownErrors(), QString());
        }
        expectUsable(*window);
    }

    // Every picture is read once: a package removed while the window is open keeps the
    // look it had under the mouse, and a broken picture is reported once, not at every hover.
    void picturesAreReadOnce()
    {
        WritePackage(m_dir->path(), {"Bots/Bot/run.zbs", "Tutorials/"});
        WriteSupportFiles(files());
        QVERIFY(QFile::remove(files() + "how-to-use-highlight.png"));
        const auto window = OpenWindow(m_dir->path(), *m_test);
        auto* row = window->findChild<QWidget*>("Panel_Btn_Bot1");
        auto* entry = window->findChild<QWidget*>("Panel_Btn_Tutoial");
        for (int hover = 0; hover < 3; ++hover)
            Hover(entry);
        QCOMPARE(m_test->boxes.shown.size(), 1);
        QVERIFY(shownErrors().startsWith("Cannot open file \"" + files() + "how-to-use-highlight.png\". "));

        Hover(row);
        QVERIFY(QDir(m_dir->path()).removeRecursively());
        Hover(row);
        QCOMPARE(m_test->boxes.shown.size(), 1);
        QVERIFY(!window->findChild<QLabel*>("Image_Arrow_Bot1")->pixmap().isNull());
    }

    // Package parts that are missing or are something else than the window expects.
    void misshapenPackages_data()
    {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QString>("supportFiles"); // written there unless empty
        QTest::addColumn<QString>("error");        // see expectErrors; "%1" is the package
        QTest::addColumn<QStringList>("bots");

        const QString supportFiles = QStringLiteral("Bots/3rd-party files/Lumora Files/");
        // The fallback layout, whose executable folder is its bots folder.
        QTest::newRow("the bots folder is a file")
            << QStringList{"Bots", "Bot/run.zbs"} << "3rd-party files/Lumora Files/" << "" << QStringList{"Bot"};
        // Both the settings file and the picture of the page in front are missing.
        QTest::newRow("no support-files folder")
            << QStringList{"Bots/Bot/run.zbs"} << ""
            << "^Cannot open file \"%1Bots/3rd-party files/Lumora Files/[^\"]+\"\\. No such file or directory$"
            << QStringList{};
        QTest::newRow("the settings file is a folder")
            << QStringList{"Bots/Bot/run.zbs", supportFiles + "Custom-Settings.ini/"} << ""
            << "^Cannot open file \"%1Bots/3rd-party files/Lumora Files/"
               "(Custom-Settings.ini\"\\. It is not a regular file|right-panel.png\"\\. No such file or directory)\\.?$"
            << QStringList{};
        QTest::newRow("a bot that is a file named like a folder")
            << QStringList{"Bots/Bot/run.zbs", "Bots/Other.zbs/"} << supportFiles << "" << QStringList{"Bot"};
    }

    void misshapenPackages()
    {
        QFETCH(QStringList, entries);
        QFETCH(QString, supportFiles);
        QFETCH(QString, error);
        QFETCH(QStringList, bots);
        WritePackage(m_dir->path(), entries);
        if (!supportFiles.isEmpty())
            WriteSupportFiles(root() + supportFiles);
        const auto window = openWindowAsIs();
        expectErrors(error, root());
        QCOMPARE(ShownBots(*window), bots);
        expectUsable(*window);
    }

    // A file name read from a folder gives its bytes back, whatever they are: each byte
    // that is no part of valid UTF-8 stands as U+DC00 plus the byte.
    void fileNamesKeepTheirBytes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("name");
        const auto byte = [](uchar value) { return QString(QChar(0xDC00 + value)); };

        QTest::newRow("UTF-8") << QByteArray("Caf\xC3\xA9") << QStringLiteral("Caf\u00E9");
        // Its second half is one of the characters that stand for bytes.
        QTest::newRow("a character beyond U+FFFF") << QByteArray("\xF0\x9F\x92\x80") << QStringLiteral("\U0001F480");
        QTest::newRow("Windows-1252") << QByteArray("Caf\xE9") << "Caf" + byte(0xE9);
        QTest::newRow("a cut sequence, then UTF-8") << QByteArray("\xE2\x82\xC3\xA9")
                                                   << byte(0xE2) + byte(0x82) + QStringLiteral("\u00E9");
        QTest::newRow("an overlong slash") << QByteArray("\xC0\xAF") << byte(0xC0) + byte(0xAF);
        QTest::newRow("a surrogate written as UTF-8") << QByteArray("\xED\xB3\xA9")
                                                     << byte(0xED) + byte(0xB3) + byte(0xA9);
    }

    void fileNamesKeepTheirBytes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, name);
        QCOMPARE(DecodeFileName(bytes), name);
        QCOMPARE(EncodeFileName(name), bytes);
    }

    // Names are shown as they are and handed to the engine and the shell exactly: no shell
    // reads them, no markup is made of them, and bytes that are no UTF-8 stay as they were.
    void strangeNames_data()
    {
        QTest::addColumn<QByteArray>("name"); // the file system's bytes

        QTest::newRow("a line break") << QByteArray("Two\nLines");
        QTest::newRow("quotes") << QByteArray("Say \"hi\" 'there'");
        QTest::newRow("a command substitution") << QByteArray("$(touch pwned)");
        QTest::newRow("backticks") << QByteArray("`touch pwned`");
        QTest::newRow("a leading dash") << QByteArray("-rf");
        QTest::newRow("markup") << QByteArray("<i>Italic<i> &amp; <br>");
        QTest::newRow("Windows-1252 bytes") << QByteArray("Caf\xE9 R\xE9sum\xE9");
        QTest::newRow("a cut UTF-8 sequence") << QByteArray("Cut \xE2\x82");
        QTest::newRow("bytes never in UTF-8") << QByteArray("\xFF\xFE\xC0\xAF");
    }

    void strangeNames()
    {
        QFETCH(QByteArray, name);
        // The bots folder's own script makes row 1, the design's: the bot gets a row made at start.
        const QByteArray bot = "Bots/" + name + '/';
        WritePackageBytes(m_dir->path(), {bot + name + ".zbs", bot + name + ".mp4", "Bots/Daily.zbs",
                                          "Bots/Runner.exe", "Tutorials/"});
        // Read from the folder with the strange name when the row is clicked.
        WritePackageBytes(m_dir->path(), {bot + "usage.txt"}, "https://help.example/bot");
        const QString caption = DecodeFileName(name);
        const auto window = OpenWindow(m_dir->path(), *m_test);
        QCOMPARE(shownErrors(), QString());
        QCOMPARE(ShownBots(*window), QStringList({"Daily", caption}));
        QLabel* row = Row(*window, caption);
        QCOMPARE(row->textFormat(), Qt::PlainText);

        Click(row);
        QCOMPARE(ShownSlots(*window), QStringList({caption, caption}));
        const QString title = window->findChild<QLabel*>("Label_BotContentTitle")->text();
        QVERIFY(title.endsWith(' ' + caption));
        for (QLabel* label : {window->findChild<QLabel*>("Label_BotContentTitle"),
                              window->findChild<QLabel*>("Label_BotContent1")})
            QCOMPARE(label->textFormat(), Qt::PlainText);

        const QByteArray folder = QFile::encodeName(root()) + bot;
        Click(window->findChild<QLabel*>("Label_BotContent2"));
        QCOMPARE(m_test->shell.runs.size(), 1);
        QCOMPARE(m_test->shell.runs[0].program, root() + "Bots/Runner.exe");
        QCOMPARE(m_test->shell.runs[0].arguments.size(), 2);
        QCOMPARE(m_test->shell.runs[0].arguments[0], QStringLiteral("-zbsFile"));
        QCOMPARE(EncodeFileName(m_test->shell.runs[0].arguments[1]), folder + name + ".zbs");
        Click(window->findChild<QLabel*>("Label_BotContent1"));
        QCOMPARE(m_test->shell.opened.size(), 1);
        QCOMPARE(EncodeFileName(m_test->shell.opened[0]), folder + name + ".mp4");
        QCOMPARE(shownErrors(), QString());
        QVERIFY(!QFile::exists(root() + "pwned"));
    }

    // Files and folders that the user may not read. Root reads everything: as root the
    // case runs in a child process as the user nobody.
    void unreadableEntries_data()
    {
        QTest::addColumn<QString>("locked");     // made unreadable (mode 0) after the package is written
        QTest::addColumn<QStringList>("clicks"); // "row:<caption>", "slot:<caption>" or "tutorials"
        QTest::addColumn<QStringList>("bots");
        QTest::addColumn<QString>("error");      // see expectErrors; "%1" is the package

        QTest::newRow("a bot folder") << "Bots/Locked" << QStringList{} << QStringList{"Bot"} << "";
        QTest::newRow("the bots folder")
            << "Bots" << QStringList{} << QStringList{}
            << "^Cannot open file \"%1Bots/3rd-party files/Lumora Files/[^\"]+\"\\. Permission denied$";
        QTest::newRow("the settings file")
            << "Bots/3rd-party files/Lumora Files/Custom-Settings.ini" << QStringList{} << QStringList{}
            << "^Cannot open file \"%1Bots/3rd-party files/Lumora Files/Custom-Settings.ini\"\\. Permission denied$";
        QTest::newRow("a usage note") << "Bots/Bot/Usage.txt" << QStringList{"row:Bot"} << QStringList{"Bot", "Locked"}
                                      << "^Cannot open file \"%1Bots/Bot/Usage.txt\"\\. Permission denied$";
        QTest::newRow("a guide") << "Bots/Bot/guide.pdf" << QStringList{"row:Bot", "slot:guide"}
                                 << QStringList{"Bot", "Locked"} << "^Cannot open file \"%1Bots/Bot/guide.pdf\"\\. ";
        QTest::newRow("the links file") << "Tutorials/links.txt" << QStringList{"tutorials"}
                                        << QStringList{"Bot", "Locked"}
                                        << "^Cannot open file \"%1Tutorials/links.txt\"\\. Permission denied$";
        QTest::newRow("the tutorials folder") << "Tutorials" << QStringList{"tutorials"}
                                              << QStringList{"Bot", "Locked"} << "";
    }

    void unreadableEntries()
    {
        if (RunningAsRoot())
            return RunAsUnprivilegedUser();
        QFETCH(QString, locked);
        QFETCH(QStringList, clicks);
        QFETCH(QStringList, bots);
        QFETCH(QString, error);
        WritePackage(m_dir->path(), {"Bots/Bot/run.zbs", "Bots/Bot/Usage.txt", "Bots/Locked/run.zbs",
                                     "Tutorials/links.txt"});
        WritePdf(root() + "Bots/Bot/guide.pdf");
        WriteSupportFiles(files());
        QCOMPARE(::chmod(QFile::encodeName(root() + locked).constData(), 0), 0);

        const auto window = openWindowAsIs();
        QStringList shown = ShownBots(*window);
        shown.sort();
        QCOMPARE(shown, bots);
        for (const QString& click : clicks) {
            if (click == u"tutorials")
                Click(window->findChild<QWidget*>("Label_HowToUse"));
            else if (click.startsWith(u"row:"))
                Click(Row(*window, click.mid(4)));
            else
                Click(Slot(*window, click.mid(5)));
        }
        expectErrors(error, root());
        QVERIFY(!window->grab().isNull());
        ::chmod(QFile::encodeName(root() + locked).constData(), 0755);
    }

    // The package is removed, or its bots folder renamed, while the window is open; then
    // something is clicked: a clear error naming what is gone, and the window goes on.
    void aPackageThatDisappears_data()
    {
        QTest::addColumn<bool>("removed"); // otherwise the bots folder is renamed
        QTest::addColumn<QString>("click"); // "row", "slot:<caption>", "tutorials", "tutorial", "banner"
        QTest::addColumn<QString>("gone"); // what the error names, relative to the package

        for (const bool removed : {true, false}) {
            const char* how = removed ? "removed" : "bots folder renamed";
            QTest::addRow("%s, then its bot row", how) << removed << "row" << "Bots/Bot";
            QTest::addRow("%s, then a script", how) << removed << "slot:run" << "Bots/Bot/run.zbs";
            QTest::addRow("%s, then a guide", how) << removed << "slot:guide" << "Bots/Bot/guide.pdf";
            QTest::addRow("%s, then a workbook", how) << removed << "slot:data" << "Bots/Bot/data.xlsx";
            QTest::addRow("%s, then a video", how) << removed << "slot:intro" << "Bots/Bot/intro.mp4";
            QTest::addRow("%s, then a tutorial", how) << removed << "tutorial" << "Bots/Intro/intro.mp4";
            QTest::addRow("%s, then the tutorials banner", how) << removed << "banner" << "Bots/Intro/intro.mp4";
            QTest::addRow("%s, then the tutorials entry", how) << removed << "tutorials" << "Bots/Intro";
        }
    }

    void aPackageThatDisappears()
    {
        QFETCH(bool, removed);
        QFETCH(QString, click);
        QFETCH(QString, gone);
        // No tutorials folder: a bots sub-folder holding only a video serves as one.
        WritePackage(m_dir->path(), {"Bots/Bot/run.zbs", "Bots/Bot/intro.mp4", "Bots/Intro/intro.mp4", "Bots/Runner.exe"});
        WritePdf(root() + "Bots/Bot/guide.pdf");
        WriteWorkbook(root() + "Bots/Bot/data.xlsx");
        const auto window = OpenWindow(m_dir->path(), *m_test);
        QCOMPARE(shownErrors(), QString());
        Click(window->findChild<QWidget*>(click == u"tutorial" || click == u"banner" ? "Label_HowToUse" : "Label_BotName_Bot1"));
        const QStringList slotsBefore = ShownSlots(*window);
        const QString pageBefore = CurrentPage(*window);

        if (removed)
            QVERIFY(QDir(m_dir->path()).removeRecursively());
        else
            QVERIFY(QDir().rename(root() + "Bots", root() + "Bots.old"));

        if (click == u"row")
            Click(window->findChild<QWidget*>("Label_BotName_Bot1"));
        else if (click == u"tutorials")
            Click(window->findChild<QWidget*>("Label_HowToUse"));
        else if (click == u"banner")
            Click(window->findChild<QWidget*>("Image_BotContentTop"));
        else if (click == u"tutorial")
            Click(Slot(*window, "intro"));
        else
            Click(Slot(*window, click.mid(5)));

        QCOMPARE(m_test->boxes.shown.size(), 1);
        QVERIFY2(m_test->boxes.shown[0].text.contains('"' + root() + gone + '"'), qPrintable(shownErrors()));
        QVERIFY(m_test->shell.runs.isEmpty());
        QVERIFY(m_test->shell.opened.isEmpty());
        QCOMPARE(ShownSlots(*window), slotsBefore);
        QCOMPARE(CurrentPage(*window), pageBefore);
        QVERIFY(!window->grab().isNull());
    }
};

QTEST_MAIN(HostilePackageTest)
#include "tst_hostilepackage.moc"
