// make-demo-package: writes the demo package that the build bundles with the launcher,
// or (--template) the package template that package makers start from.

#include "DemoPackage.h"

#include <QDir>
#include <QGuiApplication>

#include <cstdio>
#include <functional>
#include <stdexcept>

namespace {

// The package is made beside its place and moved in whole, so that a failed run never
// leaves half a package behind.
void WriteWhole(const QString& folder, const std::function<void(const QString&)>& write)
{
    const QString target = QDir(folder).absolutePath();
    const QString partial = target + ".partial";
    if (!QDir(partial).removeRecursively())
        throw std::runtime_error("Cannot remove the leftover folder " + partial.toStdString());
    write(partial);
    if (!QDir(target).removeRecursively() || !QDir().rename(partial, target))
        throw std::runtime_error("Cannot replace the folder " + target.toStdString());
}

} // namespace

int main(int argc, char* argv[])
{
    // It only draws into pictures and PDF files, so it never needs a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    const bool isTemplate = args.value(1) == "--template";
    if (args.size() != (isTemplate ? 5 : 6)) {
        std::fputs("Usage: make-demo-package <package folder> <engine> <English font> <Persian font> <video>\n"
                   "       make-demo-package --template <template folder> <English font> <Persian font>\n",
                   stderr);
        return 2;
    }
    try {
        if (isTemplate)
            WriteWhole(args[2], [&](const QString& folder) { WritePackageTemplate(folder, args[3], args[4]); });
        else
            WriteWhole(args[1], [&](const QString& folder) {
                WriteDemoPackage(folder, {args[2], args[3], args[4], args[5]});
            });
    } catch (const std::exception& error) {
        std::fprintf(stderr, "make-demo-package: %s\n", error.what());
        return 1;
    }
    return 0;
}
