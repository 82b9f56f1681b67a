// The start-up benchmark's reference: an empty Qt window of the launcher's size.

#include "resources/MainFrmDesign.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Bare window"));
    window.resize(kMainFrmClientSize);
    window.show();
    return QApplication::exec();
}
