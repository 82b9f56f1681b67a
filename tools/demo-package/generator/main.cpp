// make-demo-package: writes the demo package that the build bundles with the launcher.

#include "DemoPackage.h"

#include <QDir>
#include <QGuiApplication>

#include <cstdio>
#include <stdexcept>

int main(int argc, char* argv[])
{
    // It only draws into pictures and PDF files, so it never needs a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 6) {
        std::fputs("Usage: make-demo-package <package folder> <engine> <English font> <Persian font> <video>\n", stderr);
        return 2;
    }
    try {
        // The package is made beside its place and moved in whole, so that a failed run
        // never leaves half a package behind.
        const QString target = QDir(args[1]).absolutePath();
        const QString partial = target + ".partial";
        if (!QDir(partial).removeRecursively())
            throw std::runtime_error("Cannot remove the leftover folder " + partial.toStdString());
        WriteDemoPackage(partial, {args[2], args[3], args[4], args[5]});
        if (!QDir(target).removeRecursively() || !QDir().rename(partial, target))
            throw std::runtime_error("Cannot replace the folder " + target.toStdString());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "make-demo-package: %s\n", error.what());
        return 1;
    }
    return 0;
}
