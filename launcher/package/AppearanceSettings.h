#pragma once

#include "launcher/SettingsDefaults.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>

#include <cstdint>

// The package's appearance settings ("Custom-Settings.ini"): rows read by position,
// each "key=value" with the key before the first "=", nothing trimmed; a line without
// "=" is all value.
QList<SettingsRow> ParseSettingsFile(const QByteArray& bytes);

// Reads and parses the settings file at `path`. Raises "Cannot open file "<path>".
// <reason>" when it cannot be read, also when it is larger than a settings file may be.
QList<SettingsRow> ReadSettingsFile(const QString& path);

// The rows of the tool bars' button pictures, in the order of their picture entries.
inline constexpr SettingRow kButtonImageRows[] = {SettingRow::SaveButtonPng, SettingRow::BackButtonPng,
                                                  SettingRow::OpenPdfFilesPng, SettingRow::OpenVideoFilesPng};

// The side of a button picture: each picture file holds entries this wide and high.
inline constexpr int kButtonImageSize = 24;

// The value of row `row`; raises "List index out of bounds (<row>)" past the last row.
QString SettingAt(const QList<SettingsRow>& rows, int row);

// Converts six hexadecimal digits rrggbb into a colour value with red in the lowest byte
// (0x00BBGGRR). Any other length gives black; six characters that are not all hexadecimal
// digits raise "'$00BBGGRR' is not a valid integer value" with the reordered characters.
std::uint32_t ColorFromHex(const QString& text);

// A colour value as a Qt colour.
QColor ToQColor(std::uint32_t colorValue);

// Loads a picture with the decoder of the format its extension names, whatever the
// content. Raises "Unknown picture file extension (.<ext>)", "Cannot open file "<path>".
// <reason>" or the decoder's error.
QImage LoadPicture(const QString& path);

// Loads a Windows bitmap whatever the extension; raises "Bitmap image is not valid" for
// any other content.
QImage LoadBitmap(const QString& path);

// Decodes a button image, always as PNG.
QImage LoadButtonPicture(const QString& path);

// Decodes a button image (always as PNG) into 24 x 24 entries: a wider picture is cut
// into several entries. Raises "Invalid image size" when smaller than 24 x 24.
QList<QImage> LoadButtonImages(const QString& path);
