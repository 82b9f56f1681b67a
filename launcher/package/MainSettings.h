#pragma once

#include "platform/PropertiesStore.h"

// The main window's properties that a package may override in its "Main-Settings.ini":
// font sizes of labels and tool bars, and the link addresses kept in the "Hint" of
// Label_ReadMore (the news page) and SpeedButton_Shop (the shop page).
const QList<StoredProperties>& MainSettingsProperties();

// Restores them from `filesFolder` + "Main-Settings.ini" onto the components below
// `mainWindow`; the file is only ever read. Nothing changes when `filesFolder` is empty.
void RestoreMainSettings(const QString& filesFolder, QObject& mainWindow);
