#include "support/FixtureWindow.h"

#include "support/FixturePackage.h"

#include <QFile>
#include <QTest>

QString SupportFolder(const QString& packageRoot)
{
    return packageRoot + "/Bots/3rd-party files/Lumora Files/";
}

std::unique_ptr<TMainFrm> OpenWindow(const QString& packageRoot, TestSeams& seams)
{
    if (!QFile::exists(SupportFolder(packageRoot) + "Custom-Settings.ini"))
        WriteSupportFiles(SupportFolder(packageRoot));
    auto window = std::make_unique<TMainFrm>(seams.seams(), packageRoot + "/Lumora");
    window->show();
    return window;
}

void WindowTestCase::startWindowTest()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_test = std::make_unique<TestSeams>();
    FinalizeMainFrmUnitState();
}
