#pragma once

#include <QColor>
#include <QImage>
#include <QString>

// The pictures of the demo package's look, drawn at the size their place in the
// window gives them. All are transparent around their shapes unless noted, so the
// colours of the side bar and the pages show through.

QImage DrawSideBarFooter();     // 300 x 128, behind the update, shop and news controls
QImage DrawWelcomeBackground(); // 720 x 300, bottom of the welcome page
QImage DrawContentBackground(); // 720 x 700, behind the content page
QImage DrawBanner();            // 480 x 240, product banner of the welcome page
QImage DrawLogo();              // 32 x 32, product logo in the side-bar header
QImage DrawVideoFrame(bool lit);   // 600 x 240, banner of the content page
QImage DrawArrow(const QColor& colour);     // 16 x 16, arrow of a side-bar entry
QImage DrawHowToUse(const QColor& colour);  // 24 x 24, icon of the "How to Use" entry
QImage DrawListTitle();                     // 24 x 24, icon of the bot list's title
QImage DrawExternalLink();                  // 16 x 16
QImage DrawNews(bool unread);               // 16 x 16, the news marker

// 24 x 24 icon of a content item: a page with a coloured badge naming the file kind.
QImage DrawFileKind(const QColor& badge, const QString& label);

// 24 x 24 pictures of the document pages' tool buttons.
enum class ToolGlyph { Save, Back, Open };
QImage DrawToolButton(const QColor& colour, ToolGlyph glyph);

// Opaque pictures, saved as Windows bitmaps.
QImage DrawUpdateWizardSide(); // 164 x 314, side picture of the update wizard
QImage DrawUpdateButton();     // 20 x 20, glyph of the update button
QImage DrawShopButton();       // 24 x 24, glyph of the shop button
