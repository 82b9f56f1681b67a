// lumora-doctor: reads a package as the launcher would and reports every problem at once,
// or makes a new package from the template.
//   lumora-doctor [--json] PACKAGE_FOLDER
//   lumora-doctor [--json] --new NAME FOLDER
// Exit status: 0 when the launcher would start cleanly on the package, 1 when the report
// has errors, 2 when the doctor cannot run (wrong arguments, no such folder, a package
// that cannot be made).

#include "NewPackage.h"
#include "PackageDoctor.h"

#include "launcher/package/Catalogue.h"
#include "platform/LumoraError.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QGuiApplication>

#include <cstdio>

namespace {

constexpr int kCannotRun = 2;

void Print(FILE* stream, const QByteArray& text)
{
    std::fwrite(text.constData(), 1, size_t(text.size()), stream);
}

int CannotRun(const QString& message)
{
    Print(stderr, ("lumora-doctor: " + message + u'\n').toUtf8());
    return kCannotRun;
}

} // namespace

int main(int argc, char* argv[])
{
    // Fonts and pictures are loaded as the launcher loads them, which needs no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Reads a package as the launcher would and reports every problem at once.\n"
        "Exit status: 0 when the launcher would start cleanly, 1 on errors, 2 when the doctor cannot run."));
    parser.addHelpOption();
    const QCommandLineOption json(QStringLiteral("json"), QStringLiteral("Report in JSON, for scripts."));
    const QCommandLineOption newPackage(QStringLiteral("new"),
                                        QStringLiteral("Make a new package named <name> in the folder, from the "
                                                       "package template, and examine it."),
                                        QStringLiteral("name"));
    parser.addOptions({json, newPackage});
    parser.addPositionalArgument(QStringLiteral("folder"), QStringLiteral("The package folder."));
    if (!parser.parse(application.arguments()))
        return CannotRun(parser.errorText());
    if (parser.isSet(QStringLiteral("help")))
        parser.showHelp(0);
    if (parser.positionalArguments().size() != 1)
        return CannotRun(QStringLiteral("give one package folder (see --help)"));
    const QString folder = parser.positionalArguments().first();

    if (parser.isSet(newPackage)) {
        const QString programFolder = QCoreApplication::applicationDirPath();
        const QString packageTemplate = FindPackageTemplate(programFolder);
        if (packageTemplate.isEmpty())
            return CannotRun(QStringLiteral("the package template is not installed beside %1").arg(programFolder));
        try {
            MakeNewPackage(parser.value(newPackage), folder, packageTemplate,
                           programFolder + u'/' + QString::fromLatin1(kLauncherBaseName));
        } catch (const LumoraError& error) {
            return CannotRun(error.message());
        }
    } else if (!QFileInfo(folder).isDir()) {
        return CannotRun(QStringLiteral("\"%1\" is not a folder").arg(folder));
    }

    const DoctorReport report = ExaminePackage(folder);
    Print(stdout, parser.isSet(json) ? FormatReportJson(report) : FormatReportText(report).toUtf8());
    return report.exitStatus();
}
