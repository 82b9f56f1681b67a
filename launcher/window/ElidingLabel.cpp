/*
 * Paints the text itself, cut with a trailing ellipsis to the contents width, in the label's
 * alignment, palette and enabled state.
 */
#include "launcher/window/ElidingLabel.h"

#include <QPainter>
#include <QStyle>

void ElidingLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect area = contentsRect();
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, area.width());
    style()->drawItemText(&painter, area, int(alignment()), palette(), isEnabled(), shown, foregroundRole());
}
