// The main window's first activation against a scripted site: the news and its notice,
// the check-in's messages and versions, the badge, and how often the work runs.
#include "launcher/online/CheckIn.h"
#include "launcher/online/News.h"
#include "launcher/online/WebRequests.h"
#include "launcher/package/AppearanceSettings.h"
#include "launcher/package/LumoraLangZ.h"
#include "launcher/package/StoredState.h"
#include "launcher/window/HtmlLabel.h"
#include "launcher/window/MainFrmU.h"
#include "launcher/window/MajorUpdateNoticeFrmU.h"
#include "platform/ErrorReport.h"
#include "support/FixturePackage.h"
#include "support/FixtureWindow.h"
#include "support/LoopbackHttpServer.h"
#include "support/ModalDriver.h"
#include "support/OutsideResources.h"
#include "support/PaintCounter.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QtTest>

using namespace std::chrono_literals;

namespace {

// Solid colours for the two news pictures that WriteFixturePackage writes. NewsIndicator reads one
// pixel of the shown picture, so green means the no-news picture and red means the new-news
// picture.
const QColor kNoNews(Qt::green);
const QColor kNewsPlusOne(Qt::red);

// Builds a reply in the site's quoted, comma-separated form, which is not JSON. The title carries
// inner quotes that the parser drops, which is why the notice's title is expected as "Big news".
// The text carries a link whose quotes survive into the notice body. `date` goes in unchecked, so
// callers choose whether it converts.
QString NewsReply(const QString& date)
{
    return QStringLiteral("\"date: %1\", \"title: Big \"news\"\", \"news_text: <p>Read <a href=\"https://x.example\">it</a></p>\"")
        .arg(date);
}

// What a notice dialog showed, and how the user closed it.
struct NoticeSeen {
    QString caption;
    QString title;
    QString body;
    QString button;
};

// PressButton clicks BitBtn_OK, which the tests show opens the news page and writes the read mark.
// CloseBox closes the dialog without that, and the news stays unread.
enum class CloseNotice { PressButton, CloseBox };

// Answers each notice dialog that opens while it exists, the way the user would.
class NoticeAnswerer {
public:
    // The driver's callback sees every modal widget. Widgets that are not a notice, such as
    // message boxes, are left untouched. Each notice's labels are recorded before it is closed,
    // while they still hold what was shown.
    explicit NoticeAnswerer(CloseNotice how)
        : m_driver([this, how](QWidget* modal) {
              auto* notice = qobject_cast<TMajorUpdateNoticeFrm*>(modal);
              if (!notice)
                  return;
              seen.append({notice->windowTitle(), notice->findChild<QLabel*>("Label_Title")->text(),
                           notice->findChild<HtmlLabel*>("HTMLabel_Description")->html(),
                           notice->findChild<QPushButton*>("BitBtn_OK")->text()});
              if (how == CloseNotice::PressButton)
                  notice->findChild<QPushButton*>("BitBtn_OK")->click();
              else
                  notice->close();
          })
    {
    }

    // Declared before m_driver, so it is built first and destroyed last. The driver, and with it
    // the callback that appends here, is gone before the list.
    QList<NoticeSeen> seen;

private:
    ModalDriver m_driver;
};

// Sends the requests for the maker's site to a loopback server instead.
class LoopbackSite final : public HttpClient {
public:
    // Keeps a reference, so the server must outlive this client.
    explicit LoopbackSite(LoopbackHttpServer& server) : m_server(server) {}

    HttpReply post(const QString& url, const HttpHeaders& headers, const QByteArray& body,
                   std::chrono::milliseconds timeout) override
    {
        return m_http.post(OnServer(url), headers, body, timeout);
    }
    HttpReply get(const QString& url, std::chrono::milliseconds timeout) override
    {
        return m_http.get(OnServer(url), timeout);
    }
    HttpDownload download(const QString& url, const QString& path, qint64 maxBytes,
                          std::chrono::milliseconds stallTimeout,
                          const std::function<bool(qint64 received)>& progress) override
    {
        return m_http.download(OnServer(url), path, maxBytes, stallTimeout, progress);
    }

private:
    // `url` is taken by value, so removing the prefix leaves the caller's string alone. The first
    // qstrlen(kSiteRoot) characters are dropped without comparing them, and the remaining path is
    // resolved against the loopback server. For example, NewsUrl() becomes the server's URL for
    // the part after the site root.
    QString OnServer(QString url) const
    {
        return m_server.url(url.remove(0, qstrlen(kSiteRoot)));
    }

