// Opens a generated workbook of 100 000 cells to the first painted screen of the
// spreadsheet control, next to LibreOffice converting it to CSV and SheetJS reading it,
// each a fresh process, taking turns after one untimed warm-up run each. Reports the
// medians, their ratios and the control's peak memory per cell.
//
//   bench-spreadsheet [runs [workbook.xlsx]]   (5 runs unless given; the generated
//                                              workbook unless given; under xvfb-run)
//   bench-spreadsheet --open <file>            (one run of the control, as the benchmark
//                                              starts it)
//
// and the recalculation after one edit of a sheet whose totals read whole columns and
// the whole sheet, next to the same totals over the exact used ranges:
//
//   bench-spreadsheet --recalculate [edits]    (100 edits unless given)
//
// and the formula engine on a workbook of 100 000 cells, 30 000 of them formulas: one
// edited input recalculated, the whole workbook calculated on load, next to LibreOffice
// headless calculating the same workbook:
//
//   bench-spreadsheet --formulas [edits]       (100 edits unless given)
//
// and the save after one edit next to the open of the same workbook, in one process:
//
//   bench-spreadsheet --save [runs [workbook.xlsx]]   (9 runs unless given)

#include "BenchResult.h"
#include "spreadsheet/formula/Calculator.h"
#include "spreadsheet/window/SpreadSheet.h"
#include "spreadsheet/xlsx/WorkbookFile.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cstdio>
#include <random>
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
    SaveToFile(workbook, path);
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

// Rows rows of a text, two numbers and their product (columns A to D) below a row of
// totals (F1:J1): the sum of all below row 1, the sums of B, C and D, the count of A,
// over whole columns and the whole sheet, or over the exact used ranges.
void GenerateTotals(spreadsheet::Workbook& workbook, bool whole)
{
    const QString last = QString::number(Rows + 1);
    const QStringList totals = whole ? QStringList{"SUM(A2:XFD1048576)", "SUM(B:B)", "SUM(C:C)", "SUM(D:D)", "COUNTA(A:A)"}
                                     : QStringList{"SUM(A2:D" + last + ")", "SUM(B2:B" + last + ")", "SUM(C2:C" + last + ")",
                                                   "SUM(D2:D" + last + ")", "COUNTA(A2:A" + last + ")"};
    for (int row = 1; row <= Rows; ++row) {
        const QString r = QString::number(row + 1);
        workbook.setCellInput(0, row, 0, QStringLiteral("Item ") + r);
        workbook.setCell(0, row, 1, spreadsheet::CellValue::fromNumber(row * 1.25));
        workbook.setCell(0, row, 2, spreadsheet::CellValue::fromNumber(row % 97));
        workbook.setCell(0, row, 3, {}, QStringLiteral("B%1*C%1").arg(r));
    }
    for (int column = 0; column < int(totals.size()); ++column)
        workbook.setCell(0, 0, 5 + column, {}, totals[column]);
}

// Times edits of numbers in column B, in turns in two workbooks as opened from their
// files: totals over whole columns and the whole sheet, totals over the exact used
// ranges. The first edit of each builds the index of which formulas read which cells.
int Recalculate(int edits)
{
    std::printf("%d rows of a text, two numbers and their product below five totals; "
                "one edit of a number, %d times\n", Rows, edits);
    const char* names[2] = {"whole columns and the whole sheet:", "the exact used ranges:"};
    std::array<spreadsheet::Workbook, 2> workbooks;
    for (std::size_t i = 0; i < workbooks.size(); ++i) {
        spreadsheet::Workbook generated;
        GenerateTotals(generated, i == 0);
        new spreadsheet::Calculator(&workbooks[i]);
        LoadFromXlsxData(workbooks[i], SaveToXlsxData(generated), QStringLiteral("totals.xlsx"));
    }
    std::array<std::vector<double>, 2> milliseconds;
    std::mt19937 random(7);
    std::uniform_int_distribution<int> rows(1, Rows);
    for (int edit = 0; edit <= edits; ++edit) {
        const int row = rows(random);
        for (std::size_t i = 0; i < workbooks.size(); ++i) {
            QElapsedTimer timer;
            timer.start();
            workbooks[i].setCell(0, row, 1, spreadsheet::CellValue::fromNumber(edit));
            milliseconds[i].push_back(timer.nsecsElapsed() / 1e6);
        }
    }
    for (std::size_t i = 0; i < workbooks.size(); ++i) {
        const std::vector<double> then(milliseconds[i].begin() + 1, milliseconds[i].end());
        std::printf("  totals over %-36s first edit %7.1f ms, then median %6.2f ms (%.2f to %.2f)\n", names[i],
                    milliseconds[i].front(), Median(then), *std::min_element(then.begin(), then.end()),
                    *std::max_element(then.begin(), then.end()));
    }
    const double whole = Median({milliseconds[0].begin() + 1, milliseconds[0].end()});
    const double exact = Median({milliseconds[1].begin() + 1, milliseconds[1].end()});
    std::printf("whole / exact, medians after the first edit: %.2f\n", whole / exact);
    PrintResult("one edit under totals of whole columns", whole, "ms", "the same over exact ranges", exact, "near 1");
    return 0;
}

