// A helper for the spreadsheet tests and for measuring by hand:
//   xlsx-helper generate <file.xlsx> <rows>   writes a generated workbook (3 cells a row)
//   xlsx-helper open <file.xlsx>              loads it and prints its used range and the
//                                             process's memory (resident after loading,
//                                             and the peak while loading)
//   xlsx-helper edit-save <file.xlsx>         changes A1 and saves over the file; prints
//                                             "saving" just before the save starts
#include "GeneratedWorkbook.h"

#include "platform/LumoraError.h"
#include "platform/spreadsheet/Workbook.h"

#include <QCoreApplication>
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
                throw LumoraError(file.errorString());
            return 0;
        }
        spreadsheet::Workbook workbook;
        workbook.loadFromFile(path);
        if (command == u"open") {
            // Freed memory (the parsed XML) goes back to the system, so that the resident
            // size is what the workbook holds.
            malloc_trim(0);
            QFile status(QStringLiteral("/proc/self/status"));
            status.open(QIODevice::ReadOnly);
            QByteArray memory;
            for (const QByteArray& line : status.readAll().split('\n')) {
                if (line.startsWith("VmRSS") || line.startsWith("VmHWM"))
                    memory += ' ' + line.simplified();
            }
            std::printf("%s%s\n", qPrintable(spreadsheet::RangeReference(workbook.sheet(0).usedRange())),
                        memory.constData());
            return 0;
        }
        if (command == u"edit-save") {
            workbook.setCellInput(0, 0, 0, QStringLiteral("edited"));
            std::printf("saving\n");
            std::fflush(stdout);
            workbook.saveToFile(path);
            return 0;
        }
    } catch (const LumoraError& error) {
        std::fprintf(stderr, "%s\n", qPrintable(error.message()));
        return 1;
    }
    std::fprintf(stderr, "usage: xlsx-helper generate|open|edit-save <file.xlsx> [rows]\n");
    return 2;
}