    LoopbackHttpServer& m_server;
    // Performs the real transfers, only against the rewritten addresses.
    CurlHttpClient m_http;
};

// The leftmost column of a widget that shows anything but its background.
int FirstInkColumn(QWidget* widget, const QColor& background)
{
    const QImage image = widget->grab().toImage();
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (image.pixelColor(x, y) != background)
                return x;
    return image.width();
}

// Reads the top-left pixel of the Image_News pixmap. The fixture pictures are solid fills, so it
// equals kNoNews or kNewsPlusOne for whichever picture the window shows.
QColor NewsIndicator(const TMainFrm& window)
{
    return window.findChild<QLabel*>("Image_News")->pixmap().toImage().pixelColor(0, 0);
}

} // namespace

class FirstActivationTest : public QObject, protected WindowTestCase {
    Q_OBJECT

    // A package with one bot, its version files and news pictures of their own colours.
    void WriteFixturePackage()
    {
        // The one bot folder gives the bot row its name, Alpha. The version files end in CR LF,
        // and the expectations in offlineStart show the break is dropped when they are read.
        WritePackage(m_dir->path(), {"Bots/Alpha/run.zbs"});
        WritePackage(m_dir->path(), {"package-minor-version.txt"}, "2.3.1\r\n");
        WritePackage(m_dir->path(), {"package-major-version.txt"}, "2.3\r\n");
        WriteSupportFiles(files());
        // Writes a 16×16 solid picture at each path that the default settings rows name under
        // files(). A failed save fails the test through QVERIFY.
        for (auto [row, color] :
             {std::pair{SettingRow::NewsNoNewsPng, kNoNews}, {SettingRow::NewsNewNewsPng, kNewsPlusOne}}) {
            QImage picture(16, 16, QImage::Format_ARGB32);
            picture.fill(color);
            QVERIFY(picture.save(files() + DefaultSettingsRow(row).value));
        }
    }

    // Opens the window and lets it become active, which runs the first activation.
    std::unique_ptr<TMainFrm> OpenActive()
    {
        // Cleared first, so RequestedUrls lists only this opening's requests.
        m_test->http.requests.clear();
        auto window = OpenWindow(m_dir->path(), *m_test);
        window->activateWindow();
        // The whole first activation runs while the activation is handled.
        if (!QTest::qWaitFor([this] { return !m_test->http.requests.isEmpty(); }))
            qWarning("the window did not become active");
        return window;
    }

    // Activates another window and then `window` again.
    static void Reactivate(TMainFrm& window)
    {
        // A throwaway window takes the activation away, so the following activateWindow is a new
        // activation change for `window`. `other` is destroyed on return.
        QWidget other;
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QCoreApplication::processEvents(); // the activation's work
    }

    QStringList RequestedUrls() const
    {
        // Each entry is the method, a blank and the URL, in request order, for example "POST " +
        // NewsUrl().
        QStringList urls;
        for (const auto& request : m_test->http.requests)
            urls.append(request.method + ' ' + request.url);
        return urls;
    }

private slots:
    // Runs once per test binary, before any window is built.
    void initTestCase() { LumoraLangZ::RegisterStrings(); }

    // Qt Test calls this before every test function, so each one starts from fresh window-test
    // state and the package written by WriteFixturePackage.
    void init()
    {
        startWindowTest();
        WriteFixturePackage();
    }

