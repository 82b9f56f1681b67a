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

// Writes the template a package maker starts from (lumora-doctor --new): the demo's
// support files and version files, one example bot and a tutorials folder with a guide.
// It holds no engine, which each maker brings, and no link to the launcher.
void WritePackageTemplate(const QString& folder, const QString& englishFont, const QString& persianFont);
