#pragma once

#include "spreadsheet/window/Ribbon.h"

class TExcelFrm;

// The spreadsheet window's ribbon table, one function per tab (the Home tab in two), each
// listing its items in display order (see ExcelFrmRibbonItems).

// The File tab: new, open, save as, print.
QList<RibbonItem> FileTabItems(TExcelFrm& window);
// The Home tab without its conditional formatting: clipboard, font, alignment, cells, editing.
QList<RibbonItem> HomeTabItems(TExcelFrm& window);
// The Home tab's conditional formatting group.
QList<RibbonItem> ConditionalFormattingItems(TExcelFrm& window);
// The Insert tab: picture, hyperlink.
QList<RibbonItem> InsertTabItems(TExcelFrm& window);
// The Page Layout tab: margins, orientation, paper size, print area, breaks, titles.
QList<RibbonItem> PageLayoutTabItems(TExcelFrm& window);
// The Formulas tab: the function library and defined names.
QList<RibbonItem> FormulasTabItems(TExcelFrm& window);
// The Data tab: sorting and grouping.
QList<RibbonItem> DataTabItems(TExcelFrm& window);
// The Review tab: comments and protection.
QList<RibbonItem> ReviewTabItems(TExcelFrm& window);
// The View tab: zoom and frozen panes.
QList<RibbonItem> ViewTabItems(TExcelFrm& window);