    // No site: the two reports go out, the badge shows the local version, and nothing
    // else happens.
    void offlineStart()
    {
        NoticeAnswerer answerer(CloseNotice::PressButton);
        // With the work marked done, this opening measures the badge as it stands before the work.
        // The reset and FinalizeMainFrmUnitState come before the real first activation.
        Unit.FirstActivationDone = true; // the badge as it is before the first activation
        auto window = OpenWindow(m_dir->path(), *m_test);
        // The right edge is taken before the work so that a later comparison proves the badge grew
        // leftwards for the longer text.
        const int badgeRight = window->findChild<QLabel*>("Label_BotVersionBadge")->geometry().right();
        window.reset();
        FinalizeMainFrmUnitState();
        window = OpenActive();
        QVERIFY(Unit.FirstActivationDone);

        // Nothing is scripted, so only the news and check-in POSTs go out: no version GET and no
        // update-offer GET.
        QCOMPARE(RequestedUrls(), (QStringList{"POST " + NewsUrl(), "POST " + CheckInUrl()}));
        const QString product = window->Setting(SettingRow::ProductName);
        QCOMPARE(m_test->http.requests[0].body, NewsBody(product, "English"));
        QCOMPARE(m_test->http.requests[1].body,
                 CheckInBody(product, "English", "tester", "3C2B1A00"));
        // Every request uses the same six-second timeout and JSON headers.
        for (const auto& request : m_test->http.requests) {
            QCOMPARE(request.timeout, 6s);
            QCOMPARE(request.headers, (HttpHeaders{{"Accept", "*/*"}, {"Content-Type", "application/json"}}));
        }

        auto* badge = window->findChild<QLabel*>("Label_BotVersionBadge");
        QCOMPARE(badge->text(), QStringLiteral("v2.3.1"));
        // Not cut: the badge grew to the left for the longer version.
        QTRY_VERIFY(badge->width() >= badge->fontMetrics().horizontalAdvance(badge->text()));
        QCOMPARE(badge->geometry().right(), badgeRight);
        QCOMPARE(Unit.LocalMinorVersion, QStringLiteral("2.3.1"));
        QCOMPARE(Unit.LocalMajorVersion, QStringLiteral("2.3"));
        // With no check-in answer, the server version keeps its initial "0.0".
        QCOMPARE(Unit.ServerMajorVersion, QStringLiteral("0.0"));
        // No read mark exists yet, so the indicator shows the new-news picture even though the
        // site gave no news.
        QCOMPARE(NewsIndicator(*window), kNewsPlusOne);
        QVERIFY(answerer.seen.isEmpty());
        QVERIFY(m_test->boxes.shown.isEmpty());
        QVERIFY(m_test->shell.opened.isEmpty());
    }

    void checkInAnswers_data()
    {
        // An empty versionUrl or offerUrl means that GET must not happen.
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QStringList>("boxes"); // caption|text
        QTest::addColumn<QString>("versionUrl"); // the GET expected, if any
        QTest::addColumn<QByteArray>("versionFile"); // null: not published
        QTest::addColumn<QString>("serverVersion");
        QTest::addColumn<QString>("offerUrl"); // the update offer's GET of the control file, if any

        // The prefix is matched without regard to case, and the text after the colon keeps its
        // leading blank, giving "Error| x". The "OK" row shows that any answer without a known
        // prefix or address shows nothing and requests nothing more.
        QTest::newRow("error keeps its blank") << "Error: x" << QStringList{"Error| x"} << "" << QByteArray() << "0.0" << "";
        QTest::newRow("INFO in capitals") << "INFO:Maintenance tonight" << QStringList{"Information|Maintenance tonight"}
                                          << "" << QByteArray() << "0.0" << "";
        QTest::newRow("warning") << "warning:Old" << QStringList{"Warning|Old"} << "" << QByteArray() << "0.0" << "";
        // The escaped slashes are unescaped. The version file is fetched from the control file's
        // folder, and "2.3\r\n" reads as "2.3". The control file itself is then fetched for the
        // offer.
        QTest::newRow("escaped update-control address, 2.3 CR LF")
            << "https:\\/\\/u.example\\/pkg\\/update-rules.inf" << QStringList{}
            << "https://u.example/pkg/package-major-version.txt" << QByteArray("2.3\r\n") << "2.3"
            << "https://u.example/pkg/update-rules.inf";
        // "2\r\n3" reads as "23" with its CR LF removed, and a warning box follows. The GET keeps
        // the control file's own casing.
        QTest::newRow("mixed case, two lines")
            << "https://u.example/pkg/Update-Rules.INF" << QStringList{"Warning|Version Check Problem 4"}
            << "https://u.example/pkg/package-major-version.txt" << QByteArray("2\r\n3") << "23"
            << "https://u.example/pkg/Update-Rules.INF";
        // LF-only breaks are kept in the version, "2\n3\n", and two warning boxes follow.
        QTest::newRow("LF-only breaks stay")
            << "https://u.example/update-rules.inf"
            << QStringList{"Warning|Version Check Problem 4", "Warning|Version Check Problem 5"}
            << "https://u.example/package-major-version.txt" << QByteArray("2\n3\n") << "2\n3\n"
            << "https://u.example/update-rules.inf";
        // An unpublished version file leaves "0.0", yet the offer's GET of the control file still
        // happens.
        QTest::newRow("no published version")
            << "https://u.example/update-rules.inf" << QStringList{}
            << "https://u.example/package-major-version.txt" << QByteArray() << "0.0"
            << "https://u.example/update-rules.inf";
        // An info message is shown, and its text is still taken as an address: the version GET
        // keeps the "info:" prefix. The version 3.0 brings a notice, which the answerer closes,
        // and no offer GET follows.
        QTest::newRow("a message that is also the address")
            << "info:https://u.example/update-rules.inf" << QStringList{"Information|https://u.example/update-rules.inf"}
            << "info:https://u.example/package-major-version.txt" << QByteArray("3.0") << "3.0" << "";
        QTest::newRow("anything else") << "OK" << QStringList{} << "" << QByteArray() << "0.0" << "";
    }

