// A helper for the spreadsheet tests and for measuring by hand:
//   xlsx-helper generate <file.xlsx> <rows>   writes a generated workbook (3 cells a row)
//   xlsx-helper open <file.xlsx>              loads it and prints its used range, the
//                                             process's memory (resident after loading,
//                                             and the peak while loading), what the load
//                                             added to each and the time it took
//   xlsx-helper edit-save <file.xlsx>         changes A1 and saves over the file; prints
//                                             "saving" just before the save starts
#include "GeneratedWorkbook.h"

#include "spreadsheet/model/SpreadsheetError.h"
#include "spreadsheet/model/Workbook.h"
#include "spreadsheet/xlsx/WorkbookFile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>
#include <malloc.h>

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    const QString command = arguments.value(1), path = arguments.value(2);
    try {
        if (command == u"generate") {
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(GeneratedXlsx(arguments.value(3).toInt())) < 0)
                throw spreadsheet::SpreadsheetError(file.errorString());
            return 0;
        }
        spreadsheet::Workbook workbook;
        const auto memory = [] {  // VmRSS and VmHWM in kB
            QFile status(QStringLiteral("/proc/self/status"));
            status.open(QIODevice::ReadOnly);
            std::pair<long, long> kilobytes;
            for (const QByteArray& line : status.readAll().split('\n')) {
                const long value = line.mid(6).trimmed().split(' ').value(0).toLong();
                if (line.startsWith("VmRSS:"))
                    kilobytes.first = value;
                else if (line.startsWith("VmHWM:"))
                    kilobytes.second = value;
            }
            return kilobytes;
        };
        const auto [residentBefore, peakBefore] = memory();
        QElapsedTimer timer;
        timer.start();
        LoadFromFile(workbook, path);
        const qint64 elapsed = timer.elapsed();
        if (command == u"open") {
            // Freed memory (the parsed XML) goes back to the system, so that the resident
            // size is what the workbook holds.
            malloc_trim(0);
            const auto [resident, peak] = memory();
            std::printf("%s VmRSS: %ld kB VmHWM: %ld kB (load: +%ld kB resident, +%ld kB peak, %lld ms)\n",
                        qPrintable(spreadsheet::RangeReference(workbook.sheet(0).usedRange())), resident, peak,
                        resident - residentBefore, peak - peakBefore, elapsed);
            return 0;
        }
        if (command == u"edit-save") {
            workbook.setCellInput(0, 0, 0, QStringLiteral("edited"));
            std::printf("saving\n");
            std::fflush(stdout);
            SaveToFile(workbook, path);
            return 0;
        }
    } catch (const spreadsheet::SpreadsheetError& error) {
        std::fprintf(stderr, "%s\n", qPrintable(error.message()));
        return 1;
    }
    std::fprintf(stderr, "usage: xlsx-helper generate|open|edit-save <file.xlsx> [rows]\n");
    return 2;
}