// 10 000 rows: seven numbers (A:G) and three formulas (H:J) reading them, their row's
// other formulas and a small lookup table; J1 adds up H and I of every row. Formulas
// without values, so that whoever opens the file calculates them all.
constexpr int FormulaRows = 10000;

QByteArray FormulaWorkbook()
{
    spreadsheet::Workbook workbook;
    for (int row = 0; row < FormulaRows; ++row) {
        const QString r = QString::number(row + 1);
        for (int column = 0; column < 7; ++column)
            workbook.setCell(0, row, column, spreadsheet::CellValue::fromNumber((row * 7 + column) % 1013 / 10.0));
        workbook.setCell(0, row, 7, {}, QStringLiteral("A%1*B%1+C%1").arg(r));
        workbook.setCell(0, row, 8, {}, QStringLiteral("SUM(A%1:G%1)-AVERAGE(D%1:F%1)").arg(r));
        workbook.setCell(0, row, 9, {},
                         row == 0 ? QStringLiteral("SUM(H2:I%1)").arg(FormulaRows)
                                  : QStringLiteral("IF(H%1>I%1,ROUND(H%1/3,2),VLOOKUP(MOD(%2,50),$A$1:$C$50,3,TRUE))&\"\"")
                                        .arg(r)
                                        .arg(row));
    }
    return SaveToXlsxData(workbook);
}

// Times one edit of an input, and the whole calculation on load, next to LibreOffice
// converting the same file to CSV with and without calculating it.
int Formulas(int edits)
{
    QTemporaryDir folder;
    const QByteArray xlsx = FormulaWorkbook();
    std::printf("%d rows of seven numbers and three formulas (%d cells, %d formulas); %d edits of a number\n",
                FormulaRows, FormulaRows * 10, FormulaRows * 3, edits);

    spreadsheet::Workbook workbook;
    new spreadsheet::Calculator(&workbook);
    QElapsedTimer timer;
    timer.start();
    LoadFromXlsxData(workbook, xlsx, QStringLiteral("formulas.xlsx"));
    const double load = timer.nsecsElapsed() / 1e6;
    spreadsheet::Workbook withoutCalculator;
    timer.restart();
    LoadFromXlsxData(withoutCalculator, xlsx, QStringLiteral("formulas.xlsx"));
    const double read = timer.nsecsElapsed() / 1e6;

    std::vector<double> milliseconds;
    std::mt19937 random(7);
    std::uniform_int_distribution<int> rows(1, FormulaRows - 1), columns(0, 6);
    for (int edit = 0; edit <= edits; ++edit) {
        timer.restart();
        workbook.setCell(0, rows(random), columns(random), spreadsheet::CellValue::fromNumber(edit));
        milliseconds.push_back(timer.nsecsElapsed() / 1e6);
    }
    const std::vector<double> then(milliseconds.begin() + 1, milliseconds.end());
    std::printf("  Lumora, one edited input:  first edit %.1f ms (builds the index of who reads what), then median "
                "%.2f ms (%.2f to %.2f); goal: under 50 ms\n",
                milliseconds.front(), Median(then), *std::min_element(then.begin(), then.end()),
                *std::max_element(then.begin(), then.end()));
    std::printf("  Lumora, open and calculate every formula: %.0f ms (reading the file alone: %.0f ms)\n", load, read);
    PrintResult("one edited input recalculated, 30 000 formulas", Median(then), "ms", "", 0, "under 50 ms");

    // LibreOffice calculates formulas without values on load; the same file with values
    // (ours, saved after the calculation) is the cost of everything else.
    const QString calculate = folder.filePath(QStringLiteral("calculate.xlsx"));
    const QString calculated = folder.filePath(QStringLiteral("calculated.xlsx"));
    {
        QFile file(calculate);
        file.open(QIODevice::WriteOnly);
        file.write(xlsx);
    }
    SaveToFile(workbook, calculated);
    for (const QString& file : {calculate, calculated}) {
        std::vector<double> runs;
        for (int run = 0; run < 4; ++run) {
            QProcess process;
            timer.restart();
            process.start(QStringLiteral("libreoffice"),
                          {QStringLiteral("-env:UserInstallation=file://") + folder.filePath(QStringLiteral("profile")),
                           QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("csv"),
                           QStringLiteral("--outdir"), folder.filePath(QStringLiteral("out")), file});
            if (!process.waitForFinished(300000) || process.exitCode() != 0) {
                std::fprintf(stderr, "LibreOffice failed: %s\n", qPrintable(process.errorString()));
                return 1;
            }
            if (run > 0)   // after a warm-up
                runs.push_back(timer.nsecsElapsed() / 1e6);
        }
        std::printf("  LibreOffice headless, to CSV, %-28s median %.0f ms\n",
                    file == calculate ? "calculating every formula:" : "with the values saved:", Median(runs));
    }
    return 0;
}

