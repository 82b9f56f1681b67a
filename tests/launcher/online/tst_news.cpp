/*
 * Table-driven checks of the news helpers, run without a GUI. NewsBody and NewsUrl shape the
 * request. SplitNewsReply turns the site's quoted reply into date, title and text, or refuses it.
 * NewsDateTime reads that date as a UTC moment, and NewsIsRead compares the moment with the stored
 * read mark. Each _data slot supplies the rows for the slot that follows it.
 */
#include "launcher/online/News.h"

#include <QtTest>

class NewsTest : public QObject {
    Q_OBJECT

private slots:
    void writesTheRequest()
    {
        QCOMPARE(NewsBody("qelto_full", "English"), QByteArray("{\"bot_name\":\"qelto_full\", \"lang\":\"English\"}"));
        // A quote inside the product name is escaped with a backslash in the JSON body.
        QCOMPARE(NewsBody("a\"b", "x"), QByteArray("{\"bot_name\":\"a\\\"b\", \"lang\":\"x\"}"));
        QVERIFY(NewsUrl().endsWith("/index.php?option=com_ajax&format=json&group=ajax&plugin=NewsHandle"));
    }

    void splitsTheReply_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QStringList>("fields"); // date, title, text; none when refused

        QTest::newRow("the site's form")
            << "\"date: 2024/3/7\", \"title: Big news\", \"news_text: <p>Hello <a href=\"https://x\">x</a></p>\""
            << QStringList{"2024/3/7", "Big news", "<p>Hello <a href=\"https://x\">x</a></p>"};
        QTest::newRow("DATE in capitals, with a time")
            << "\"DATE: 2024/3/7 10:30\", \"title: T\", \"news_text: body\""
            << QStringList{"2024/3/7 10:30", "T", "body"};
        // A reply cut off after the last field's name or inside its separator is still accepted,
        // with empty text.
        QTest::newRow("ends right after its last separator")
            << "\"date: 2024/3/7\", \"title: T\", \"news_text: " << QStringList{"2024/3/7", "T", ""};
        QTest::newRow("ends inside its last separator")
            << "\"date: 2024/3/7\", \"title: T\", \"" << QStringList{"2024/3/7", "T", ""};
        // The quotes are stripped from date and title, while the text keeps its inner quotes.
        QTest::newRow("title and date lose their quotes, the text keeps its own")
            << "\"date: \"2024/3/7\"\", \"title: The \"new\" one\", \"news_text: say \"hi\"\""
            << QStringList{"2024/3/7", "The new one", "say \"hi\""};
        QTest::newRow("control characters trimmed")
            << "\"date: \t2024/3/7\", \"title: T\", \"news_text: \r\n<p>x</p>\r\n\""
            << QStringList{"2024/3/7", "T", "<p>x</p>"};
        // With no closing marks at all, the reply is accepted but gives three empty fields.
        QTest::newRow("no closing marks") << "\"date: 2024/3/7" << QStringList{"", "", ""};
        QTest::newRow("not the news form") << "{\"date\": \"2024/3/7\"}" << QStringList{};
        // The reply must begin with the quote. A leading blank makes it refused.
        QTest::newRow("blank before the quote") << " \"date: 2024/3/7\", \"title: T\", \"news_text: x\"" << QStringList{};
        QTest::newRow("empty") << "" << QStringList{};
    }

    void splitsTheReply()
    {
        QFETCH(QString, reply);
        QFETCH(QStringList, fields);
        const std::optional<NewsItem> news = SplitNewsReply(reply);
        QCOMPARE(news.has_value(), !fields.isEmpty());
        if (news)
            QCOMPARE((QStringList{news->date, news->title, news->text}), fields);
    }

    void readsTheDate_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("moment"); // invalid when the text is refused

        const auto at = [](int y, int m, int d, int h = 0, int min = 0, int s = 0) {
            return QDateTime(QDate(y, m, d), QTime(h, min, s), Qt::UTC);
        };
        // A date alone reads as midnight UTC.
        QTest::newRow("date is its midnight") << "2024/3/7" << at(2024, 3, 7);
        QTest::newRow("two-digit parts") << "2024/03/07" << at(2024, 3, 7);
        QTest::newRow("hours and minutes") << "2024/3/7 8:05" << at(2024, 3, 7, 8, 5);
        QTest::newRow("seconds") << "2024/3/7 23:59:30" << at(2024, 3, 7, 23, 59, 30);
        // Only year/month/day order with slashes is read. Impossible days and hours are refused.
        QTest::newRow("day before month is not read") << "7/3/2024" << QDateTime();
        QTest::newRow("no such day") << "2024/2/30" << QDateTime();
        QTest::newRow("no such hour") << "2024/3/7 24:00" << QDateTime();
        QTest::newRow("other separator") << "2024-3-7" << QDateTime();
        QTest::newRow("empty") << "" << QDateTime();
    }

    void readsTheDate()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, moment);
        QCOMPARE(NewsDateTime(text).value_or(QDateTime()), moment);
    }

    void comparesWithTheReadMark_data()
    {
        QTest::addColumn<QString>("newsDate");
        QTest::addColumn<QDateTime>("mark"); // invalid: no mark
        QTest::addColumn<bool>("read");

        const auto at = [](int d, int h, int min) { return QDateTime(QDate(2024, 3, d), QTime(h, min), Qt::UTC); };
        // A read mark counts only when it is strictly later than the news moment: a mark at
        // exactly 08:00 against news dated 08:00 is unread.
        QTest::newRow("opened later that day") << "2024/3/7" << at(7, 8, 0) << true;
        QTest::newRow("opened the evening before") << "2024/3/7" << at(6, 23, 59) << false;
        QTest::newRow("opened at the very moment") << "2024/3/7 08:00" << at(7, 8, 0) << false;
        QTest::newRow("never opened") << "2024/3/7" << QDateTime() << false;
    }

    void comparesWithTheReadMark()
    {
        QFETCH(QString, newsDate);
        QFETCH(QDateTime, mark);
        QFETCH(bool, read);
        // An invalid mark becomes nullopt, meaning no read mark. Every row's date converts, so the
        // dereference below holds a value.
        const std::optional<QDateTime> readMark = mark.isValid() ? std::optional(mark) : std::nullopt;
        QCOMPARE(NewsIsRead(*NewsDateTime(newsDate), readMark), read);
    }
};

QTEST_GUILESS_MAIN(NewsTest)
#include "tst_news.moc"
