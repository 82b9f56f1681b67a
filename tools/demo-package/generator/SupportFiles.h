#pragma once

#include <QString>

// Writes the launcher's support files into `folder` ("Bots/3rd-party files/Lumora
// Files"): the appearance settings with every picture they name, the language
// settings, the translations (English and Persian) and the two interface fonts,
// copied from `englishFont` and `persianFont`.
void WriteSupportFiles(const QString& folder, const QString& englishFont, const QString& persianFont);
