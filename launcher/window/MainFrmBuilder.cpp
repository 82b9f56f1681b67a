/*
 * Turns the design table from MainFrmControls into live Qt widgets under the main window, and lets
 * modules later put their own controls into places left empty. BuildMainFrmControls walks the
 * design entries in order. For each entry it looks up the parent by object name, creates a widget
 * for the entry's kind and applies its flags. It then gives the widget to the parent's page stack,
 * or to the DockLayout that DockLayoutOf finds or creates on the parent's child host.
 * PlaceOnDemandControl swaps a finished control into one of the empty places through that same
 * layout. FindMainFrmWidgets then gathers typed pointers to the named controls and stops the
 * program if any is absent.
 */
#include "launcher/window/MainFrmBuilder.h"
#include "launcher/window/MainFrmWidgets.h"

#include "launcher/window/DockLayout.h"
#include "launcher/window/ElidingLabel.h"
#include "launcher/window/HtmlLabel.h"
#include "launcher/window/MainFrmDesign.h"

#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTableWidget>
#include <QHBoxLayout>
#include <QToolButton>

#include <algorithm>

namespace {

// Both Tahoma flags share this 8-point face; `bold` only decides the weight.
QFont Tahoma8Font(bool bold)
{
    QFont font(QStringLiteral("Tahoma"), 8);
    font.setBold(bold);
    return font;
}

Qt::Alignment AlignmentOf(unsigned flags)
{
    // CentreH is tested before AlignRight, so a control carrying both is centred; with neither it
    // is left-aligned.
    Qt::Alignment alignment = flags & CentreH ? Qt::AlignHCenter
        : flags & AlignRight                  ? Qt::AlignRight
                                              : Qt::AlignLeft;
    // Vertically there are two choices: centred with CentreV, otherwise top. For example,
    // AlignRight | CentreV gives AlignRight | AlignVCenter.
    alignment |= flags & CentreV ? Qt::AlignVCenter : Qt::AlignTop;
    // AlignAbsolute keeps left and right literal, so a RightToLeft layout direction does not
    // mirror the design's alignment.
    return alignment | Qt::AlignAbsolute;
}

QWidget* CreateLabel(const ControlDesign& design)
{
    // Design texts are UTF-8, and some are Persian. Only Ellipsis entries get the eliding label
    // type.
    auto* label = design.flags & Ellipsis ? new ElidingLabel(QString::fromUtf8(design.text))
                                          : new QLabel(QString::fromUtf8(design.text));
    label->setAlignment(AlignmentOf(design.flags));
    // Plain text, so characters in design text are never taken as markup.
    label->setTextFormat(Qt::PlainText);
    return label;
}

// Children of a scroll box go into its content widget (see ChildHost). widgetResizable makes that
// widget follow the viewport's width, so with the horizontal bar off, rows only scroll vertically.
QWidget* CreateScrollBox()
{
    auto* box = new QScrollArea;
    box->setFrameShape(QFrame::NoFrame);
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->setWidgetResizable(true);
    // The viewport paints no background of its own, so the side bar's background shows behind the
    // rows.
    box->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget;
    // The scroll bar sits on the reading-order side; the rows themselves read left to right.
    content->setLayoutDirection(Qt::LeftToRight);
    box->setWidget(content);
    return box;
}

// The button is named after design.buttonName rather than the bar, which keeps it reachable by its
// own name. The design's picture index travels in the "imageIndex" property.
QWidget* CreateToolBar(const ControlDesign& design)
{
    // A bar holding one button that fills it.
    auto* bar = new QWidget;
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* button = new QToolButton;
    button->setObjectName(QString::fromLatin1(design.buttonName));
    button->setText(QString::fromUtf8(design.text));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(design.flags & FlatButtons);
    button->setProperty("imageIndex", design.picture);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    layout->addWidget(button);
    return bar;
}

// Two columns with no headers and 21-pixel rows. The first column stays fixed at 268 pixels and
// the second stretches over the rest of the width.
QWidget* CreateValueList()
{
    auto* table = new QTableWidget(0, 2);
    table->horizontalHeader()->hide();
    table->verticalHeader()->hide();
    table->verticalHeader()->setDefaultSectionSize(21);
    table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
    table->horizontalHeader()->setStretchLastSection(true);
    table->setColumnWidth(0, 268);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return table;
}

// Panel and Page entries, and the kinds made on demand, all become a plain QWidget through the
// fall-through below.
QWidget* CreateControl(const ControlDesign& design)
{
    switch (design.kind) {
    case ControlKind::Label: return CreateLabel(design);
    case ControlKind::Image: {
        auto* image = new QLabel;
        image->setAlignment(AlignmentOf(design.flags));
        return image;
    }
    case ControlKind::ScrollBox: return CreateScrollBox();
    // The stack starts empty; BuildMainFrmControls adds each child entry as a page.
    case ControlKind::PageControl: return new QStackedWidget;
    case ControlKind::SpeedButton: {
        auto* button = new QToolButton;
        button->setAutoRaise(true);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        return button;
    }
    case ControlKind::BitBtn: return new QPushButton;
    case ControlKind::ToolBar: return CreateToolBar(design);
    case ControlKind::HtmlLabel: {
        auto* label = new HtmlLabel;
        label->setLayoutDirection(Qt::LeftToRight);
        return label;
    }
    case ControlKind::Bevel: {
        auto* bevel = new QFrame;
        bevel->setFrameStyle(QFrame::Box | QFrame::Sunken);
        return bevel;
    }
    case ControlKind::ValueList: return CreateValueList();
    // Made when first used (PlaceOnDemandControl); an empty place until then.
    case ControlKind::PdfViewer:
    case ControlKind::FormulaBar:
    case ControlKind::SpreadSheet:
    case ControlKind::Panel:
    case ControlKind::Page: break;
    }
    return new QWidget;
}

// Each flag is checked on its own, so they combine. When both Tahoma flags are set, the font is
// bold. The red window colour of RedOnYellow only shows on a widget that also fills its
// background, as Opaque does.
void ApplyFlags(QWidget* widget, unsigned flags)
{
    if (flags & Hidden)
        widget->hide();
    if (flags & Disabled)
        widget->setEnabled(false);
    if (flags & Opaque)
        widget->setAutoFillBackground(true);
    if (flags & HandCursor)
        widget->setCursor(Qt::PointingHandCursor);
    if (flags & RightToLeft)
        widget->setLayoutDirection(Qt::RightToLeft);
    if (flags & (TahomaBold8 | Tahoma8))
        widget->setFont(Tahoma8Font(flags & TahomaBold8));
    if (flags & RedOnYellow) {
        QPalette palette = widget->palette();
        palette.setColor(QPalette::Window, Qt::red);
        palette.setColor(QPalette::WindowText, Qt::yellow);
        widget->setPalette(palette);
    }
}

} // namespace

