#pragma once

#include <QString>

// Files the package takes over as they are.
struct DemoAssets {
    QString engine;      // the demo bot engine, placed under the package's engine names
    QString englishFont; // interface font for English
    QString persianFont; // interface font for Persian
    QString video;       // a short clip, used as every video of the package
};

// Writes the whole demo package "Zunvy Demo" into `folder`, except the link to the
// launcher, which belongs to the installation. `folder` must be empty or missing.
void WriteDemoPackage(const QString& folder, const DemoAssets& assets);