    void checkInAnswers()
    {
        QFETCH(QString, answer);
        QFETCH(QStringList, boxes);
        QFETCH(QString, versionUrl);
        QFETCH(QByteArray, versionFile);
        QFETCH(QString, serverVersion);
        QFETCH(QString, offerUrl);
        NoticeAnswerer answerer(CloseNotice::CloseBox); // a newer major version brings a notice
        m_test->http.answer(CheckInUrl(), answer.toUtf8());
        // A null versionFile leaves the GET unanswered, which stands for an unpublished file.
        if (!versionFile.isNull())
            m_test->http.answer(versionUrl, versionFile);

        const auto window = OpenActive();
        QStringList shown;
        for (const auto& box : m_test->boxes.shown) {
            shown.append(box.caption + '|' + box.text);
            // Every box shown here offers only an Ok button.
            QCOMPARE(box.buttons, QList<MessageButton>{MessageButton::Ok});
        }
        QCOMPARE(shown, boxes);
        QStringList expectedUrls{"POST " + NewsUrl(), "POST " + CheckInUrl()};
        if (!versionUrl.isEmpty())
            expectedUrls.append("GET " + versionUrl);
        if (!offerUrl.isEmpty())
            expectedUrls.append("GET " + offerUrl);
        QCOMPARE(RequestedUrls(), expectedUrls);
        QCOMPARE(Unit.ServerMajorVersion, serverVersion);
        // Whatever the server reports, the badge keeps the local minor version.
        QCOMPARE(window->findChild<QLabel*>("Label_BotVersionBadge")->text(), QStringLiteral("v2.3.1"));
    }

    void messageIcons()
    {
        // A lowercase "error:" prefix also gives the error icon.
        m_test->http.answer(CheckInUrl(), "error:e");
        const auto window = OpenActive();
        QCOMPARE(m_test->boxes.shown.size(), 1);
        QCOMPARE(m_test->boxes.shown[0].icon, MessageIcon::Error);
    }

    // First run: the notice shows the news; its button opens the news page, writes the
    // read mark and shows that the news is read.
    void unreadNewsIsAnnounced()
    {
        m_test->http.answer(NewsUrl(), NewsReply("2024/3/7").toUtf8());
        NoticeAnswerer answerer(CloseNotice::PressButton);
        const auto window = OpenActive();

        QCOMPARE(answerer.seen.size(), 1);
        QCOMPARE(answerer.seen[0].caption, QStringLiteral("Important News Notice"));
        QCOMPARE(answerer.seen[0].title, QStringLiteral("Big news"));
        QVERIFY(answerer.seen[0].body.contains(QStringLiteral("<p>Read <a href=\"https://x.example\">it</a></p>")));
        QCOMPARE(answerer.seen[0].button, QStringLiteral("Read the News..."));
        // The notice's button opens the same page that the Label_ReadMore label holds in its Hint
        // property.
        QCOMPARE(m_test->shell.opened, QStringList{window->findChild<QWidget*>("Label_ReadMore")->property("Hint").toString()});
        QCOMPARE(NewsIndicator(*window), kNoNews);
        // After the notice's button has been pressed, the check-in still follows as the second
        // request.
        QVERIFY(Unit.FirstActivationDone);
        // The check-in still runs after the notice, once.
        QCOMPARE(RequestedUrls(), (QStringList{"POST " + NewsUrl(), "POST " + CheckInUrl()}));
    }