// Scroll areas keep their children in the content widget; every other container holds them itself.
QWidget* ChildHost(QWidget* container)
{
    if (auto* scrollBox = qobject_cast<QScrollArea*>(container))
        return scrollBox->widget();
    return container;
}

// A container gets its DockLayout the first time one is asked for, so later calls for the same
// container reuse it.
DockLayout* DockLayoutOf(QWidget* container)
{
    QWidget* host = ChildHost(container);
    if (auto* layout = dynamic_cast<DockLayout*>(host->layout()))
        return layout;
    // The design size is looked up by the container's name, not the host's, because the scroll
    // box's content widget has no name. DesignSizeOf knows only two containers; all others get an
    // empty size.
    return new DockLayout(host, DesignSizeOf(qPrintable(container->objectName())));
}

// Parents are found by name among the widgets built so far, so each entry's parent must appear
// earlier in MainFrmControls. The order of entries also sets the docking and page order.
void BuildMainFrmControls(QWidget* window)
{
    for (const ControlDesign& design : MainFrmControls()) {
        QWidget* parent = *design.parent
            ? window->findChild<QWidget*>(QString::fromLatin1(design.parent))
            : window;
        Q_ASSERT(parent);
        QWidget* widget = CreateControl(design);
        widget->setObjectName(QString::fromLatin1(design.name));
        ApplyFlags(widget, design.flags);

        // A page stack's children become pages in design order, which is why the Page entries are
        // listed in index order.
        if (auto* pages = qobject_cast<QStackedWidget*>(parent)) {
            pages->addWidget(widget);
        } else if (design.dock == Dock::None) {
            QRect rect = design.rect;
            // AutoSize keeps the design position but takes the size from the created widget. For
            // example, Label_BotNameBadge's {30, 30, 0, 0} stays at 30,30 and takes its text's
            // size.
            if (design.flags & AutoSize)
                rect.setSize(widget->sizeHint());
            DockLayoutOf(parent)->addPlaced(widget, rect, design.anchors);
        } else {
            DockLayoutOf(parent)->addDocked(widget, design.dock, design.extent, design.margins);
        }
    }
}

// Only a widget that was created and placed as design entry `name` can be swapped this way. The
// design entry supplies the flags, and the window's child of that name is the place that is taken.
void PlaceOnDemandControl(QWidget* window, QWidget* control, const char* name)
{
    const auto& controls = MainFrmControls();
    const auto design = std::find_if(controls.begin(), controls.end(),
                                     [name](const ControlDesign& entry) { return qstrcmp(entry.name, name) == 0; });
    auto* place = window->findChild<QWidget*>(QLatin1String(name));
    Q_ASSERT(design != controls.end() && place);
    // The swap runs while the place still exists, so the layout can find it; the place is deleted
    // afterwards.
    DockLayoutOf(place->parentWidget())->replace(place, control);
    delete place;
    // The new control takes over the design name, so later lookups by name reach it.
    control->setObjectName(QLatin1String(name));
    ApplyFlags(control, design->flags);
}

namespace {

// The lookup filters by type, so a widget with the right name but the wrong class counts as
// missing too. qFatal then ends the program.
template <typename Widget>
Widget* RequireControl(const QWidget* window, const char* name)
{
    auto* control = window->findChild<Widget*>(QLatin1String(name));
    if (!control)
        qFatal("The main window has no control \"%s\" of the type its code uses.", name);
    return control;
}

} // namespace

MainFrmWidgets FindMainFrmWidgets(const QWidget* window)
{
    MainFrmWidgets controls;
// LUMORA_MAINFRM_WIDGETS calls this macro once per member, and the member's name doubles as the
// object name through #name.
#define LUMORA_FIND_CONTROL(type, name) controls.name = RequireControl<type>(window, #name);
    LUMORA_MAINFRM_WIDGETS(LUMORA_FIND_CONTROL)
#undef LUMORA_FIND_CONTROL
    return controls;
}
