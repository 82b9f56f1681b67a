#pragma once

#include "app/MainFrmU.h"
#include "doubles/TestSeams.h"

#include <memory>

// The support-files folder of the package in `packageRoot`, ending with "/".
QString SupportFolder(const QString& packageRoot);

// Opens and shows the main window of the package in `packageRoot`, started as
// `packageRoot`/Lumora. The package gets complete support files first unless it has a
// settings file already.
std::unique_ptr<TMainFrm> OpenWindow(const QString& packageRoot, TestSeams& seams);
