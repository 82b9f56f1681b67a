// The demo package's bot engine. The launcher starts it as `<engine> -zbsFile <script>`.
// It records every start in "engine-runs.log" beside itself, so that tests can see
// exactly which arguments arrived, and shows which script it was asked to run.

#include <QApplication>
#include <QByteArrayList>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>

namespace {

// The folder of the engine as it was invoked, links not resolved: the package holds
// a link or a copy of this program, and each start belongs to that package.
QString InvokedFolder(const char* argv0)
{
    QString invoked = QFile::decodeName(argv0);
    if (!invoked.contains('/'))
        invoked = QStandardPaths::findExecutable(invoked);
    return QFileInfo(invoked).absolutePath();
}

// Appends one line: the arguments after the program name, tab-separated, as passed.
void RecordRun(const QString& folder, const QByteArrayList& arguments)
{
    QFile log(folder + "/engine-runs.log");
    if (!log.open(QIODevice::WriteOnly | QIODevice::Append) || log.write(arguments.join('\t') + '\n') < 0)
        std::fprintf(stderr, "Cannot record the run in %s: %s\n", qPrintable(log.fileName()),
                     qPrintable(log.errorString()));
}

QString ScriptArgument(const QStringList& arguments)
{
    const qsizetype option = arguments.indexOf("-zbsFile");
    return option >= 0 && option + 1 < arguments.size() ? arguments[option + 1] : QString();
}

} // namespace

int main(int argc, char* argv[])
{
    // Recorded before the application object takes its own options out of argv.
    QByteArrayList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << argv[i];
    RecordRun(InvokedFolder(argv[0]), arguments);

    QApplication app(argc, argv);
    const QString script = ScriptArgument(app.arguments());

    QWidget window;
    window.setWindowTitle("Zunvy Engine");
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(script.isEmpty() ? "No script was given (expected -zbsFile <script>)."
                                                  : "Asked to run the script:"));
    if (!script.isEmpty()) {
        auto* name = new QLabel(QFileInfo(script).fileName());
        QFont bold = name->font();
        bold.setBold(true);
        bold.setPointSizeF(bold.pointSizeF() * 1.3);
        name->setFont(bold);
        layout->addWidget(name);
        auto* path = new QLabel(script);
        path->setTextInteractionFlags(Qt::TextSelectableByMouse);
        path->setWordWrap(true);
        layout->addWidget(path);
    }
    auto* close = new QPushButton("Close");
    QObject::connect(close, &QPushButton::clicked, &window, &QWidget::close);
    layout->addWidget(close, 0, Qt::AlignRight);
    window.setMinimumWidth(420);
    window.show();

    // Under the offscreen platform (tests) nobody could press Close.
    if (QGuiApplication::platformName() == "offscreen")
        return 0;
    return app.exec();
}
