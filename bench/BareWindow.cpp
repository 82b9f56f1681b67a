// The start-up benchmark's references: an empty Qt window of the launcher's size, and with
// `--text` the same window showing one line of text, which is all it takes to start the
// fonts (fontconfig, Qt's font list, a face loaded).

#include "launcher/window/MainFrmDesign.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Bare window"));
    window.resize(kMainFrmClientSize);
    if (QApplication::arguments().contains(QStringLiteral("--text")))
        (new QVBoxLayout(&window))->addWidget(new QLabel(QStringLiteral("One line of text")));
    window.show();
    return QApplication::exec();
}
