/*
 * Builds and runs a modal notice with a title, an HTML body and one confirming button; the body's
 * links are opened through the shell only when they are web or mail addresses. The constructor
 * lays out the controls once, and ShowNotice refills the texts, font, reading direction and
 * colours on each call before running the dialog. The body is kept in m_body so that ShowBody can
 * rebuild the HTML whenever the hovered link changes. The anchor enter and exit handlers keep
 * m_hoveredLink and the pointing cursor in step with the pointer.
 */
#include "launcher/window/MajorUpdateNoticeFrmU.h"

#include "launcher/window/HtmlLabel.h"
#include "platform/Shell.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The body's fixed width is this width minus the side padding: 420 − 16 − 16 = 388 pixels.
constexpr int kDesignClientWidth = 420;
constexpr QMargins kPadding(16, 24, 16, 12);
constexpr int kButtonWidth = 118;
constexpr int kTitlePointSize = 18;

// Sets both background and text colours; the background is only painted where autoFillBackground
// is on.
void SetColors(QWidget* widget, const QColor& background, const QColor& text)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, background);
    palette.setColor(QPalette::WindowText, text);
    widget->setPalette(palette);
}

// A CSS string literal for a link's target.
QString CssString(const QString& text)
{
    // Backslashes are escaped before quotes, so the backslashes added for quotes are not doubled
    // again: a"b\c becomes "a\"b\\c".
    return u'"' + QString(text).replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\"")) + u'"';
}

} // namespace

bool IsOpenableNoticeLink(const QString& target)
{
    // Parsed strictly from the trimmed target. The scheme is lower-cased, so HTTPS or Mailto also
    // pass; a relative link has no scheme and is refused.
    const QUrl url(target.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (scheme == u"mailto")
        return !url.path().isEmpty();
    return (scheme == u"http" || scheme == u"https") && !url.host().isEmpty();
}

TMajorUpdateNoticeFrm::TMajorUpdateNoticeFrm(Shell& shell, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                         | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      m_shell(shell)
{
    setObjectName(QStringLiteral("MajorUpdateNoticeFrm"));
    setWindowTitle(QStringLiteral("Notice"));
    setAutoFillBackground(true);
    SetColors(this, Qt::white, Qt::black);

    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("Label_Title"));
    m_title->setAlignment(Qt::AlignCenter);

    // The body comes from the web site: it is shown as HTML that loads nothing from outside.
    m_description = new HtmlLabel(this);
    m_description->setObjectName(QStringLiteral("HTMLabel_Description"));
    m_description->setAutoFillBackground(true);
    // Fixed width, so long body lines wrap instead of widening the dialog.
    m_description->setFixedWidth(kDesignClientWidth - kPadding.left() - kPadding.right());
    connect(m_description, &HtmlLabel::anchorClicked, this, &TMajorUpdateNoticeFrm::HTMLabel_DescriptionAnchorClick);
    connect(m_description, &HtmlLabel::anchorEntered, this, &TMajorUpdateNoticeFrm::HTMLabel_DescriptionAnchorEnter);
    connect(m_description, &HtmlLabel::anchorExited, this, &TMajorUpdateNoticeFrm::HTMLabel_DescriptionAnchorExit);

    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setObjectName(QStringLiteral("BitBtn_OK"));
    m_ok->setMinimumWidth(kButtonWidth);
    m_ok->setDefault(true);
    // OK accepts; the close box goes through QDialog's reject and gives Rejected.
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttonRow = new QHBoxLayout;
    buttonRow->addStretch();
    buttonRow->addWidget(m_ok);
    buttonRow->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kPadding);
    layout->setSpacing(0);
    layout->addWidget(m_title);
    layout->addSpacing(16);
    layout->addWidget(m_description);
    layout->addSpacing(12);
    layout->addLayout(buttonRow);
    // Not resizable: the dialog always has the size its content asks for.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

int TMajorUpdateNoticeFrm::ShowNotice(const NoticeTexts& texts, const NoticeLook& look)
{
    setWindowTitle(texts.caption);
    QFont dialogFont = look.font;
    // Right-to-left text gets 9 points and other text 10. The title is set to kTitlePointSize
    // either way.
    dialogFont.setPointSize(look.rightToLeft ? 9 : 10);
    setFont(dialogFont);
    m_description->setLayoutDirection(look.rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    SetColors(this, look.background, look.textColor);

    m_title->setText(texts.title);
    QFont titleFont = dialogFont;
    titleFont.setPointSize(kTitlePointSize);
    m_title->setFont(titleFont);

    // The hover state is cleared before ShowBody, so a link hovered during an earlier showing is
    // not red in this one.
    m_body = texts.body;
    m_hoveredLink.clear();
    ShowBody();
    m_description->unsetCursor();
    m_ok->setText(texts.button);
    m_ok->setFocus();
    return exec();
}

void TMajorUpdateNoticeFrm::ShowBody()
{
    // The label's own direction does not reach the paragraphs of its rich text.
    const bool rightToLeft = m_description->layoutDirection() == Qt::RightToLeft;
    // The two-argument arg fills both markers in one pass, so "%1" inside the body stays as
    // written.
    QString html = QStringLiteral("<div dir=\"%1\">%2</div>").arg(rightToLeft ? "rtl" : "ltr", m_body);
    // The style rule goes before the div. CssString quotes the target, so a quote inside the link
    // cannot end the selector.
    if (!m_hoveredLink.isEmpty())
        html.prepend(QStringLiteral("<style>a[href=%1] { color: red; }</style>").arg(CssString(m_hoveredLink)));
    m_description->setHtml(html);
}

void TMajorUpdateNoticeFrm::HTMLabel_DescriptionAnchorClick(const QString& target)
{
    // A link that fails the check is ignored without any message.
    if (IsOpenableNoticeLink(target))
        m_shell.open(target);
}

void TMajorUpdateNoticeFrm::HTMLabel_DescriptionAnchorEnter(const QString& target)
{
    m_description->setCursor(Qt::PointingHandCursor);
    // The body is rebuilt only when the target changes, not on every enter signal for the same
    // link.
    if (target != m_hoveredLink) {
        m_hoveredLink = target;
        ShowBody();
    }
}

void TMajorUpdateNoticeFrm::HTMLabel_DescriptionAnchorExit()
{
    m_description->unsetCursor();
    // Only a hovered link needs redrawing, so leaving when nothing is red costs no rebuild.
    if (!m_hoveredLink.isEmpty()) {
        m_hoveredLink.clear();
        ShowBody();
    }
}
