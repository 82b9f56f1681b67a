/*
 * Says which properties of which main-window components a package may override, and restores them
 * from the package's Main-Settings.ini. The list is a function-local static, built once on the
 * first call and shared by reference. RestoreMainSettings joins the file name to the folder and
 * passes the list to RestoreProperties.
 */
#include "launcher/package/MainSettings.h"

namespace {

// Property names shared by the entries below; each component gets Font.Size, Hint or both.
const QString kFontSize = QStringLiteral("Font.Size");
const QString kHint = QStringLiteral("Hint");

} // namespace

const QList<StoredProperties>& MainSettingsProperties()
{
    // A static local is built once, on first use, and lives for the rest of the program, so the
    // returned reference stays valid.
    static const QList<StoredProperties> properties = {
        {QStringLiteral("Label_BotContentTitle"), {kFontSize}},
        {QStringLiteral("Label_BotName"), {kFontSize}},
        {QStringLiteral("Label_BotNameBadge"), {kFontSize}},
        {QStringLiteral("Label_BotName_Bot1"), {kFontSize}},
        {QStringLiteral("Label_BotsTitle"), {kFontSize}},
        {QStringLiteral("Label_ExcelName"), {kFontSize}},
        {QStringLiteral("Label_HowToUse"), {kFontSize}},
        {QStringLiteral("Label_PDFName"), {kFontSize}},
        {QStringLiteral("Label_ReadMore"), {kFontSize, kHint}},
        {QStringLiteral("Label_VideoName"), {kFontSize}},
        {QStringLiteral("Label_W_BotBrand"), {kFontSize}},
        {QStringLiteral("Label_W_BotName"), {kFontSize}},
        {QStringLiteral("Label_W_BotNameBadge"), {kFontSize}},
        {QStringLiteral("SpeedButton_Shop"), {kHint}},
        {QStringLiteral("ToolBar_BackExcel"), {kFontSize}},
        {QStringLiteral("ToolBar_BackPDF"), {kFontSize}},
        {QStringLiteral("ToolBar_BackVideo"), {kFontSize}},
        {QStringLiteral("ToolBar_OpenAsPDF"), {kFontSize}},
        {QStringLiteral("ToolBar_OpenAsVideo"), {kFontSize}},
        {QStringLiteral("ToolBar_SaveExcel"), {kFontSize}},
    };
    return properties;
}

void RestoreMainSettings(const QString& filesFolder, QObject& mainWindow)
{
    if (filesFolder.isEmpty()) // no package folders: there is no file to read
        return;
    // No separator is added, so a non-empty filesFolder must already end with one.
    RestoreProperties(filesFolder + QStringLiteral("Main-Settings.ini"), mainWindow,
                      MainSettingsProperties());
}