    void closingTheNoticeLeavesTheNewsUnread()
    {
        // The scripted answer persists, so both openings get the same news.
        m_test->http.answer(NewsUrl(), NewsReply("2024/3/7").toUtf8());
        {
            // The first answerer is destroyed with its block, before the second one exists.
            NoticeAnswerer answerer(CloseNotice::CloseBox);
            const auto window = OpenActive();
            QCOMPARE(answerer.seen.size(), 1);
            QVERIFY(m_test->shell.opened.isEmpty());
            QCOMPARE(NewsIndicator(*window), kNewsPlusOne);
        }
        FinalizeMainFrmUnitState();
        // Closing the notice wrote no read mark, so the second opening announces the same news
        // again.
        NoticeAnswerer answerer(CloseNotice::CloseBox);
        const auto window = OpenActive();
        QCOMPARE(answerer.seen.size(), 1);
    }

    // The read mark is written at the first run; the second run compares it with the
    // news date, which stands for its midnight.
    void readMarkAgainstTheNewsDate_data()
    {
        QTest::addColumn<QDateTime>("openedAt");
        QTest::addColumn<bool>("announcedAgain");

        // The news date 2024/3/7 stands for midnight. A mark at 08:00 that day is later, so the
        // news counts as read. A mark at 23:59 the evening before is earlier, so the news is
        // announced again.
        QTest::newRow("opened on the news day at 08:00")
            << QDateTime(QDate(2024, 3, 7), QTime(8, 0), Qt::UTC) << false;
        QTest::newRow("opened the evening before at 23:59")
            << QDateTime(QDate(2024, 3, 6), QTime(23, 59), Qt::UTC) << true;
    }

    void readMarkAgainstTheNewsDate()
    {
        QFETCH(QDateTime, openedAt);
        QFETCH(bool, announcedAgain);
        // The first opening has no news answer, so it shows no notice. The click on Label_ReadMore
        // alone opens the page and writes the read mark at the scripted time.
        m_test->clock = ScriptedClock({openedAt}, 0);
        {
            const auto window = OpenActive();
            QTest::mouseClick(window->findChild<QWidget*>("Label_ReadMore"), Qt::LeftButton, {}, QPoint(2, 2));
            QCOMPARE(m_test->shell.opened.size(), 1);
            QCOMPARE(NewsIndicator(*window), kNoNews);
        }
        FinalizeMainFrmUnitState();
        m_test->http.answer(NewsUrl(), NewsReply("2024/3/7").toUtf8());
        NoticeAnswerer answerer(CloseNotice::CloseBox);
        const auto window = OpenActive();
        QCOMPARE(answerer.seen.size(), announcedAgain ? 1 : 0);
        QCOMPARE(NewsIndicator(*window), announcedAgain ? kNewsPlusOne : kNoNews);
    }

    void newsInAnotherFormIsIgnored_data()
    {
        QTest::addColumn<QByteArray>("reply");
        // The JSON row has the wrong form, the second row has a date that does not convert, and
        // the last row is an empty 404.
        QTest::newRow("JSON") << QByteArray("{\"date\": \"2024/3/7\"}");
        QTest::newRow("date that does not convert") << NewsReply("7.3.2024").toUtf8();
        QTest::newRow("not found") << QByteArray();
    }

    void newsInAnotherFormIsIgnored()
    {
        QFETCH(QByteArray, reply);
        // Status 404 is used only for the empty reply. The other rows are ordinary 200 answers in
        // a form the launcher refuses.
        m_test->http.answer(NewsUrl(), reply, reply.isEmpty() ? 404 : 200);
        NoticeAnswerer answerer(CloseNotice::PressButton);
        const auto window = OpenActive();
        QVERIFY(answerer.seen.isEmpty());
        QCOMPARE(NewsIndicator(*window), kNewsPlusOne);
        // A refused news reply still lets the work finish; it does not count as a failed news
        // stage.
        QVERIFY(Unit.FirstActivationDone);
    }

