#pragma once

#include <QColor>
#include <QString>

// The demo package's colours. The appearance settings name them in hexadecimal and
// the pictures are drawn with them, so the two always match.
namespace Palette {

inline const QColor Crimson{0xc1, 0x12, 0x3f}; // side bar
inline const QColor Rose{0xd5, 0x12, 0x64};    // welcome page
inline const QColor Plum{0x6f, 0x00, 0x36};    // badges, lit entries
inline const QColor Gold{0xfb, 0xde, 0x8d};    // side-bar entries
inline const QColor Blush{0xfd, 0xde, 0xf2};   // content pages
inline const QColor Cream{0xff, 0xfb, 0xf0};
inline const QColor White{0xff, 0xff, 0xff};

// The six-digit "rrggbb" form of the appearance settings.
inline QString Hex(const QColor& colour)
{
    return colour.name().mid(1);
}

} // namespace Palette
