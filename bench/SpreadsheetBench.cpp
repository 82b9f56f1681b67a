// Opens a generated workbook of 100 000 cells to the first painted screen of the
// spreadsheet control, next to LibreOffice converting it to CSV and SheetJS reading it,
// each a fresh process, taking turns after one untimed warm-up run each. Reports the
// medians, their ratios and the control's peak memory per cell.
//
//   bench-spreadsheet [runs [workbook.xlsx]]   (5 runs unless given; the generated
//                                              workbook unless given; under xvfb-run)
//   bench-spreadsheet --open <file>            (one run of the control, as the benchmark
//                                              starts it)

#include "platform/spreadsheet/SpreadSheet.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int Rows = 25000;   // of four cells: text, two numbers, a formula

// A line of /proc/self/status, in kB ("VmHWM", the peak resident size; "VmRSS").
long StatusKilobytes(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(line.indexOf(':') + 1).trimmed().split(' ').value(0).toLong();
    }
    return 0;
}

void Generate(const QString& path)
{
    spreadsheet::Workbook workbook;
    for (int row = 0; row < Rows; ++row) {
        const double price = (row + 1) * 1.25, count = row % 97;
        const QString r = QString::number(row + 1);
        workbook.setCellInput(0, row, 0, QStringLiteral("Item ") + r);
        workbook.setCell(0, row, 1, spreadsheet::CellValue::fromNumber(price));
        workbook.setCell(0, row, 2, spreadsheet::CellValue::fromNumber(count));
        workbook.setCell(0, row, 3, spreadsheet::CellValue::fromNumber(price * count), QStringLiteral("B%1*C%1").arg(r));
    }
    workbook.saveToFile(path);
}

// The child: shows the empty control, then opens the file in it and waits for the grid
// to paint. Prints the microseconds from the load to the painted grid, the peak memory
// the load added, the resident memory after it (kB) and the workbook's cells.
class PaintWatch final : public QObject {
public:
    // Runs the event loop until the watched widget has painted.
    void waitForPaint()
    {
        m_painted = false;
        m_loop.exec();
    }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_painted) {
            m_painted = true;
            QTimer::singleShot(0, &m_loop, &QEventLoop::quit);  // once the paint is done
        }
        return false;
    }

private:
    QEventLoop m_loop;  // not the application's: quitting that would close the window
    bool m_painted = false;
};

int OpenAndPaint(int argc, char** argv, const QString& path)
{
    QApplication app(argc, argv);
    spreadsheet::SpreadSheet control;
    control.resize(1020, 700);
    PaintWatch watch;
    control.grid()->viewport()->installEventFilter(&watch);
    control.show();
    watch.waitForPaint();
    const long peakBefore = StatusKilobytes("VmHWM");

    QElapsedTimer timer;
    timer.start();
    control.loadFromFile(path);
    watch.waitForPaint();
    long cells = 0;
    for (int sheet = 0; sheet < control.workbook().sheetCount(); ++sheet) {
        for (const spreadsheet::Row& row : control.workbook().sheet(sheet).rows())
            cells += long(row.cells.size());
    }
    std::printf("%lld %ld %ld %ld\n", timer.nsecsElapsed() / 1000, StatusKilobytes("VmHWM") - peakBefore,
                StatusKilobytes("VmRSS"), cells);
    return 0;
}

struct Program {
    const char* name;
    QString command;
    QStringList arguments;
    std::vector<double> milliseconds;
};

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && qstrcmp(argv[1], "--open") == 0)
        return OpenAndPaint(argc, argv, QString::fromLocal8Bit(argv[2]));

    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    QTemporaryDir folder;
    QString file = QString::fromLocal8Bit(argc > 2 ? argv[2] : "");
    if (file.isEmpty()) {
        file = folder.filePath(QStringLiteral("bench.xlsx"));
        Generate(file);
    }
    std::printf("%s (%lld bytes)\n", qPrintable(file), QFileInfo(file).size());

    std::vector<Program> programs{
        {"Lumora SpreadSheet, to the painted grid", QCoreApplication::applicationFilePath(),
         {QStringLiteral("--open"), file}, {}},
        {"LibreOffice, converting to CSV", QStringLiteral("libreoffice"),
         {QStringLiteral("-env:UserInstallation=file://") + folder.filePath(QStringLiteral("profile")),
          QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("csv"),
          QStringLiteral("--outdir"), folder.path(), file}, {}},
        {"SheetJS, XLSX.readFile", QStringLiteral("node"), {QStringLiteral(LUMORA_BENCH_SHEETJS), file}, {}},
    };
    std::vector<double> inProcess;
    long peakKilobytes = 0, residentKilobytes = 0, cells = 1;
    for (int run = 0; run <= runs; ++run) {
        for (Program& program : programs) {
            QProcess process;
            process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            QElapsedTimer timer;
            timer.start();
            process.start(program.command, program.arguments);
            if (!process.waitForFinished(120000) || process.exitCode() != 0) {
                std::fprintf(stderr, "%s failed: %s\n", program.name, qPrintable(process.errorString()));
                return 1;
            }
            const double elapsed = timer.nsecsElapsed() / 1e6;
            const QList<QByteArray> output = process.readAllStandardOutput().trimmed().split(' ');
            if (run == 0)
                continue;  // the warm-up
            program.milliseconds.push_back(elapsed);
            if (&program == &programs.front()) {
                inProcess.push_back(output.value(0).toDouble() / 1000);
                peakKilobytes = std::max(peakKilobytes, output.value(1).toLong());
                residentKilobytes = output.value(2).toLong();
                cells = std::max(1L, output.value(3).toLong());
            }
        }
    }

    std::printf("\nmedians of %d runs, each a fresh process, from its start to its end:\n", runs);
    const double ours = Median(programs.front().milliseconds);
    for (const Program& program : programs) {
        const double median = Median(program.milliseconds);
        std::printf("  %-42s %8.0f ms  (%.0f to %.0f)  %s\n", program.name, median,
                    *std::min_element(program.milliseconds.begin(), program.milliseconds.end()),
                    *std::max_element(program.milliseconds.begin(), program.milliseconds.end()),
                    &program == &programs.front() ? "" : qPrintable(QStringLiteral("Lumora / it %1").arg(ours / median, 0, 'f', 2)));
    }
    std::printf("  in the control's process, load to painted grid: %.0f ms\n", Median(inProcess));
    std::printf("%ld cells; peak memory the load added: %ld kB, %.0f bytes per cell (goal: under 200); "
                "resident after: %ld kB\n", cells, peakKilobytes, peakKilobytes * 1024.0 / cells, residentKilobytes);
    return 0;
}
