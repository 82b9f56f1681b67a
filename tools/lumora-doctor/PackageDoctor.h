#pragma once

#include "DoctorReport.h"

// Reads the package in `packageFolder` as the launcher started through a link there
// would, and reports every problem it finds at once: the layout, the appearance settings,
// the language and translations, the font, the bots and engines, the tutorials, the
// usage notes, the version files, the update key and control file, the link to the
// launcher. Never raises: what cannot be read is a finding.
DoctorReport ExaminePackage(const QString& packageFolder);
