#pragma once

#include "doubles/TestSeams.h"
#include "launcher/window/MainFrmU.h"

#include <QTemporaryDir>

#include <memory>

// The support-files folder of the package in `packageRoot`, ending with "/".
QString SupportFolder(const QString& packageRoot);

// Opens and shows the main window of the package in `packageRoot`, started as
// `packageRoot`/Lumora. The package gets complete support files first unless it has a
// settings file already.
std::unique_ptr<TMainFrm> OpenWindow(const QString& packageRoot, TestSeams& seams);

// What each test of the window starts from: an empty package folder of its own, new
// doubles, and the window's unit state as at program start. A test class derives from it
// and calls startWindowTest() in its init().
class WindowTestCase {
protected:
    void startWindowTest();
    // The package folder, ending with "/", and its support-files folder.
    QString root() const { return m_dir->path() + '/'; }
    QString files() const { return SupportFolder(m_dir->path()); }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TestSeams> m_test;
};
