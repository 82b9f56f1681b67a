#include "platform/ProgramModule.h"

#include "platform/FileNames.h"
#include "platform/LumoraError.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <dlfcn.h>

namespace {

// Where a module is looked for: beside the program (its build folder), then where an
// installation puts it.
QStringList ModuleFolders()
{
    const QString programFolder = QCoreApplication::applicationDirPath();
    return {programFolder, programFolder + QStringLiteral("/../lib/lumora")};
}

} // namespace

void* ProgramModuleEntry(const char* name, const char* entry)
{
    if (void* linked = dlsym(RTLD_DEFAULT, entry))
        return linked;
    const QString fileName = QStringLiteral("liblumora-%1.so").arg(QLatin1String(name));
    QString reason = QStringLiteral("%1 is not installed").arg(fileName);
    for (const QString& folder : ModuleFolders()) {
        const QString path = folder + u'/' + fileName;
        if (!QFileInfo::exists(path))
            continue;
        // Bound at once: a module that lacks a symbol fails here, not at some later click.
        void* module = dlopen(EncodeFileName(path).constData(), RTLD_NOW | RTLD_LOCAL);
        if (!module) {
            reason = QString::fromLocal8Bit(dlerror());
            break;
        }
        if (void* found = dlsym(module, entry))
            return found;
        reason = QStringLiteral("%1 has no entry \"%2\"").arg(path, QLatin1String(entry));
        break;
    }
    throw LumoraError(QStringLiteral("The program's %1 part cannot be loaded: %2").arg(QLatin1String(name), reason));
}
