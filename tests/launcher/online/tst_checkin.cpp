/*
 * Table-driven checks of the check-in exchange and the version checks around it: each _data slot
 * lists rows that the slot of the same name fetches and compares. The rows cover the JSON body
 * sent, how an answer splits into messages and an update-control address, reading both version
 * files from a temporary folder, comparing major versions with their problem codes, and converting
 * one version part.
 */
#include "launcher/online/CheckIn.h"
#include "launcher/online/PackageVersions.h"
#include "support/FixturePackage.h"

#include <QtTest>

class CheckInTest : public QObject {
    Q_OBJECT

private slots:
    // Fields are written in a fixed order with a blank after each comma; the rows check that
    // spacing and the escaping.
    void writesTheReport_data()
    {
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("as the site expects it")
            << QStringList{"qelto_full", "English", "alice", "3C2B1A00"}
            << QByteArray("{\"bot_name\":\"qelto_full\", \"lang\":\"English\", \"sys_user\":\"alice\", \"mac_add\":\"3C2B1A00\"}");
        // A non-ASCII name is written as raw bytes rather than escaped, and an empty fingerprint
        // still writes its key.
        QTest::newRow("UTF-8, empty fingerprint")
            << QStringList{"bot", "Persian", "علی", ""}
            << QByteArray("{\"bot_name\":\"bot\", \"lang\":\"Persian\", \"sys_user\":\"\xD8\xB9\xD9\x84\xDB\x8C\", \"mac_add\":\"\"}");
        QTest::newRow("quotes and backslashes escaped")
            << QStringList{"a\"b", "x\\y", "tab\there", "m"}
            << QByteArray("{\"bot_name\":\"a\\\"b\", \"lang\":\"x\\\\y\", \"sys_user\":\"tab\\u0009here\", \"mac_add\":\"m\"}");
    }

    void writesTheReport()
    {
        QFETCH(QStringList, values);
        QFETCH(QByteArray, body);
        QCOMPARE(CheckInBody(values[0], values[1], values[2], values[3]), body);
    }

