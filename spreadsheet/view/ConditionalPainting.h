#pragma once

#include "spreadsheet/formula/ConditionalEvaluation.h"
#include "spreadsheet/model/ConditionalFormat.h"

class QPainter;
class QRect;

namespace spreadsheet {

// Draws what conditional formats give a cell behind its value: its data bar along the
// left of `rect`, and its icon at the left edge. Returns the width the icon takes, which
// the value leaves free.
int PaintConditionalMarks(QPainter& painter, const QRect& rect, const ConditionalLook& look);

// Draws icon `icon` of the file's icon set `iconSet` (0 for the lowest values) into
// `square`, as simple shapes in the set's colours.
void PaintConditionalIcon(QPainter& painter, const QRect& square, QStringView iconSet, int icon);

} // namespace spreadsheet
