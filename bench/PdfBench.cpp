// Opens a generated guide of 300 pages in the PDF viewer, in a shown window of the main
// window's size, to its first painted page, next to pdftoppm rendering the first page of
// the same file as a process of its own, taking turns after one untimed warm-up run each.
// Each open runs in a process of its own that has not loaded the PDF module yet, as the
// launcher's first guide does: the time counts the loading of the module and Qt Pdf. After
// the open, it measures how late the viewer's thread handles events while the thumbnails
// are being made. Reports the medians, their ratio and the worst delay.
//
//   bench-pdf [runs]   (5 runs unless given; under xvfb-run)
//   bench-pdf --open <guide.pdf>   (one open; prints its times)

#include "BenchResult.h"
#include "launcher/window/MainFrmDesign.h"
#include "platform/pdf/PdfViewer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

constexpr int Pages = 300;
constexpr auto ProbeInterval = std::chrono::milliseconds(10);
constexpr int ProbeMilliseconds = 2000;

// Each page: a heading with its number and paragraphs of text.
void Generate(const QString& path)
{
    QPdfWriter writer(path);
    QPainter painter(&writer);
    const QString paragraph = QStringLiteral(
        "Start the bot from its row in the launcher, then follow the steps of this guide: each step names the "
        "window it works in, what it clicks and what it types, and what to check before the next one. ")
                                  .repeated(4);
    const int line = writer.height() / 50;
    for (int page = 1; page <= Pages; ++page) {
        if (page > 1)
            writer.newPage();
        QFont font = painter.font();
        font.setPixelSize(line * 2);
        painter.setFont(font);
        painter.drawText(QRect(0, 0, writer.width(), line * 4), Qt::AlignLeft, QStringLiteral("Step %1").arg(page));
        font.setPixelSize(line * 7 / 10);
        painter.setFont(font);
        for (int block = 0; block < 4; ++block)
            painter.drawText(QRect(0, line * (5 + 11 * block), writer.width(), line * 10), Qt::TextWordWrap, paragraph);
    }
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Runs the event loop until the viewer has painted its first page. The page view is found
// by its class name and its signal by its text, so that this program links nothing of the
// PDF module, which it loads as the launcher does.
class FirstPageWatch final : public QObject {
    Q_OBJECT

public:
    explicit FirstPageWatch(const PdfViewer* viewer)
    {
        for (QObject* child : viewer->findChildren<QObject*>()) {
            if (child->inherits("PdfPageView"))
                connect(child, SIGNAL(firstPagePainted()), this, SLOT(painted()));
        }
    }
    // Milliseconds from `start` to the painting, taken when it is told, not when the loop
    // gets to its end: the viewer may be busy with the next pages by then.
    double wait(const QElapsedTimer& start)
    {
        m_start = &start;
        m_loop.exec();
        return m_painted;
    }

private slots:
    void painted()
    {
        m_painted = m_start->nsecsElapsed() / 1e6;
        m_loop.quit();
    }

private:
    QEventLoop m_loop;  // not the application's: quitting that would close the window
    const QElapsedTimer* m_start = nullptr;
    double m_painted = 0;
};

// Receives events posted from a thread of its own every 10 ms and keeps the largest delay
// between the posting of one and its handling, as input waits for a busy GUI thread.
class LatencyProbe final : public QObject {
public:
    using Clock = std::chrono::steady_clock;

    // Probes for ProbeMilliseconds while the event loop runs; returns the worst delay (ms).
    double run()
    {
        std::atomic<bool> done = false;
        std::thread poster([&] {
            while (!done) {
                QCoreApplication::postEvent(this, new Stamped);
                std::this_thread::sleep_for(ProbeInterval);
            }
        });
        QEventLoop loop;
        QTimer::singleShot(ProbeMilliseconds, &loop, &QEventLoop::quit);
        loop.exec();
        done = true;
        poster.join();
        QCoreApplication::sendPostedEvents(this);
        return std::chrono::duration<double, std::milli>(m_worst).count();
    }

    bool event(QEvent* event) override
    {
        if (event->type() != QEvent::User)
            return QObject::event(event);
        m_worst = std::max(m_worst, Clock::now() - static_cast<Stamped*>(event)->posted);
        return true;
    }

private:
    struct Stamped final : QEvent {
        Stamped() : QEvent(QEvent::User) {}
        Clock::time_point posted = Clock::now();
    };
    Clock::duration m_worst{};
};

struct LumoraRun {
    double firstPage;   // ms from the load to the painted first page
    double worstDelay;  // ms, the largest delay of an event while the thumbnails are made
};

// One open of the guide in a fresh window, as the launcher's first: the viewer is made with
// the module, placed and loaded; then the event delays while the thumbnail pane is
// scrolled through the guide, 15 pages every 100 ms, so that thumbnails keep being made.
LumoraRun OpenInViewer(const QString& path)
{
    QWidget window;
    window.resize(kMainFrmClientSize);
    auto* layout = new QVBoxLayout(&window);
    // The launcher's window shows text before any guide is opened: the fonts are started.
    layout->addWidget(new QLabel(QStringLiteral("Price Watcher Guide.pdf")));
    window.show();
    while (!window.windowHandle()->isExposed())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QCoreApplication::processEvents();  // painted empty

    QElapsedTimer timer;
    timer.start();
    PdfViewer* viewer = Pdf().makePdfViewer();
    layout->addWidget(viewer);
    FirstPageWatch watch(viewer);
    viewer->loadFromFile(path);
    const double firstPage = watch.wait(timer);

    auto* pane = viewer->findChild<QListView*>();
    QTimer scroll;
    int row = 0;
    QObject::connect(&scroll, &QTimer::timeout, [&] {
        row = std::min(row + 15, Pages - 1);
        pane->scrollTo(pane->model()->index(row, 0));
    });
    scroll.start(100);
    LatencyProbe probe;
    return {firstPage, probe.run()};
}

// One open in a new process (ms to the first page, worst event delay in ms).
LumoraRun RunOpen(const QString& path)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--open"), path});
    LumoraRun run{};
    if (!process.waitForFinished(60000) || process.exitCode() != 0
        || std::sscanf(process.readAllStandardOutput().constData(), "%lf %lf", &run.firstPage, &run.worstDelay) != 2) {
        std::fprintf(stderr, "the open failed\n");
        std::exit(1);
    }
    return run;
}