    void readsTheAnswer_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QStringList>("captions");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QString>("updateRulesUrl");
        // Prefixes match in any case. The text is everything after the colon with blanks kept, and
        // the caption is a fixed word per prefix.
        QTest::newRow("error keeps the blank") << "Error: x" << QStringList{"Error"} << QStringList{" x"} << "";
        QTest::newRow("warning") << "WARNING:careful" << QStringList{"Warning"} << QStringList{"careful"} << "";
        QTest::newRow("info in capitals") << "INFO:hello" << QStringList{"Information"} << QStringList{"hello"} << "";
        // Escaped slashes are undone in the address, and such an answer gives no message.
        QTest::newRow("escaped update-control address")
            << "https:\\/\\/x.example\\/pkg\\/update-rules.inf" << QStringList{} << QStringList{}
            << "https://x.example/pkg/update-rules.inf";
        // The whole answer, prefix included, becomes the address, and the same answer also gives a
        // message.
        QTest::newRow("info that is also the address")
            << "info:https://x/Update-Rules.INF" << QStringList{"Information"}
            << QStringList{"https://x/Update-Rules.INF"} << "info:https://x/Update-Rules.INF";
        QTest::newRow("anything else") << "OK" << QStringList{} << QStringList{} << "";
        QTest::newRow("prefix not at the start") << " error: x" << QStringList{} << QStringList{} << "";
    }

    void readsTheAnswer()
    {
        QFETCH(QString, answer);
        QFETCH(QStringList, captions);
        QFETCH(QStringList, texts);
        QFETCH(QString, updateRulesUrl);
        const CheckInAnswer read = ReadCheckInAnswer(answer);
        QStringList readCaptions;
        QStringList readTexts;
        for (const ServerMessage& message : read.messages) {
            readCaptions.append(message.caption);
            readTexts.append(message.text);
        }
        QCOMPARE(readCaptions, captions);
        QCOMPARE(readTexts, texts);
        QCOMPARE(read.updateRulesUrl, updateRulesUrl);
    }

    void derivesTheMajorVersion()
    {
        // The last path segment is swapped for the major-version file, whatever the case of the
        // old name.
        QCOMPARE(MajorVersionUrl("https://x/pkg/Update-Rules.INF"), QStringLiteral("https://x/pkg/package-major-version.txt"));
        QCOMPARE(WithoutCrLf("2.3\r\n"), QStringLiteral("2.3"));
        // Every CR LF pair is removed, inner ones too, while a lone LF stays, as the next check
        // shows.
        QCOMPARE(WithoutCrLf("2\r\n3"), QStringLiteral("23"));
        QCOMPARE(WithoutCrLf("2\n3\n"), QStringLiteral("2\n3\n"));
        QVERIFY(CheckInUrl().endsWith("/index.php?option=com_ajax&format=json&group=ajax&plugin=UiHandle"));
    }

    // The version files beside the launcher; an absent file is a null byte array.
    void readsThePackageVersions_data()
    {
        QTest::addColumn<QByteArray>("minorFile");
        QTest::addColumn<QByteArray>("majorFile");
        QTest::addColumn<QString>("minor");
        QTest::addColumn<QString>("major");

        QTest::newRow("one line each") << QByteArray("2.3.1\r\n") << QByteArray("2.3\r\n") << "2.3.1" << "2.3";
        QTest::newRow("no files") << QByteArray() << QByteArray() << "0.0" << "0.0";
        QTest::newRow("empty files") << QByteArray("") << QByteArray("") << "0.0" << "0.0";
        // The minor file keeps only its first line, while the major file has its CR LF pairs
        // removed, so 2, CR LF, 3 reads as 23.
        QTest::newRow("minor: first line only; major: lines joined")
            << QByteArray("2.3\n2.4\n") << QByteArray("2\r\n3") << "2.3" << "23";
        // An empty first line gives 0.0 for minor, but major stays the empty text left after CR LF
        // removal.
        QTest::newRow("empty first line") << QByteArray("\r\n2.3") << QByteArray("\r\n") << "0.0" << "";
        // Both files open with a byte-order mark, which selects the decoding and is not part of
        // the version.
        QTest::newRow("UTF-16 with byte-order mark")
            << QByteArray("\xFF\xFE" "2\0.\0" "5\0", 8) << QByteArray("\xEF\xBB\xBF" "2.5") << "2.5" << "2.5";
    }

    void readsThePackageVersions()
    {
        QFETCH(QByteArray, minorFile);
        QFETCH(QByteArray, majorFile);
        QFETCH(QString, minor);
        QFETCH(QString, major);
        // A new folder per row, so a file written for one row cannot reach the next.
        QTemporaryDir dir;
        if (!minorFile.isNull())
            WritePackage(dir.path(), {"package-minor-version.txt"}, minorFile);
        if (!majorFile.isNull())
            WritePackage(dir.path(), {"package-major-version.txt"}, majorFile);
        const PackageVersions versions = ReadPackageVersions(dir.path() + '/');
        QCOMPARE(versions.minor, minor);
        QCOMPARE(versions.major, major);
    }

    void comparesVersions_data()
    {
        QTest::addColumn<QString>("local");
        QTest::addColumn<QString>("server");
        QTest::addColumn<bool>("outdated");
        QTest::addColumn<QList<int>>("problems");

        QTest::newRow("2.3 and 2.3") << "2.3" << "2.3" << false << QList<int>{};
        QTest::newRow("server 2.4") << "2.3" << "2.4" << true << QList<int>{};
        QTest::newRow("server 3.0") << "2.3" << "3.0" << true << QList<int>{};
        QTest::newRow("server 2.2") << "2.3" << "2.2" << false << QList<int>{};
        // Parts compare as numbers, not text: 10 is above 9, so the server is older and nothing is
        // outdated.
        QTest::newRow("2.10 against 2.9: 10 against 9") << "2.10" << "2.9" << false << QList<int>{};
        // Per these rows, outdated means the texts differ and the server is not numerically lower.
        // So 03 against 3 is outdated even though the numbers are equal.
        QTest::newRow("2.03 against 2.3: equal numbers") << "2.03" << "2.3" << true << QList<int>{};
        QTest::newRow("three letters, no dot") << "abc" << "2.3" << true << QList<int>{2, 3};
        QTest::newRow("both 0.0") << "0.0" << "0.0" << false << QList<int>{1};
        QTest::newRow("local file missing") << "0.0" << "2.3" << true << QList<int>{};
        QTest::newRow("no server file") << "2.3" << "0.0" << false << QList<int>{};
        // $, 0x, 0X and x all mark hexadecimal. $A is 10 on both sides, and 0x1F and x1f are both
        // 31, yet the texts differ.
        QTest::newRow("hexadecimal") << "$A.0x1F" << "10.x1f" << true << QList<int>{};
        QTest::newRow("hexadecimal, newer") << "0XA.1" << "$b.0" << true << QList<int>{};
        QTest::newRow("signs and leading blanks") << " +2.-1" << "2. 0" << true << QList<int>{};
        QTest::newRow("negative server major") << "2.3" << "-3.9" << false << QList<int>{};
        QTest::newRow("leading digits of a part that does not convert")
            << "2.3" << "2.3beta" << true << QList<int>{5};
        QTest::newRow("trailing blank") << "2.3 " << "2.3" << true << QList<int>{3};
        QTest::newRow("empty minor") << "2." << "2.0" << true << QList<int>{3};
        // Only the digits that fit in 32 bits are kept, so the server major is still far above 2.
        QTest::newRow("beyond 32 bits: the digits that fit") << "2.3" << "99999999999.0" << true << QList<int>{4};
        // Only ASCII digits count, so the server part does not convert and the server is not taken
        // as newer.
        QTest::newRow("Arabic-Indic digits are no digits") << "2.3" << QString::fromUtf8("\u0663.0") << false << QList<int>{4};
    }

    void comparesVersions()
    {
        QFETCH(QString, local);
        QFETCH(QString, server);
        QFETCH(bool, outdated);
        QFETCH(QList<int>, problems);
        const VersionComparison comparison = CompareMajorVersions(local, server);
        QCOMPARE(comparison.outdated, outdated);
        QCOMPARE(comparison.problems, problems);
    }

    void readsVersionParts_data()
    {
        QTest::addColumn<QString>("part");
        QTest::addColumn<int>("number");
        QTest::addColumn<bool>("converted");
        QTest::newRow("decimal") << "12" << 12 << true;
        QTest::newRow("blanks and sign") << "  -7" << -7 << true;
        QTest::newRow("$ hex") << "$ff" << 255 << true;
        QTest::newRow("0x hex") << "0X10" << 16 << true;
        QTest::newRow("x hex") << "x1A" << 26 << true;
        QTest::newRow("largest") << "2147483647" << 2147483647 << true;
        QTest::newRow("smallest") << "-2147483648" << -2147483647 - 1 << true;
        // 2147483648 is one past the int range, so the digits read before the overflow, 214748364,
        // are kept and converted is false.
        QTest::newRow("one beyond: its leading digits") << "2147483648" << 214748364 << false;
        QTest::newRow("leading digits") << "12x" << 12 << false;
        QTest::newRow("no digits") << "abc" << 0 << false;
        QTest::newRow("prefix only") << "$" << 0 << false;
        QTest::newRow("empty") << "" << 0 << false;
    }

    void readsVersionParts()
    {
        QFETCH(QString, part);
        QFETCH(int, number);
        QFETCH(bool, converted);
        // Starts true so that a row expecting false proves the function clears the flag rather
        // than leaving it as it was.
        bool isNumber = true;
        QCOMPARE(VersionPartNumber(part, isNumber), number);
        QCOMPARE(isNumber, converted);
    }
};

QTEST_GUILESS_MAIN(CheckInTest)
#include "tst_checkin.moc"
