// The platform's widgets that show text from outside: the HTML label and the message boxes.
#include "platform/HtmlLabel.h"
#include "platform/QtMessageBoxes.h"
#include "support/OutsideResources.h"

#include <QLabel>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QtTest>

class PlatformWidgetsTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        m_dir.emplace();
        WriteRedPicture(m_dir->filePath("red.png"));
        QFile css(m_dir->filePath("red.css"));
        QVERIFY(css.open(QIODevice::WriteOnly));
        css.write("body, p, td { background-color: red; color: red; }");
    }

    // Pictures, style sheets and backgrounds that the HTML names are never read: not
    // from a file, a FIFO (which would block for ever) or a device (which never ends).
    void htmlLabelLoadsNothingFromOutside_data()
    {
        QTest::addColumn<QString>("html");
        QTest::newRow("a picture") << "<p>A <img src=\"%1/red.png\"> B</p>";
        QTest::newRow("a picture as a file address") << "<img src=\"file://%1/red.png\">";
        QTest::newRow("a picture by a relative path") << "<img src=\"red.png\">";
        QTest::newRow("a picture of the size it asks for")
            << "<img src=\"%1/red.png\" width=\"64\" height=\"64\">";
        QTest::newRow("a style sheet") << "<link rel=\"stylesheet\" href=\"%1/red.css\"><p>Text</p>";
        QTest::newRow("a background picture") << "<p style=\"background-image: url(%1/red.png)\">Text</p>";
        QTest::newRow("a table's background") << "<table background=\"%1/red.png\"><tr><td>Text</td></tr></table>";
        QTest::newRow("a FIFO") << "<img src=\"%1/fifo\">";
        QTest::newRow("a FIFO as a style sheet") << "<link rel=\"stylesheet\" href=\"%1/fifo\">";
        QTest::newRow("an endless device") << "<img src=\"/dev/zero\"><img src=\"file:///dev/urandom\">";
    }

    void htmlLabelLoadsNothingFromOutside()
    {
        QFETCH(QString, html);
        const WatchedFifo fifo(m_dir->filePath("fifo"));
        QDir::setCurrent(m_dir->path());
        HtmlLabel label;
        label.resize(300, 200);
        label.setHtml(QString(html).replace("%1", m_dir->path()));
        label.show();
        QVERIFY(QTest::qWaitForWindowExposed(&label));
        QCOMPARE(RedPixels(&label), 0);
        QVERIFY(!fifo.opened());
    }

    // Links: entered, left and clicked, as the notice and the usage hint use them.
    void htmlLabelReportsLinks()
    {
        HtmlLabel label;
        label.resize(300, 100);
        label.setHtml("<p><a href=\"https://x.example\">A link at the start</a> and plain text after it</p>");
        label.show();
        QVERIFY(QTest::qWaitForWindowExposed(&label));
        QStringList events;
        connect(&label, &HtmlLabel::anchorEntered, [&](const QString& t) { events << "enter " + t; });
        connect(&label, &HtmlLabel::anchorExited, [&] { events << "exit"; });
        connect(&label, &HtmlLabel::anchorClicked, [&](const QString& t) { events << "click " + t; });
        const QPoint onLink(10, label.fontMetrics().height() / 2);
        const QPoint offLink(290, 90);

        QTest::mouseMove(&label, onLink);
        QTest::mouseClick(&label, Qt::LeftButton, {}, onLink);
        QTest::mouseMove(&label, offLink);
        // Pressed on the link, released elsewhere: no click.
        QTest::mousePress(&label, Qt::LeftButton, {}, onLink);
        QTest::mouseRelease(&label, Qt::LeftButton, {}, offLink);
        QCOMPARE(events, QStringList({"enter https://x.example", "click https://x.example", "exit"}));
    }

    // Its height follows its width, as a word-wrapping label's does.
    void htmlLabelWrapsToItsWidth()
    {
        HtmlLabel label;
        label.setHtml("<p>" + QString("Words that wrap. ").repeated(30) + "</p>");
        QVERIFY(label.heightForWidth(100) > 3 * label.heightForWidth(400));
        QCOMPARE(label.heightForWidth(400), label.heightForWidth(400));
    }

    // A message box shows its text as it is: HTML from a site is neither rendered nor
    // allowed to read local files.
    void messageBoxesShowTextAsItIs()
    {
        const WatchedFifo fifo(m_dir->filePath("fifo"));
        const QString text = QStringLiteral("<b>Bold?</b><img src=\"%1/red.png\"><img src=\"%1/fifo\">").arg(m_dir->path());
        QString shown;
        int red = -1;
        QTimer answer;
        connect(&answer, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            shown = box->findChild<QLabel*>("qt_msgbox_label")->text();
            red = RedPixels(box);
            box->close();
        });
        answer.start(10);
        QtMessageBoxes().show(nullptr, "Information", text, MessageIcon::Information, {MessageButton::Ok});
        QCOMPARE(shown, text);
        QCOMPARE(red, 0);
        QVERIFY(!fifo.opened());
    }

    // A text of megabytes (an error quoting a line of a binary file) is cut, so the box
    // opens at once.
    void messageBoxesCutLongTexts_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("shownLength");
        QTest::newRow("short") << 2000 << 2000;
        QTest::newRow("8 MB on one line") << (8 << 20) << 2001;
    }

    void messageBoxesCutLongTexts()
    {
        QFETCH(int, length);
        QFETCH(int, shownLength);
        const QString text(length, u'x');
        QString shown;
        QTimer answer;
        connect(&answer, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                shown = box->findChild<QLabel*>("qt_msgbox_label")->text();
                box->close();
            }
        });
        answer.start(10);
        QtMessageBoxes().show(nullptr, "Error", text, MessageIcon::None, {MessageButton::Ok});
        QCOMPARE(shown.size(), shownLength);
        QVERIFY(text.startsWith(shown.left(2000)));
    }

private:
    std::optional<QTemporaryDir> m_dir;
};

QTEST_MAIN(PlatformWidgetsTest)
#include "tst_widgets.moc"