// pdftoppm rendering the first page at 96 dpi, from its spawn to its exit (ms).
double RunPdftoppm(const QString& path, const QString& out)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    QElapsedTimer timer;
    timer.start();
    process.start(QStringLiteral("pdftoppm"), {"-f", "1", "-l", "1", "-r", "96", path, out});
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        std::fprintf(stderr, "pdftoppm failed: %s\n", qPrintable(process.errorString()));
        std::exit(1);
    }
    return timer.nsecsElapsed() / 1e6;
}

void PrintTimes(const char* name, const std::vector<double>& milliseconds, const QString& ratio)
{
    std::printf("  %-46s %7.1f ms  (%.1f to %.1f)  %s\n", name, Median(milliseconds),
                *std::min_element(milliseconds.begin(), milliseconds.end()),
                *std::max_element(milliseconds.begin(), milliseconds.end()), qPrintable(ratio));
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], "--open") == 0) {
        const LumoraRun run = OpenInViewer(QString::fromLocal8Bit(argv[2]));
        std::printf("%f %f\n", run.firstPage, run.worstDelay);
        return 0;
    }
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    if (QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty()) {
        std::fprintf(stderr, "pdftoppm not found (Debian: poppler-utils)\n");
        return 1;
    }
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("guide.pdf"));
    Generate(file);
    std::printf("%s (%d pages of text, %lld bytes)\n", qPrintable(file), Pages, QFileInfo(file).size());

    std::vector<double> ours, theirs, delays;
    for (int run = 0; run <= runs; ++run) {
        const LumoraRun lumora = RunOpen(file);
        const double pdftoppm = RunPdftoppm(file, folder.filePath(QStringLiteral("page")));
        if (run == 0)
            continue;  // the warm-up
        ours.push_back(lumora.firstPage);
        delays.push_back(lumora.worstDelay);
        theirs.push_back(pdftoppm);
    }

    const double ratio = Median(ours) / Median(theirs);
    std::printf("\nmedians of %d runs, to the first page:\n", runs);
    PrintTimes("Lumora, load to the painted page", ours, {});
    PrintTimes("pdftoppm -r 96, a process from spawn to exit", theirs,
               QStringLiteral("Lumora / it %1").arg(ratio, 0, 'f', 2));
    std::printf("largest delay of an event posted every 10 ms for %d ms while the thumbnails are made: "
                "%.1f ms (goal: under 50); median of the runs' largest: %.1f ms\n",
                ProbeMilliseconds, *std::max_element(delays.begin(), delays.end()), Median(delays));
    std::printf("Lumora / pdftoppm, medians: %.2f (goal: at most 1)\n", ratio);
    PrintResult("first guide of 300 pages to its first page", Median(ours), "ms", "pdftoppm -r 96", Median(theirs),
                "at most 1.0");
    PrintResult("largest input delay while thumbnails are made", *std::max_element(delays.begin(), delays.end()),
                "ms", "", 0, "under 50 ms");
    return 0;
}

#include "PdfBench.moc"
