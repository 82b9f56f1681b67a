// The platform's widgets that show text from outside: the HTML label, the message boxes
// and the PDF viewer.
#include "launcher/window/HtmlLabel.h"
#include "launcher/window/QtMessageBoxes.h"
#include "platform/pdf/PdfPageView.h"
#include "platform/pdf/QtPdfViewer.h"
#include "support/OutsideResources.h"

#include <QLabel>
#include <QListView>
#include <QMessageBox>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfPageRenderer>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QtTest>

namespace {

// A PDF of pages that show their numbers in large digits; with `landscapeEvery`, each
// page whose number it divides is in landscape.
void WriteNumberedPages(const QString& path, int pages, QPageLayout::Orientation orientation, int landscapeEvery = 0)
{
    QPdfWriter writer(path);
    writer.setPageOrientation(orientation);
    QPainter painter(&writer);
    QFont font = painter.font();
    font.setPixelSize(writer.height() / 4);
    painter.setFont(font);
    for (int page = 1; page <= pages; ++page) {
        if (landscapeEvery > 0)
            writer.setPageOrientation(page % landscapeEvery == 0 ? QPageLayout::Landscape : orientation);
        if (page > 1)
            writer.newPage();
        painter.drawText(QRect(0, 0, writer.width(), writer.height()), Qt::AlignCenter, QString::number(page));
    }
}

// The rows of the thumbnail pane that it shows, at least in part.
QList<int> ShownRows(const QListView& pane)
{
    QList<int> rows;
    for (int row = 0; row < pane.model()->rowCount(); ++row) {
        if (pane.visualRect(pane.model()->index(row, 0)).intersects(pane.viewport()->rect()))
            rows.append(row);
    }
    return rows;
}

bool AllShownMade(const QListView& pane, const QSet<int>& made)
{
    const QList<int> shown = ShownRows(pane);
    return !shown.isEmpty() && std::all_of(shown.begin(), shown.end(), [&](int row) { return made.contains(row); });
}

// The height of the page at the top of the view, as painted: the run of white down its
// left edge, from below the margin above it.
int PageHeightAtTop(const PdfPageView& view)
{
    const QImage shown = view.viewport()->grab().toImage();
    int height = 0;
    while (6 + height < shown.height() && shown.pixelColor(8, 6 + height) == Qt::white)
        ++height;
    return height;
}

QImage Thumbnail(const QListView& pane, int row)
{
    return pane.model()->index(row, 0).data(Qt::DecorationRole).value<QPixmap>().toImage();
}

} // namespace

class PlatformWidgetsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_pdfs.isValid());
        WriteNumberedPages(m_pdfs.filePath("portrait.pdf"), 300, QPageLayout::Portrait);
        WriteNumberedPages(m_pdfs.filePath("landscape.pdf"), 3, QPageLayout::Landscape);
        WriteNumberedPages(m_pdfs.filePath("mixed.pdf"), 60, QPageLayout::Portrait, 7);
    }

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

    // A long guide shows its first page having rendered only the pages in view; a jump puts its page
    // at the top, and each page takes the height of its own size, landscape or portrait.
    void pdfPagesAreRenderedWhenShownAndLaidOutByTheirSizes()
    {
        QPdfDocument document;
        QCOMPARE(document.load(m_pdfs.filePath("mixed.pdf")), QPdfDocument::Error::None);
        PdfPageView view;
        view.resize(300, 600); // a page and a half in view
        view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        QSet<int> rendered;
        connect(view.findChild<QPdfPageRenderer*>(), &QPdfPageRenderer::pageRendered,
                [&](int page) { rendered.insert(page); });
        QSignalSpy painted(&view, &PdfPageView::firstPagePainted);
        view.setDocument(&document);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTRY_COMPARE(painted.count(), 1);
        QVERIFY(rendered.contains(0) && (rendered - QSet<int>{0, 1}).isEmpty());

        // Page 14 is in landscape, 15 and 59 in portrait (numbers from 1).
        for (const int page : {58, 13, 14, 0}) {
            view.jumpToPage(page);
            QCOMPARE(view.topPage(), page);
            QTRY_VERIFY(rendered.contains(page));
            const QSizeF points = document.pagePointSize(page);
            const int width = view.viewport()->width() - 12;
            QTRY_COMPARE(PageHeightAtTop(view), qRound(width * points.height() / points.width()));
        }
        QVERIFY2(rendered.size() < 12, qPrintable(QString::number(rendered.size())));
        QCOMPARE(painted.count(), 1);
    }

    // Of a long guide, thumbnails are made for the pages the pane shows, then for those
    // scrolled into view, not for all; each is its own page.
    void pdfThumbnailsAreMadeForShownPagesOnly()
    {
        QtPdfViewer viewer;
        viewer.resize(1020, 700);
        QListView& pane = *viewer.findChild<QListView*>();
        QSet<int> made;
        connect(pane.model(), &QAbstractItemModel::dataChanged, [&](const QModelIndex& row) { made.insert(row.row()); });
        viewer.loadFromFile(m_pdfs.filePath("portrait.pdf"));
        viewer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&viewer));
        QTRY_VERIFY(AllShownMade(pane, made));
        const qsizetype firstShown = ShownRows(pane).size();
        QVERIFY(firstShown < 20);

        pane.scrollTo(pane.model()->index(299, 0));
        QTRY_VERIFY(AllShownMade(pane, made));
        QVERIFY(made.contains(299));
        // Renders go in the order asked: had all pages been asked for, the last ones
        // would have come after all others.
        QVERIFY2(made.size() <= 2 * firstShown + 2, qPrintable(QString::number(made.size())));
        for (const int row : std::as_const(made)) {
            const QImage thumbnail = Thumbnail(pane, row);
            QCOMPARE(thumbnail.width(), 96);
            QCOMPARE(thumbnail.convertToFormat(QImage::Format_ARGB32),
                     viewer.document()->render(row, thumbnail.size()).convertToFormat(QImage::Format_ARGB32));
        }
    }

    // A guide opened while the thumbnails of the one before are being made: none of those
    // is shown, and that document is freed.
    void pdfThumbnailsOfAReplacedDocumentAreDropped()
    {
        QtPdfViewer viewer;
        viewer.resize(1020, 700);
        viewer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&viewer));
        const QListView& pane = *viewer.findChild<QListView*>();
        bool second = false;
        QSet<int> made;
        QPointer<QPdfDocument> first;
        QStringList wrong;
        connect(pane.model(), &QAbstractItemModel::dataChanged, [&](const QModelIndex& row) {
            const QImage thumbnail = Thumbnail(pane, row.row());
            if (second && thumbnail.width() < thumbnail.height())
                wrong << QStringLiteral("a portrait thumbnail of page %1").arg(row.row() + 1);
            if (second) {
                made.insert(row.row());
            } else if (!first) {
                // The first thumbnail is made: the other shown ones are being made.
                first = viewer.document();
                QTimer::singleShot(0, &viewer, [&] {
                    second = true;
                    viewer.loadFromFile(m_pdfs.filePath("landscape.pdf"));
                });
            }
        });
        for (int round = 0; round < 10; ++round) {
            second = false;
            made.clear();
            first.clear();
            viewer.loadFromFile(m_pdfs.filePath("portrait.pdf"));
            QTRY_VERIFY(second && AllShownMade(pane, made));
            QVERIFY(first.isNull());
            QCOMPARE(pane.model()->rowCount(), 3);
        }
        QCOMPARE(wrong, QStringList());
    }

private:
    std::optional<QTemporaryDir> m_dir;
    QTemporaryDir m_pdfs;
};

QTEST_MAIN(PlatformWidgetsTest)
#include "tst_widgets.moc"
