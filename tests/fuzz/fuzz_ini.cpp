// The INI profile reader behind "Language-Settings.ini" (the language id in decimal,
// after "0x" or after "$") and "Main-Settings.ini" (stored properties restored onto the
// main window's named components). Both readers take a folder, so the input is written
// as each file in a temporary one.
#include "FuzzSupport.h"
#include "launcher/package/LanguageSettings.h"
#include "launcher/package/MainSettings.h"

#include <QWidget>

namespace {

// A window with one widget of each name whose properties "Main-Settings.ini" may hold.
QWidget& MainSettingsWindow()
{
    EnsureFuzzApplication();
    static QWidget window;
    if (window.children().isEmpty()) {
        for (const StoredProperties& entry : MainSettingsProperties())
            (new QWidget(&window))->setObjectName(entry.component);
    }
    return window;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray input = FuzzBytes(data, size);
    const QString folder = FuzzFolder();
    WriteFuzzFile(folder + QStringLiteral("Language-Settings.ini"), input);
    ReadLanguageSettings(folder);
    WriteFuzzFile(folder + QStringLiteral("Main-Settings.ini"), input);
    RestoreMainSettings(folder, MainSettingsWindow());
    return 0;
}
