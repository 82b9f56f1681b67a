#pragma once

#include <QString>

// Making a new package from the package template: the template's support files, version
// files, example bot and tutorials, named after the package, with a link to the launcher.

// The template beside an installed doctor ("<prefix>/share/lumora/package-template") or
// in the build tree beside the doctor; empty when there is neither.
QString FindPackageTemplate(const QString& programFolder);

// The product name the maker's site knows a package by, made of its name: lower case,
// letters and digits, "_" between words ("Zunvy Demo" gives "zunvy_demo").
QString ProductNameOf(const QString& packageName);

// Makes the package `name` in `folder` (missing, or an empty folder) from `templateFolder`:
// the name becomes the product name the window shows in every language of the
// translations and the name in the appearance settings, and `launcher` is linked in as
// the package's "Lumora". The package is made beside `folder` and moved in whole. Raises
// LumoraError with the reason when it cannot be made.
void MakeNewPackage(const QString& name, const QString& folder, const QString& templateFolder,
                    const QString& launcher);
