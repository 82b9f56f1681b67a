#pragma once

// What the fuzz targets share: the input as bytes, a temporary folder for the readers
// that take a path, and the one application object that widgets need.

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

// The input as bytes of their own, terminated as every QByteArray the program reads is.
QByteArray FuzzBytes(const std::uint8_t* data, std::size_t size);

// A temporary folder made once per process and removed at its end; ends with "/".
QString FuzzFolder();

// Writes `bytes` as the file `path` (aborts when it cannot: the target would test nothing).
void WriteFuzzFile(const QString& path, const QByteArray& bytes);

// Removes everything in FuzzFolder(), for targets whose readers leave files behind.
void ClearFuzzFolder();

// Makes the process's QApplication on the offscreen platform, once.
void EnsureFuzzApplication();