    // Activate, deactivate, activate: the work runs once. When the news stage fails, it
    // all runs again at the next activation.
    void runsOnceUnlessTheNewsStageFailed()
    {
        const QString newsPicture = files() + DefaultSettingsRow(SettingRow::NewsNewNewsPng).value;
        const QByteArray picture = ReadAll(newsPicture);
        // Without the new-news picture the news stage fails. That failure shows an error report
        // naming the file and stops the work before the check-in.
        QVERIFY(QFile::remove(newsPicture));

        const auto window = OpenActive();
        QCOMPARE(m_test->boxes.shown.size(), 1);
        QCOMPARE(m_test->boxes.shown[0].caption, ErrorReportCaption());
        QVERIFY(m_test->boxes.shown[0].text.contains(newsPicture));
        QVERIFY(!Unit.FirstActivationDone);
        QCOMPARE(RequestedUrls(), QStringList{"POST " + NewsUrl()});

        // The picture is restored before the next activation. Reactivate does not clear the
        // requests, so the list accumulates: the first failed POST, then the full rerun.
        WritePackage(files(), {DefaultSettingsRow(SettingRow::NewsNewNewsPng).value}, picture);
        Reactivate(*window);
        QVERIFY(Unit.FirstActivationDone);
        QCOMPARE(RequestedUrls(), (QStringList{"POST " + NewsUrl(), "POST " + NewsUrl(), "POST " + CheckInUrl()}));

        // Once the work is done, a further activation adds no requests and no boxes.
        Reactivate(*window);
        QCOMPARE(m_test->http.requests.size(), 3);
        QCOMPARE(m_test->boxes.shown.size(), 1);
    }

    // A message box of the check-in gives the activation back to the window while the
    // work runs; the work does not start again.
    void anActivationDuringTheWorkIsNotAnother()
    {
        m_test->http.answer(CheckInUrl(), "info:hello");
        bool reactivated = false;
        TMainFrm* opened = nullptr;
        // Fires when the check-in is requested, in the middle of the work. It sends one activation
        // change straight to the window and then spins a nested loop for 50 ms, as a message box
        // would.
        m_test->http.onRequest = [&](const ScriptedHttpClient::Request& request) {
            if (request.url == CheckInUrl() && opened && !reactivated) {
                reactivated = true;
                // Handled in an event loop of its own, as a message box runs one.
                QEvent activation(QEvent::ActivationChange);
                QApplication::sendEvent(opened, &activation);
                QEventLoop messageBoxLoop;
                QTimer::singleShot(50, &messageBoxLoop, &QEventLoop::quit);
                messageBoxLoop.exec();
            }
        };
        // The first activation happens while the window opens; the second opening runs the
        // work with the window at hand.
        Unit.FirstActivationDone = true;
        const auto window = OpenWindow(m_dir->path(), *m_test);
        // Set only after OpenWindow returns, so the guard ignores any request made during opening.
        opened = window.get();
        Unit.FirstActivationDone = false;
        Reactivate(*window);
        QVERIFY(reactivated);
        // The nested activation added no second news POST, and the single info box shows the work
        // ran once.
        QCOMPARE(RequestedUrls(), (QStringList{"POST " + NewsUrl(), "POST " + CheckInUrl()}));
        QCOMPARE(m_test->boxes.shown.size(), 1);
        QVERIFY(Unit.FirstActivationDone);
    }

    // While the site is slow to answer, the window paints, and a click on a bot row is
    // not handled, neither then nor afterwards.
    void aSlowSiteKeepsTheWindowPaintingButIgnoresClicks()
    {
        LoopbackHttpServer server;
        // The news path is answered with an empty quoted string only after 800 ms, which keeps the
        // window waiting on a real transfer.
        server.answer(NewsUrl().remove(0, qstrlen(kSiteRoot)).toUtf8(), {.body = "\"\"", .delay = 800ms});
        LoopbackSite site(server);
        WriteSupportFiles(files());
        // Only the HTTP client is real. Shell, boxes, registry, clock and identity stay scripted.
        TMainFrm window({m_test->shell, m_test->boxes, m_test->registry, site, m_test->clock, m_test->identity},
                        root() + "Lumora");
        auto* row = window.findChild<QWidget*>("Label_BotName_Bot1");
        QCOMPARE(row->property("text").toString(), QStringLiteral("Alpha"));
        PaintCounter painted(row);
        QTimer updater;
        connect(&updater, &QTimer::timeout, [&] { row->update(); });
        bool clicked = false;
        // When the server sees the news request, the click on the bot row is made while the window
        // waits. The paint count is then reset, and repaints are requested every 50 ms.
        server.onRequest = [&](const LoopbackHttpServer::Request& request) {
            if (request.path.contains("NewsHandle") && !clicked) {
                clicked = true;
                QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(2, 2));
                painted.paints = 0;
                updater.start(50);
            }
        };
        // The work runs when the window is activated on the screen, as under a window
        // manager; the offscreen platform activates a window before it is visible.
        Unit.FirstActivationDone = true;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        Unit.FirstActivationDone = false;
        Reactivate(window);
        QTRY_VERIFY(Unit.FirstActivationDone);
        updater.stop();
        QVERIFY(clicked);
        // About 800 ms of waiting at one update per 50 ms allows roughly 16 paints, so at least 5
        // shows the window kept painting without demanding every one.
        QVERIFY2(painted.paints >= 5, qPrintable(QString::number(painted.paints)));
        // The short wait gives a queued click time to be handled. The welcome page still showing
        // proves it was dropped, not delayed.
        QTest::qWait(100);
        const auto* pages = window.findChild<QStackedWidget*>("PageControl_Main");
        QCOMPARE(pages->currentWidget()->objectName(), QStringLiteral("Page_Welcome"));

