// Stages COUNT new files for the package at FOLDER and installs them, the way the update
// component does: "f/<n>.txt" for every even n, which exist before, and "d<n>/f.txt" for
// every odd n, each in a folder of its own that the installation makes. Prints "staged"
// once the downloads are in place, so that a test can kill it while installing.
#include "launcher/update/UpdateInstaller.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return 2;
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const int count = QByteArray(argv[2]).toInt();
    UpdateInstaller installer(folder);
    if (!installer.beginStaging())
        return 3;
    QStringList paths;
    for (int n = 0; n < count; ++n) {
        QFile staged(installer.stagedFile(n));
        if (!staged.open(QIODevice::WriteOnly) || staged.write("new " + QByteArray::number(n)) < 0)
            return 3;
        paths.append(n % 2 == 0 ? QStringLiteral("f/%1.txt").arg(n) : QStringLiteral("d%1/f.txt").arg(n));
    }
    std::puts("staged");
    std::fflush(stdout);
    QString error;
    if (!installer.install(paths, error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    return 0;
}
