#pragma once

#include <QString>
#include <QWidget>

class QTextDocument;

// A label that shows a piece of HTML wrapped to its width, in its font and its palette's
// text colour, and tells when a link is entered, left or clicked.
//
// Its text comes from the maker's web site or from a package, so it loads nothing from
// outside: a picture, a style sheet or any other resource named in the text, whether a
// file, a device or a web address, is never read. A picture shows as an empty box of the
// size it asks for.
class HtmlLabel final : public QWidget {
    Q_OBJECT

public:
    explicit HtmlLabel(QWidget* parent = nullptr);

    void setHtml(const QString& html);
    QString html() const { return m_html; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void anchorEntered(const QString& target);
    void anchorExited();
    // A press and release on the same link.
    void anchorClicked(const QString& target);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QString anchorAt(const QPointF& position) const;
    void setHoveredAnchor(const QString& target);

    QTextDocument* m_document;
    QString m_html;
    QString m_hoveredAnchor;
    QString m_pressedAnchor;
};