        // Once the site has answered, the same click is handled.
        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(2, 2));
        QCOMPARE(pages->currentWidget()->objectName(), QStringLiteral("Page_Botz"));
    }

    // The notice dialog itself: prepared anew with the window's look at each showing,
    // sized to its content, centred on its owner; Enter presses its button.
    void noticeLook_data()
    {
        QTest::addColumn<bool>("persian");
        QTest::addColumn<int>("pointSize");
        QTest::addColumn<Qt::LayoutDirection>("direction");
        // Persian gives 9-point body and button text and right-to-left layout. Other languages
        // give 10 points and left-to-right. The 8-point font passed in is overridden in size, but
        // its family and boldness are kept.
        QTest::newRow("Persian") << true << 9 << Qt::RightToLeft;
        QTest::newRow("other languages") << false << 10 << Qt::LeftToRight;
    }

    void noticeLook()
    {
        QFETCH(bool, persian);
        QFETCH(int, pointSize);
        QFETCH(Qt::LayoutDirection, direction);
        QWidget owner;
        // The owner's frame centre is where each showing must be centred.
        owner.setGeometry(100, 80, 900, 700);
        owner.show();
        TMajorUpdateNoticeFrm notice(m_test->shell, &owner);
        QFont font(QStringLiteral("DejaVu Sans"), 8);
        font.setBold(true);
        const QColor background(0x10, 0x20, 0x30);
        const QColor text(0xA0, 0xB0, 0xC0);
        const QString longBody = "<p>" + QString("A rather long line of news. ").repeated(20) + "</p>";

        // What each showing looked like; the dialog is then closed with Enter.
        struct Look {
            int titlePoints, bodyPoints, buttonPoints;
            QFont bodyFont;
            Qt::LayoutDirection bodyDirection;
            QColor dialogBackground, titleColor, bodyColor, bodyBackground;
            bool buttonIsDefault;
            QPoint centre;
            QSize size;
            int bodyInkLeft, bodyWidth;
        };
        QList<Look> looks;
        QTimer answer;
        // Fires every 10 ms but acts only while the notice is the active modal. Between and after
        // the two showings it does nothing. Return presses the default button, so ShowNotice
        // returns Accepted.
        connect(&answer, &QTimer::timeout, [&] {
            if (QApplication::activeModalWidget() != &notice)
                return;
            auto* title = notice.findChild<QLabel*>("Label_Title");
            auto* body = notice.findChild<HtmlLabel*>("HTMLabel_Description");
            auto* button = notice.findChild<QPushButton*>("BitBtn_OK");
            looks.append({title->font().pointSize(), body->font().pointSize(), button->font().pointSize(),
                          body->font(), body->layoutDirection(), notice.palette().color(QPalette::Window),
                          title->palette().color(QPalette::WindowText), body->palette().color(QPalette::WindowText),
                          body->palette().color(QPalette::Window), button->isDefault(),
                          notice.frameGeometry().center(), notice.size(), FirstInkColumn(body, background),
                          body->width()});
            QTest::keyClick(&notice, Qt::Key_Return);
        });
        answer.start(10);
        const NoticeLook look{font, persian, background, text};
        // The same dialog object is shown twice, so the per-showing checks prove it is prepared
        // anew each time.
        QCOMPARE(notice.ShowNotice({"Caption", "Title", "<p>Short</p>", "Go"}, look), int(QDialog::Accepted));
        QCOMPARE(notice.ShowNotice({"Caption", "Title", longBody, "Go"}, look), int(QDialog::Accepted));

        QCOMPARE(looks.size(), 2);
        for (const Look& shown : looks) {
            QCOMPARE(shown.titlePoints, 18);
            QCOMPARE(shown.bodyPoints, pointSize);
            QCOMPARE(shown.buttonPoints, pointSize);
            QCOMPARE(shown.bodyFont.family(), font.family());
            QVERIFY(shown.bodyFont.bold());
            QCOMPARE(shown.bodyDirection, direction);
            QCOMPARE(shown.dialogBackground, background);
            QCOMPARE(shown.bodyBackground, background);
            QCOMPARE(shown.titleColor, text);
            QCOMPARE(shown.bodyColor, text);
            QVERIFY(shown.buttonIsDefault);
            QCOMPARE(shown.centre, owner.frameGeometry().center());
            // The width is fixed at 420 for both bodies, so only the height grows with the long
            // text.
            QCOMPARE(shown.size.width(), 420);
        }
        QVERIFY(looks[1].size.height() > looks[0].size.height());
        // The short body sits at the side its reading order starts from.
        if (direction == Qt::RightToLeft)
            QVERIFY(looks[0].bodyInkLeft > looks[0].bodyWidth / 2);
        else
            QVERIFY(looks[0].bodyInkLeft < looks[0].bodyWidth / 4);
    }

    void noticeLinks_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("opened");
        // Only web addresses with a host and mail links reach the shell. Local files, paths,
        // commands, a host-less address and script URLs are dropped.
        QTest::newRow("https") << "https://www.zunvy.example/news" << true;
        QTest::newRow("http") << "http://x.example" << true;
        QTest::newRow("mail") << "mailto:help@zunvy.example" << true;
        QTest::newRow("a local file") << "file:///usr/bin/xterm" << false;
        QTest::newRow("a plain path") << "/usr/bin/xterm" << false;
        QTest::newRow("a program with arguments") << "xterm -e rm -rf ~" << false;
        QTest::newRow("a web address without host") << "https://" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
    }

    void noticeLinks()
    {
        QFETCH(QString, target);
        QFETCH(bool, opened);
        TMajorUpdateNoticeFrm notice(m_test->shell, nullptr);
        // The signal is emitted directly, as a click on a link would emit it, without showing the
        // dialog.
        emit notice.findChild<HtmlLabel*>("HTMLabel_Description")->anchorClicked(target);
        QCOMPARE(m_test->shell.opened, opened ? QStringList{target} : QStringList{});
    }

    // A link under the pointer turns red and shows the hand; leaving it puts both back.
    void noticeLinkUnderThePointer()
    {
        TMajorUpdateNoticeFrm notice(m_test->shell, nullptr);
        auto* body = notice.findChild<HtmlLabel*>("HTMLabel_Description");
        QTimer answer;
        int redBefore = -1, redOver = -1, redAfter = -1;
        Qt::CursorShape cursorOver{}, cursorAfter{};
        // The hover signals are emitted while the dialog is shown and modal, so red pixels can be
        // counted before, during and after the hover. The body is black on white, so red appears
        // only on the hovered link.
        connect(&answer, &QTimer::timeout, [&] {
            if (QApplication::activeModalWidget() != &notice)
                return;
            redBefore = RedPixels(body);
            emit body->anchorEntered("https://x.example");
            cursorOver = body->cursor().shape();
            redOver = RedPixels(body);
            emit body->anchorExited();
            cursorAfter = body->cursor().shape();
            redAfter = RedPixels(body);
            notice.close();
        });
        answer.start(10);
        notice.ShowNotice({"C", "T", "<p>See <a href=\"https://x.example\">the news page</a>.</p>", "OK"},
                          {QFont(), false, Qt::white, Qt::black});
        QCOMPARE(cursorOver, Qt::PointingHandCursor);
        QCOMPARE(cursorAfter, Qt::ArrowCursor);
        QCOMPARE(redBefore, 0);
        QVERIFY(redOver > 20);
        QCOMPARE(redAfter, 0);
    }
};

QTEST_MAIN(FirstActivationTest)
#include "tst_firstactivation.moc"
