#pragma once

#include <QList>
#include <QString>

// One row of the appearance settings: a descriptive key and its value.
struct SettingsRow {
    QString key;
    QString value;
};

// The settings table's rows before a package's file is loaded.
const QList<SettingsRow>& DefaultSettingsRows();
