/*
 * Steps the font-size box through kRibbonFontSizes and gathers the window's ribbon table from each
 * tab's item function in a fixed order.
 */
#include "spreadsheet/window/ExcelFrmRibbon.h"

#include "spreadsheet/window/ExcelFrmRibbonTabs.h"

// Finds the nearest listed size past `size` in the given direction: 11.5 goes up to 12 and down to
// 11, while 72 stays 72 going up.
double NextFontSize(double size, int direction)
{
    if (direction > 0) {
        for (const QString& listed : kRibbonFontSizes) {
            if (listed.toDouble() > size)
                return listed.toDouble();
        }
        return size;
    }
    for (auto listed = kRibbonFontSizes.crbegin(); listed != kRibbonFontSizes.crend(); ++listed) {
        if (listed->toDouble() < size)
            return listed->toDouble();
    }
    return size;
}

QList<RibbonItem> ExcelFrmRibbonItems(TExcelFrm& window)
{
    QList<RibbonItem> items;
    for (const auto tab : {FileTabItems, HomeTabItems, ConditionalFormattingItems, InsertTabItems, PageLayoutTabItems,
                           FormulasTabItems, DataTabItems, ReviewTabItems, ViewTabItems})
        items += tab(window);
    return items;
}
