#pragma once

#include <QString>
#include <QStringList>

// Writes a PDF guide: a title band, then the paragraphs, continued on further pages
// when they do not fit on one.
void WriteGuide(const QString& path, const QString& title, const QStringList& paragraphs);