// Times, in turns, the open of a workbook into the model and the save of one edit to it:
// a number typed into a cell in the middle of the first sheet's used range.
int OpenAndSave(int runs, QString file)
{
    QTemporaryDir folder;
    if (file.isEmpty()) {
        file = folder.filePath(QStringLiteral("bench.xlsx"));
        Generate(file);
    }
    const QString saved = folder.filePath(QStringLiteral("saved.xlsx"));
    std::printf("%s (%lld bytes): open, then one edit saved to a new file, %d times\n", qPrintable(file),
                QFileInfo(file).size(), runs);
    std::vector<double> opens, saves;
    for (int run = 0; run <= runs; ++run) {
        spreadsheet::Workbook workbook;
        QElapsedTimer timer;
        timer.start();
        LoadFromFile(workbook, file);
        const double open = timer.nsecsElapsed() / 1e6;
        const spreadsheet::CellRange used = workbook.sheet(0).usedRange();
        workbook.setCell(0, (used.firstRow + used.lastRow) / 2, used.firstColumn, spreadsheet::CellValue::fromNumber(run));
        timer.restart();
        SaveToFile(workbook, saved);
        const double save = timer.nsecsElapsed() / 1e6;
        if (run == 0)
            continue;  // the warm-up
        opens.push_back(open);
        saves.push_back(save);
    }
    const auto report = [](const char* name, const std::vector<double>& milliseconds) {
        std::printf("  %-28s median %7.1f ms (%.1f to %.1f)\n", name, Median(milliseconds),
                    *std::min_element(milliseconds.begin(), milliseconds.end()),
                    *std::max_element(milliseconds.begin(), milliseconds.end()));
    };
    report("open:", opens);
    report("save after one edit:", saves);
    std::printf("save / open, medians: %.2f (goal: at most 1)\n", Median(saves) / Median(opens));
    PrintResult("save after one edit", Median(saves), "ms", "open of the same workbook", Median(opens), "at most 1");
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && qstrcmp(argv[1], "--open") == 0)
        return OpenAndPaint(argc, argv, QString::fromLocal8Bit(argv[2]));
    if (argc >= 2 && qstrcmp(argv[1], "--recalculate") == 0)
        return Recalculate(argc > 2 ? std::max(1, atoi(argv[2])) : 100);

    QCoreApplication app(argc, argv);
    if (argc >= 2 && qstrcmp(argv[1], "--formulas") == 0)
        return Formulas(argc > 2 ? std::max(1, atoi(argv[2])) : 100);
    if (argc >= 2 && qstrcmp(argv[1], "--save") == 0)
        return OpenAndSave(argc > 2 ? std::max(1, atoi(argv[2])) : 9, QString::fromLocal8Bit(argc > 3 ? argv[3] : ""));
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
    for (const Program& peer : {programs[1], programs[2]})
        PrintResult("100 000-cell workbook to its painted grid", ours, "ms", peer.name, Median(peer.milliseconds),
                    "below 1");
    std::printf("%ld cells; peak memory the load added: %ld kB, %.0f bytes per cell (goal: under 200); "
                "resident after: %ld kB\n", cells, peakKilobytes, peakKilobytes * 1024.0 / cells, residentKilobytes);
    return 0;
}
