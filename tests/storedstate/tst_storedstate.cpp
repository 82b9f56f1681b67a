#include "doubles/ScriptedClock.h"
#include "package/MainSettings.h"
#include "package/StoredState.h"
#include "platform/LumoraError.h"
#include "platform/RegistryStore.h"
#include "support/FixturePackage.h"

#include <QApplication>
#include <QDir>
#include <QJsonDocument>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QWidget>
#include <QtTest>

namespace {

using ValueType = RegistryStore::ValueType;

const QString kPackageKey = PackageRegistryKey(QStringLiteral("Qelto"), QStringLiteral("/home/u/Bots Pack/"));
const QString kSettingsKey = kPackageKey + QStringLiteral("\\Settings");
const QString kNewsKey = kPackageKey + QStringLiteral("\\News");
const QString kLastUpdateKey = kPackageKey + QStringLiteral("\\LastUpdate");
const QString kTortureKey = QStringLiteral("SOFTWARE\\Zunvy\\Torture");

// Helper modes of this executable, started by the tests as separate processes.
const char kWriteValuesMode[] = "--write-values";   // <store> <prefix> <count>
const char kWriteForeverMode[] = "--write-forever"; // <store>

// A large value whose text tells whether it was stored whole.
QString Payload(int number)
{
    return QString::number(number) + u'#' + QString(200000, u'x') + u'#' + QString::number(number);
}

std::optional<int> PayloadNumber(const QString& payload)
{
    bool isNumber = false;
    const int number = payload.section(u'#', 0, 0).toInt(&isNumber);
    return isNumber && payload == Payload(number) ? std::optional(number) : std::nullopt;
}

QString CurrentPayload(const RegistryStore& store)
{
    return store.valueType(kTortureKey, QStringLiteral("Payload")) == ValueType::String
        ? store.readString(kTortureKey, QStringLiteral("Payload"))
        : QString();
}

int WriteRaceValues(const QString& storePath, const QString& prefix, int count)
{
    RegistryStore store(storePath);
    store.createKey(QStringLiteral("Race"));
    for (int i = 0; i < count; ++i)
        store.writeInteger(QStringLiteral("Race"), prefix + QString::number(i), i);
    return 0;
}

[[noreturn]] void WriteForever(const QString& storePath)
{
    RegistryStore store(storePath);
    store.createKey(kTortureKey);
    for (int number = PayloadNumber(CurrentPayload(store)).value_or(0) + 1;; ++number)
        store.writeString(kTortureKey, QStringLiteral("Payload"), Payload(number));
}

QProcess* StartHelper(QObject* parent, const QStringList& arguments)
{
    auto* process = new QProcess(parent);
    process->start(QCoreApplication::applicationFilePath(), arguments);
    return process;
}

// Creates the key and writes the values: integers as integers, anything else as text.
void WriteValues(RegistryStore& store, const QString& key, const QVariantMap& values)
{
    store.createKey(key);
    for (auto value = values.begin(); value != values.end(); ++value) {
        if (value->typeId() == QMetaType::Int)
            store.writeInteger(key, value.key(), value->toInt());
        else
            store.writeString(key, value.key(), value->toString());
    }
}

QString ErrorOf(const std::function<void()>& work)
{
    try {
        work();
    } catch (const LumoraError& error) {
        return error.message();
    }
    return {};
}

QDateTime Local(int year, int month, int day, int hour, int minute, int second = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second));
}

} // namespace

class StoredStateTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString storePath() const { return m_dir->filePath(QStringLiteral("config/Lumora/registry.json")); }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

    void packageRegistryKey_data()
    {
        QTest::addColumn<QString>("appFolder");
        QTest::addColumn<QString>("key");
        QTest::newRow("package folder") << "/home/u/Bots Pack/" << "SOFTWARE\\Zunvy\\Qelto\\|home|u|Bots Pack|";
        QTest::newRow("no package layout") << "" << "SOFTWARE\\Zunvy\\Qelto\\";
    }
    void packageRegistryKey()
    {
        QFETCH(QString, appFolder);
        QFETCH(QString, key);
        QCOMPARE(PackageRegistryKey(QStringLiteral("Qelto"), appFolder), key);
    }

    void storeKeysAndValuesBehaveLikeTheRegistry()
    {
        RegistryStore store(storePath());
        QVERIFY(!store.keyExists(QStringLiteral("A\\B")));
        QCOMPARE(ErrorOf([&] { store.writeInteger(QStringLiteral("A\\B"), QStringLiteral("V"), 1); }),
                 QStringLiteral("Failed to set data for 'V'"));

        QVERIFY(store.createKey(QStringLiteral("A\\B\\C")));
        QVERIFY(store.keyExists(QStringLiteral("a\\b")));      // a parent of a created key
        QVERIFY(store.keyExists(QStringLiteral("A\\\\B\\C\\"))); // empty parts are ignored
        store.writeInteger(QStringLiteral("a\\B\\c"), QStringLiteral("Size"), -7);
        QCOMPARE(store.readInteger(QStringLiteral("A\\B\\C"), QStringLiteral("SIZE")), -7);
        store.writeString(QStringLiteral("A\\B\\C"), QStringLiteral("size"), QStringLiteral("big"));
        QCOMPARE(store.valueType(QStringLiteral("A\\B\\C"), QStringLiteral("Size")), ValueType::String);
        QCOMPARE(store.valueType(QStringLiteral("A\\B\\C"), QStringLiteral("Other")), ValueType::None);
        QCOMPARE(ErrorOf([&] { store.readInteger(QStringLiteral("A\\B\\C"), QStringLiteral("Size")); }),
                 QStringLiteral("Invalid data type for 'Size'"));
        QCOMPARE(ErrorOf([&] { store.readString(QStringLiteral("A\\B\\C"), QStringLiteral("Other")); }),
                 QStringLiteral("Failed to get data for 'Other'"));

        QVERIFY(store.createKey(QStringLiteral("A\\Bx")));
        QVERIFY(store.deleteKey(QStringLiteral("a\\b")));
        QVERIFY(!store.keyExists(QStringLiteral("A\\B\\C")));
        QVERIFY(store.keyExists(QStringLiteral("A\\Bx")));
        QVERIFY(!store.deleteKey(QStringLiteral("A\\B")));
    }

    void corruptStoreReadsAsEmptyAndIsKept_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("empty file") << QByteArray();
        QTest::newRow("cut short") << QByteArray(R"({"K": {"V": 1)");
        QTest::newRow("not an object") << QByteArray("[]");
        QTest::newRow("value of another type") << QByteArray(R"({"K": {"V": true}})");
        QTest::newRow("integer out of range") << QByteArray(R"({"K": {"V": 4294967296}})");
    }
    void corruptStoreReadsAsEmptyAndIsKept()
    {
        QFETCH(QByteArray, content);
        WritePackage(m_dir->path(), {QStringLiteral("config/Lumora/registry.json")}, content);
        RegistryStore store(storePath());
        QVERIFY(!store.keyExists(QStringLiteral("K")));

        QVERIFY(store.createKey(QStringLiteral("New")));
        QVERIFY(store.keyExists(QStringLiteral("New")));
        const QFileInfoList kept = QDir(QFileInfo(storePath()).path())
                                       .entryInfoList({QStringLiteral("registry.json.corrupt-*")});
        QCOMPARE(kept.size(), 1);
        QCOMPARE(ReadAll(kept[0].filePath()), content);
    }

    void unwritableStore()
    {
        WritePackage(m_dir->path(), {QStringLiteral("config")}); // a file where the folder should be
        RegistryStore store(storePath());
        const QString packageKey = PackageRegistryKey(QStringLiteral("Qelto"), QString());

        StoreWindowGeometry(store, packageKey, QRect(1, 2, 3, 4)); // silently not stored
        ScriptedClock clock({Local(2024, 3, 7, 12, 0)}, 0);
        QCOMPARE(ErrorOf([&] { WriteNewsMark(store, clock, packageKey); }),
                 QStringLiteral("Failed to set data for 'LastDate'"));
        QCOMPARE(ErrorOf([&] { StampLastUpdate(store, clock, packageKey, {}); }),
                 QStringLiteral("Failed to set data for 'LastDate'"));
    }

    void geometryRoundTripPerInstallation()
    {
        const QString otherPackageKey =
            PackageRegistryKey(QStringLiteral("Qelto"), QStringLiteral("/opt/Copy/"));
        RegistryStore store(storePath());
        StoreWindowGeometry(store, kPackageKey, QRect(80, 120, 900, 600));
        StoreWindowGeometry(store, otherPackageKey, QRect(-10, 5, 1024, 768));

        for (const auto& [key, expected] : {std::pair(kPackageKey, QRect(80, 120, 900, 600)),
                                            std::pair(otherPackageKey, QRect(-10, 5, 1024, 768))}) {
            QList<QRect> applied;
            RestoreWindowGeometry(RegistryStore(storePath()), key, QRect(0, 0, 640, 480),
                                  [&](const QRect& frame) { applied.append(frame); });
            QCOMPARE(applied.size(), 4);
            QCOMPARE(applied.last(), expected);
        }
    }

    void geometryOfAFirstRunIsLeftAlone()
    {
        bool applied = false;
        RestoreWindowGeometry(RegistryStore(storePath()), kPackageKey, QRect(0, 0, 640, 480),
                              [&](const QRect&) { applied = true; });
        QVERIFY(!applied);
    }

    void geometryErrorsKeepEarlierValues_data()
    {
        QTest::addColumn<QVariantMap>("stored");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QList<QRect>>("applied");
        const QRect design(0, 0, 640, 480);

        QTest::newRow("empty Settings key")
            << QVariantMap{} << "Failed to get data for 'MainForm_Top'" << QList<QRect>{};
        QTest::newRow("height missing")
            << QVariantMap{{"MainForm_Top", 5}, {"MainForm_Left", 6}, {"MainForm_Width", 700}}
            << "Failed to get data for 'MainForm_Height'"
            << QList<QRect>{design.translated(0, 5), design.translated(6, 5)};
        QTest::newRow("left is text")
            << QVariantMap{{"MainForm_Top", 5}, {"MainForm_Left", "6"}}
            << "Invalid data type for 'MainForm_Left'" << QList<QRect>{design.translated(0, 5)};
        QTest::newRow("width is text")
            << QVariantMap{{"MainForm_Top", 5}, {"MainForm_Left", 6}, {"MainForm_Height", 300}, {"MainForm_Width", ""}}
            << "Invalid data type for 'MainForm_Width'"
            << QList<QRect>{design.translated(0, 5), design.translated(6, 5), QRect(6, 5, 640, 300)};
    }
    void geometryErrorsKeepEarlierValues()
    {
        QFETCH(QVariantMap, stored);
        QFETCH(QString, error);
        QFETCH(QList<QRect>, applied);
        RegistryStore store(storePath());
        WriteValues(store, kSettingsKey, stored);

        QList<QRect> frames;
        QCOMPARE(ErrorOf([&] {
                     RestoreWindowGeometry(store, kPackageKey, QRect(0, 0, 640, 480),
                                           [&](const QRect& frame) { frames.append(frame); });
                 }),
                 error);
        QCOMPARE(frames, applied);
    }

    void bringOntoScreens_data()
    {
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<QList<QRect>>("screens");
        QTest::addColumn<QRect>("placed");
        const QList<QRect> two{QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)};

        QTest::newRow("on a screen") << QRect(100, 100, 800, 600) << two << QRect(100, 100, 800, 600);
        QTest::newRow("across both screens") << QRect(1500, 100, 800, 600) << two << QRect(1500, 100, 800, 600);
        QTest::newRow("partly off screen") << QRect(-700, -500, 800, 600) << two << QRect(-700, -500, 800, 600);
        QTest::newRow("left of every screen") << QRect(-3000, 100, 800, 600) << two << QRect(0, 100, 800, 600);
        QTest::newRow("below the right screen") << QRect(4000, 2000, 800, 600) << two << QRect(2400, 424, 800, 600);
        QTest::newRow("larger than the nearest screen")
            << QRect(-5000, 0, 2500, 1500) << two << QRect(0, 0, 1920, 1080);
        QTest::newRow("no screens known") << QRect(-3000, 0, 800, 600) << QList<QRect>{} << QRect(-3000, 0, 800, 600);
    }
    void bringOntoScreens()
    {
        QFETCH(QRect, frame);
        QFETCH(QList<QRect>, screens);
        QFETCH(QRect, placed);
        QCOMPARE(BringOntoScreens(frame, screens), placed);
    }

    void twoWritersKeepEachOthersValues()
    {
        constexpr int count = 60;
        const QString countText = QString::number(count);
        QProcess* first = StartHelper(this, {kWriteValuesMode, storePath(), "First", countText});
        QProcess* second = StartHelper(this, {kWriteValuesMode, storePath(), "Second", countText});
        for (QProcess* writer : {first, second}) {
            QVERIFY(writer->waitForFinished(60000));
            QCOMPARE(writer->exitCode(), 0);
        }
        const RegistryStore store(storePath());
        QStringList lost;
        for (int i = 0; i < count; ++i) {
            for (const QString& name : {"First" + QString::number(i), "Second" + QString::number(i)}) {
                if (store.valueType(QStringLiteral("Race"), name) != ValueType::Integer)
                    lost.append(name);
            }
        }
        QCOMPARE(lost, QStringList());
    }

    void killedWriterLeavesOldOrNewValues()
    {
        RegistryStore store(storePath());
        QVERIFY(store.createKey(QStringLiteral("Other")));
        store.writeString(QStringLiteral("Other"), QStringLiteral("Keep"), QStringLiteral("kept"));

        int last = 0;
        for (int round = 0; round < 25; ++round) {
            QProcess* writer = StartHelper(this, {kWriteForeverMode, storePath()});
            QVERIFY(writer->waitForStarted());
            QThread::msleep(QRandomGenerator::global()->bounded(20, 120));
            writer->kill(); // SIGKILL: no chance to tidy up
            QVERIFY(writer->waitForFinished());
            delete writer;

            QVERIFY(QJsonDocument::fromJson(ReadAll(storePath())).isObject());
            QCOMPARE(store.readString(QStringLiteral("Other"), QStringLiteral("Keep")), "kept");
            const QString payload = CurrentPayload(store);
            if (payload.isEmpty() && last == 0)
                continue; // killed before its first write
            const std::optional<int> number = PayloadNumber(payload);
            QVERIFY2(number && *number >= last, qPrintable(payload.left(20)));
            last = *number;
        }
        QVERIFY(last > 0);
        QVERIFY(QDir(QFileInfo(storePath()).path()).entryList({QStringLiteral("*.corrupt-*")}).isEmpty());
    }

    void newsMarkIsWrittenInUtc_data()
    {
        QTest::addColumn<QList<QDateTime>>("readings");
        QTest::addColumn<int>("utcOffset");
        QTest::addColumn<QString>("lastDate");
        QTest::addColumn<QString>("lastTime");
        const int threeHoursEast = 3 * 3600;

        QTest::newRow("late on 7 March") << QList{Local(2024, 3, 7, 23, 59)} << threeHoursEast << "2024/3/7" << "20:59";
        QTest::newRow("early on 8 March") << QList{Local(2024, 3, 8, 1, 30)} << threeHoursEast << "2024/3/7" << "22:30";
        QTest::newRow("west of Greenwich")
            << QList{Local(2024, 3, 7, 20, 5)} << -5 * 3600 << "2024/3/8" << "01:5";
        // The date and the time come from two readings on either side of midnight UTC.
        QTest::newRow("two readings")
            << QList{Local(2024, 3, 8, 2, 59, 59), Local(2024, 3, 8, 3, 0)} << threeHoursEast << "2024/3/7" << "00:0";
    }
    void newsMarkIsWrittenInUtc()
    {
        QFETCH(QList<QDateTime>, readings);
        QFETCH(int, utcOffset);
        QFETCH(QString, lastDate);
        QFETCH(QString, lastTime);
        RegistryStore store(storePath());
        ScriptedClock clock(readings, utcOffset);
        WriteNewsMark(store, clock, kPackageKey);

        QCOMPARE(store.readString(kNewsKey, QStringLiteral("LastDate")), lastDate);
        QCOMPARE(store.readString(kNewsKey, QStringLiteral("LastTime")), lastTime);
        const std::optional<QDateTime> mark = ReadNewsMark(store, kPackageKey);
        QVERIFY(mark);
        QCOMPARE(mark->timeSpec(), Qt::UTC);
        QCOMPARE(mark->toString(QStringLiteral("yyyy/M/d HH:m")), lastDate + u' ' + lastTime);
    }

    void newsMarkIsRead_data()
    {
        QTest::addColumn<QVariantMap>("stored"); // empty: no News key
        QTest::addColumn<QDateTime>("mark");     // invalid: no mark
        const QDateTime none;

        QTest::newRow("no News key") << QVariantMap() << none;
        QTest::newRow("LastTime missing") << QVariantMap{{"LastDate", "2024/3/7"}} << none;
        QTest::newRow("LastDate empty") << QVariantMap{{"LastDate", ""}, {"LastTime", "20:59"}} << none;
        QTest::newRow("LastTime not text") << QVariantMap{{"LastDate", "2024/3/7"}, {"LastTime", 2059}} << none;
        QTest::newRow("not a date") << QVariantMap{{"LastDate", "yesterday"}, {"LastTime", "20:59"}} << none;
        QTest::newRow("no such month") << QVariantMap{{"LastDate", "2024/13/7"}, {"LastTime", "20:59"}} << none;
        QTest::newRow("day first") << QVariantMap{{"LastDate", "7/3/2024"}, {"LastTime", "20:59"}} << none;
        QTest::newRow("short forms")
            << QVariantMap{{"LastDate", "2024/3/7"}, {"LastTime", "09:5"}}
            << QDateTime(QDate(2024, 3, 7), QTime(9, 5), Qt::UTC);
        QTest::newRow("leading zeros")
            << QVariantMap{{"LastDate", "2024/03/07"}, {"LastTime", "9:05"}}
            << QDateTime(QDate(2024, 3, 7), QTime(9, 5), Qt::UTC);
    }
    void newsMarkIsRead()
    {
        QFETCH(QVariantMap, stored);
        QFETCH(QDateTime, mark);
        RegistryStore store(storePath());
        if (!stored.isEmpty())
            WriteValues(store, kNewsKey, stored);
        QCOMPARE(ReadNewsMark(store, kPackageKey).value_or(QDateTime()), mark);
    }

    void lastUpdateStamp_data()
    {
        QTest::addColumn<QList<QDateTime>>("readings");
        QTest::addColumn<QChar>("dateSeparator");
        QTest::addColumn<QChar>("timeSeparator");
        QTest::addColumn<QString>("lastDate");
        QTest::addColumn<QString>("lastTime");

        QTest::newRow("slash and colon") << QList{Local(2024, 3, 7, 9, 5)} << QChar('/') << QChar(':') << "7/3/2024" << "09:5";
        QTest::newRow("dots") << QList{Local(2024, 12, 31, 23, 59)} << QChar('.') << QChar('.') << "31.12.2024" << "23.59";
        QTest::newRow("two readings across midnight")
            << QList{Local(2024, 12, 31, 23, 59, 59), Local(2025, 1, 1, 0, 0)} << QChar('-') << QChar(':')
            << "31-12-2024" << "00:0";
    }
    void lastUpdateStamp()
    {
        QFETCH(QList<QDateTime>, readings);
        QFETCH(QChar, dateSeparator);
        QFETCH(QChar, timeSeparator);
        QFETCH(QString, lastDate);
        QFETCH(QString, lastTime);
        RegistryStore store(storePath());
        ScriptedClock clock(readings, 3600);
        StampLastUpdate(store, clock, kPackageKey, {dateSeparator, timeSeparator});
        QCOMPARE(store.readString(kLastUpdateKey, QStringLiteral("LastDate")), lastDate);
        QCOMPARE(store.readString(kLastUpdateKey, QStringLiteral("LastTime")), lastTime);
    }

    void deletingTheLastUpdateRecordKeepsTheRest()
    {
        RegistryStore store(storePath());
        ScriptedClock clock({Local(2024, 3, 7, 9, 5)}, 0);
        StoreWindowGeometry(store, kPackageKey, QRect(1, 2, 3, 4));
        WriteNewsMark(store, clock, kPackageKey);
        StampLastUpdate(store, clock, kPackageKey, {});
        DeleteLastUpdate(store, kPackageKey);
        DeleteLastUpdate(store, kPackageKey); // nothing left to delete: no error

        QVERIFY(!store.keyExists(kLastUpdateKey));
        QVERIFY(store.keyExists(kSettingsKey));
        QVERIFY(ReadNewsMark(store, kPackageKey));
    }

    void regionalSeparators_data()
    {
        QTest::addColumn<QString>("dateFormat");
        QTest::addColumn<QString>("timeFormat");
        QTest::addColumn<QChar>("date");
        QTest::addColumn<QChar>("time");
        QTest::newRow("English (US)") << "M/d/yy" << "h:mm AP" << QChar('/') << QChar(':');
        QTest::newRow("German") << "dd.MM.yy" << "HH:mm" << QChar('.') << QChar(':');
        QTest::newRow("ISO with dotted time") << "yyyy-MM-dd" << "H.mm" << QChar('-') << QChar('.');
        QTest::newRow("blanks after dots") << "yyyy. MM. dd." << "H:mm" << QChar('.') << QChar(':');
        QTest::newRow("no separators") << "dMMMMyyyy" << "HH'h'mm" << QChar('/') << QChar(':');
    }
    void regionalSeparators()
    {
        QFETCH(QString, dateFormat);
        QFETCH(QString, timeFormat);
        QFETCH(QChar, date);
        QFETCH(QChar, time);
        const RegionalSeparators separators = SeparatorsFromFormats(dateFormat, timeFormat);
        QCOMPARE(separators.date, date);
        QCOMPARE(separators.time, time);
    }

    void mainSettingsOverrideOnlyWhatTheFileSets_data()
    {
        QTest::addColumn<QByteArray>("ini"); // null: no file
        QTest::addColumn<QVariantMap>("fontSizes");
        QTest::addColumn<QVariantMap>("hints");
        const QString newsPage = QStringLiteral("https://www.zunvy.example/en/news?from=ui&page=2;x=1,2");

        QTest::newRow("no file") << QByteArray() << QVariantMap() << QVariantMap();
        QTest::newRow("only the news page address")
            << ("[Label_ReadMore]\r\nHint=" + newsPage.toUtf8() + "\r\n") << QVariantMap()
            << QVariantMap{{"Label_ReadMore", newsPage}};
        QTest::newRow("font sizes, names in any case")
            << QByteArray("[label_botname]\nfont.size=14\n\n[ToolBar_SaveExcel]\n  Font.Size = 11 \n")
            << QVariantMap{{"Label_BotName", 14}, {"ToolBar_SaveExcel", 11}} << QVariantMap();
        QTest::newRow("values that are no size")
            << QByteArray("[Label_BotName]\nFont.Size=big\n[Label_HowToUse]\nFont.Size=0\n")
            << QVariantMap() << QVariantMap();
        QTest::newRow("unlisted property and component")
            << QByteArray("[SpeedButton_Shop]\nFont.Size=20\n[Label_Other]\nHint=x\n") << QVariantMap()
            << QVariantMap();
        QTest::newRow("comments and a repeated property")
            << QByteArray("; links\n[Label_ReadMore]\n#Hint=no\nHint=first\nHint=second\n") << QVariantMap()
            << QVariantMap{{"Label_ReadMore", "first"}};
        QTest::newRow("byte-order mark and a nested tool bar")
            << QByteArray("\xEF\xBB\xBF[SpeedButton_Shop]\r\nHint=https://www.zunvy.example/shop?a=1&b=\xC3\xBC\r\n"
                          "[ToolBar_BackPDF]\r\nFont.Size=12\r\n")
            << QVariantMap{{"ToolBar_BackPDF", 12}}
            << QVariantMap{{"SpeedButton_Shop", QStringLiteral("https://www.zunvy.example/shop?a=1&b=\u00FC")}};
    }
    void mainSettingsOverrideOnlyWhatTheFileSets()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QVariantMap, fontSizes);
        QFETCH(QVariantMap, hints);
        const QString filesFolder = m_dir->path() + QStringLiteral("/Lumora Files/");
        if (!ini.isNull())
            WritePackage(filesFolder, {QStringLiteral("Main-Settings.ini")}, ini);

        QWidget window;
        auto* page = new QWidget(&window); // components sit at different depths
        for (const StoredProperties& entry : MainSettingsProperties()) {
            auto* component = new QWidget(entry.component.startsWith("ToolBar") ? page : &window);
            component->setObjectName(entry.component);
            QFont font = component->font();
            font.setPointSize(9);
            component->setFont(font);
            component->setProperty("Hint", "design " + entry.component);
        }

        RestoreMainSettings(filesFolder, window);

        for (const StoredProperties& entry : MainSettingsProperties()) {
            const auto* component = window.findChild<QWidget*>(entry.component);
            QCOMPARE(component->font().pointSize(), fontSizes.value(entry.component, 9).toInt());
            QCOMPARE(component->property("Hint").toString(),
                     hints.value(entry.component, "design " + entry.component).toString());
        }
    }
};

int main(int argc, char** argv)
{
    if (argc == 5 && qstrcmp(argv[1], kWriteValuesMode) == 0)
        return WriteRaceValues(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), atoi(argv[4]));
    if (argc == 3 && qstrcmp(argv[1], kWriteForeverMode) == 0)
        WriteForever(QString::fromLocal8Bit(argv[2]));

    QApplication app(argc, argv);
    StoredStateTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_storedstate.moc"
