#pragma once

#include <QLabel>

// A one-line label that cuts its text with an ellipsis at the end when it does not fit.
class ElidingLabel final : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent* event) override;
};
