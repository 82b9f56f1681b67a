/*
 * Implements the spreadsheet window. The constructor gives every ask hook a default dialog, routes
 * each ribbon and shortcut command through RunCommand, stacks ribbon, formula bar and sheet, and
 * refreshes the ribbon on cell, undo and reset changes. New, open and close first pass
 * MayReplaceWorkbook, which commits the cell edit and asks about unsaved changes. m_path (empty
 * for a new workbook) and m_folder, which outlives it, are the state shared by loading, saving,
 * the captions and link following.
 */
#include "spreadsheet/window/ExcelFrmU.h"

#include "platform/ErrorReport.h"
#include "platform/MessageBoxes.h"
#include "spreadsheet/model/SheetMarkup.h"
#include "spreadsheet/model/SpreadsheetError.h"
#include "spreadsheet/model/Workbook.h"
#include "spreadsheet/view/FormulaBar.h"
#include "spreadsheet/view/SheetOverlay.h"
#include "spreadsheet/window/ConditionalRuleFrmU.h"
#include "spreadsheet/window/ConditionalRulesFrmU.h"
#include "spreadsheet/window/ExcelFrmRibbon.h"
#include "spreadsheet/window/FindReplaceFrmU.h"
#include "spreadsheet/window/HyperlinkFrmU.h"
#include "spreadsheet/window/NameFrmU.h"
#include "spreadsheet/window/PageSetupFrmU.h"
#include "spreadsheet/window/SpreadSheet.h"

#include <QAction>
#include <QColorDialog>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QUndoStack>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Starting size of the window; the ribbon and formula bar keep these fixed heights, and the sheet
// gets the rest.
constexpr QSize kExcelFrmClientSize{1045, 698};
constexpr int kRibbonHeight = 124;
constexpr int kFormulaBarHeight = 24;
// What the window calls a workbook that has no file yet.
const QString kNewWorkbookName = QStringLiteral("Book1");

// The formats the file dialogs offer, by name and extension (Workbook's FileFormat).
const QList<std::pair<QString, QString>> kWorkbookFormats{
    {QStringLiteral("Workbook"), QStringLiteral("xlsx")},
    {QStringLiteral("Macro-Enabled Workbook"), QStringLiteral("xlsm")},
    {QStringLiteral("Template"), QStringLiteral("xltx")},
    {QStringLiteral("Macro-Enabled Template"), QStringLiteral("xltm")},
};

// The place in kWorkbookFormats of the format of `path`; the first for any other file.
qsizetype FormatIndexOf(const QString& path)
{
    // QFileInfo::suffix takes what follows the last dot, and the comparison ignores case:
    // "a.b.XLSM" gives 1, while "a.csv" or a name without a dot gives 0.
    const QString suffix = QFileInfo(path).suffix();
    for (qsizetype i = 0; i < kWorkbookFormats.size(); ++i) {
        if (suffix.compare(kWorkbookFormats[i].second, Qt::CaseInsensitive) == 0)
            return i;
    }
    return 0;
}

bool IsTemplate(const QString& path)
{
    // Decided by Workbook's FileFormatOf, not by kWorkbookFormats.
    const spreadsheet::FileFormat format = spreadsheet::FileFormatOf(path);
    return format == spreadsheet::FileFormat::Template || format == spreadsheet::FileFormat::MacroTemplate;
}

// Filters read like "Workbook (*.xlsx)". Open puts an extra "All Workbooks" filter, made of all
// four patterns, before them. The result is the first selected file, or empty on cancel.
QString AskWithFileDialog(QWidget* parent, bool forSaving, const QString& start)
{
    QStringList filters, patterns;
    for (const auto& [name, extension] : kWorkbookFormats) {
        filters << QStringLiteral("%1 (*.%2)").arg(name, extension);
        patterns << QStringLiteral("*.") + extension;
    }
    QFileDialog dialog(parent, forSaving ? QStringLiteral("Save As") : QStringLiteral("Open"), start);
    if (forSaving) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setNameFilters(filters);
        // It starts in the format of the file suggested. A name typed without an extension
        // gets the chosen format's, before the dialog asks whether to replace a file of
        // that name.
        const auto useFormat = [&dialog](qsizetype index) { dialog.setDefaultSuffix(kWorkbookFormats.at(index).second); };
        // filters is built in kWorkbookFormats order, so the same index picks both the filter and
        // its suffix.
        dialog.selectNameFilter(filters.at(FormatIndexOf(start)));
        useFormat(FormatIndexOf(start));
        // indexOf gives -1 for a filter not in the list, and max turns that into the first format.
        // filters is captured by reference, which holds because exec runs before this function
        // returns.
        QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                         [&filters, useFormat](const QString& filter) { useFormat(std::max<qsizetype>(filters.indexOf(filter), 0)); });
    } else {
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setNameFilters(QStringList{QStringLiteral("All Workbooks (%1)").arg(patterns.join(u' '))} + filters);
    }
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
}

} // namespace

// Each ask and show hook gets its dialog here; tests may replace them once the window is built.
TExcelFrm::TExcelFrm(MessageBoxes& boxes, QWidget* parent)
    : QDialog(parent), m_boxes(boxes), m_sheet(new spreadsheet::SpreadSheet)
{
    setObjectName(QStringLiteral("ExcelFrm"));
    setWindowTitle(QStringLiteral("Excel Form"));
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    setSizeGripEnabled(true);
    resize(kExcelFrmClientSize);
    askForPath = [this](bool forSaving, const QString& folder) { return AskWithFileDialog(this, forSaving, folder); };
    askForColor = [this](const QColor& current) { return QColorDialog::getColor(current, this); };
    // The flag tells cancel (none) from an accepted empty text.
    askForComment = [this](const QString& current) -> std::optional<QString> {
        bool ok = false;
        const QString text = QInputDialog::getMultiLineText(this, QStringLiteral("Comment"), QStringLiteral("Comment:"), current, &ok);
        return ok ? std::optional(text) : std::nullopt;
    };
    askForPassword = [this](const QString& purpose) -> std::optional<QString> {
        bool ok = false;
        const QString password = QInputDialog::getText(this, purpose, QStringLiteral("Password (optional):"),
                                                       QLineEdit::Password, {}, &ok);
        return ok ? std::optional(password) : std::nullopt;
    };
    askForHyperlink = [this](const spreadsheet::Hyperlink& current) {
        return THyperlinkFrm::Ask(m_sheet->workbook(), m_sheet->currentSheet(), current, this);
    };
    askForPicture = [this] {
        return QFileDialog::getOpenFileName(this, QStringLiteral("Insert Picture"), WorkbookFolder(),
                                            QStringLiteral("Pictures (*.png *.jpg *.jpeg *.gif *.bmp)"));
    };
    // The list is not editable, so the name returned is one of names, and indexOf finds its place;
    // the first entry is selected to start.
    askForHiddenSheet = [this](const QStringList& names) -> std::optional<int> {
        bool ok = false;
        const QString name = QInputDialog::getItem(this, QStringLiteral("Unhide"), QStringLiteral("Unhide sheet:"), names, 0, false, &ok);
        return ok ? std::optional(int(names.indexOf(name))) : std::nullopt;
    };
    openUrl = [](const QUrl& address) { QDesktopServices::openUrl(address); };
    askForPrinter = [this](QPrinter& printer) { return QPrintDialog(&printer, this).exec() == QDialog::Accepted; };
    showPrintPreview = [this](QPrinter& printer, const std::function<void(QPrinter&)>& paint) {
        QPrintPreviewDialog preview(&printer, this);
        // The preview repaints through paint each time it asks for its pages.
        connect(&preview, &QPrintPreviewDialog::paintRequested, &preview, [&paint](QPrinter* shown) { paint(*shown); });
        preview.exec();
    };
    askForPageSetup = [this](spreadsheet::PageSetup& setup) { return TPageSetupFrm::Ask(setup, this); };
    askForDefinedName = [this](const spreadsheet::DefinedName& start) {
        return TDefineNameFrm::Ask(m_sheet->workbook(), start, this);
    };
    manageNames = [this] { TNameManagerFrm(*this).exec(); };
    askForNameLabels = [this] { return AskForNameLabels(this); };
    // colorAsked reads askForColor each time it is called, so a hook replaced later still reaches
    // the rule and border dialogs.
    const auto colorAsked = [this](const QColor& current) { return askForColor(current); };
    askForConditionalRule = [this, colorAsked](const spreadsheet::ConditionalRule& start, bool editing) {
        return TConditionalRuleFrm::Ask(start, editing, colorAsked, this);
    };
    manageConditionalRules = [this](const std::vector<spreadsheet::ConditionalFormat>& formats,
                                    const spreadsheet::CellRange& selection) {
        // askForConditionalRule is read at call time here too, so a test's replacement is the one
        // the rules dialog uses.
        return TConditionalRulesFrm::Ask(formats, selection, askForConditionalRule, this);
    };
    askForBorders = [this, colorAsked](const BorderChoice& start) { return TBorderFrm::Ask(start, colorAsked, this); };

    // A command that fails tells why; the window stays open.
    QList<RibbonItem> items = ExcelFrmRibbonItems(*this);
    // Only run, choose and chooseText are wrapped; an item with none of them, such as a menu,
    // stays as it is.
    for (RibbonItem& item : items) {
        if (item.run)
            item.run = [this, run = item.run] { RunCommand(run); };
        if (item.choose)
            item.choose = [this, choose = item.choose](int entry) { RunCommand([&] { choose(entry); }); };
        if (item.chooseText)
            item.chooseText = [this, choose = item.chooseText](const QString& text) { RunCommand([&] { choose(text); }); };
    }
    // The keys of the File tab's commands, Save and Find.
    const std::pair<QKeySequence::StandardKey, std::function<void()>> keys[]{
        {QKeySequence::New, [this] { NewWorkbook(); }},
        {QKeySequence::Open, [this] { OpenWorkbook(); }},
        {QKeySequence::Save, [this] { SaveWorkbook(); }},
        {QKeySequence::Print, [this] { PrintSheet(); }},
        {QKeySequence::Find, [this] { ShowFindReplace(); }},
    };
    // Each action belongs to the window, so its shortcut works wherever the focus is inside it; a
    // command that fails is reported like a ribbon command.
    for (const auto& [key, command] : keys) {
        auto* action = new QAction(this);
        action->setShortcuts(key);
        connect(action, &QAction::triggered, this, [this, command] { RunCommand(command); });
        addAction(action);
    }
    // The ribbon gets the wrapped items and opens on the File tab.
    m_ribbon = new Ribbon(items);
    m_ribbon->setFixedHeight(kRibbonHeight);
    m_ribbon->selectTab(QStringLiteral("File"));
    auto* formulaBar = new spreadsheet::FormulaBar;
    formulaBar->setObjectName(QStringLiteral("dxSpreadSheetFormulaBar_ExcelFrm"));
    formulaBar->setGrid(m_sheet->grid());
    formulaBar->setFixedHeight(kFormulaBarHeight);
    m_sheet->setObjectName(QStringLiteral("dxSpreadSheet_ExcelFrm"));
    m_sheet->setSheetTabsVisible(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_ribbon);
    layout->addWidget(formulaBar);
    // Stretch 1 gives the sheet all the height the fixed-height ribbon and formula bar leave.
    layout->addWidget(m_sheet, 1);
    // Queued: the box comes after the edit has returned, not inside it.
    connect(m_sheet, &spreadsheet::SpreadSheet::circularReference, this,
            [this](const QString& cell) { ShowCircularReference(m_boxes, this, cell); }, Qt::QueuedConnection);
    // The commands' states and the font boxes follow the current cell and the workbook.
    connect(m_sheet->grid(), &spreadsheet::SheetGrid::currentCellChanged, this, &TExcelFrm::ShowCurrentFormat);
    // Queued, as the box comes after the refused key or click has returned.
    connect(&m_sheet->grid()->sheetModel(), &spreadsheet::SheetModel::editRefused, this, [this](const QString& reason) {
        m_boxes.show(this, QStringLiteral("Protected cell"), reason, MessageIcon::Warning, {MessageButton::Ok});
    }, Qt::QueuedConnection);
    connect(m_sheet->grid()->overlay(), &spreadsheet::SheetOverlay::linkActivated, this,
            [this](const spreadsheet::Hyperlink& link) { Guarded([&] { FollowLink(link); }); });
    // Any edit, undo or redo moves the undo index, and a reset workbook changes everything, so the
    // ribbon refreshes from both.
    connect(m_sheet->workbook().undoStack(), &QUndoStack::indexChanged, this, &TExcelFrm::ShowCurrentFormat);
    connect(&m_sheet->workbook(), &spreadsheet::Workbook::workbookReset, this, &TExcelFrm::ShowCurrentFormat);
    m_sheet->setFocus();   // the keyboard starts in the sheet, not in the formula bar before it
}

// What the sheet signals while it is destroyed with the window must not reach the window,
// which is then no longer whole.
TExcelFrm::~TExcelFrm()
{
    // m_sheet is a child of this window through the layout, and QObject deletes its children only
    // after this body has run; these three senders are still alive at this point.
    for (QObject* sender : std::initializer_list<QObject*>{m_sheet->grid(), &m_sheet->workbook(),
                                                           m_sheet->workbook().undoStack()})
        sender->disconnect(this);
}

void TExcelFrm::ShowCurrentFormat()
{
    // The font boxes take the current cell's font name and size; updateStates then refreshes the
    // enabled and checked states of the commands.
    const spreadsheet::Font font = m_sheet->currentFormat().font;
    m_ribbon->showFont(font.name, font.size);
    m_ribbon->updateStates();
}

void TExcelFrm::Open(const QString& path, MessageBoxes& boxes)
{
    // The window lives on this stack frame, so a throwing LoadWorkbook leaves before exec, and the
    // window is destroyed without being shown.
    TExcelFrm window(boxes);
    window.LoadWorkbook(path);
    window.exec();
}

void TExcelFrm::LoadWorkbook(const QString& path)
{
    // Loading comes first, so a load that fails leaves the caption, path and folder as they were.
    m_sheet->loadFromFile(path);
    m_folder = QFileInfo(path).absolutePath();
    // A template keeps its folder but no path. Loading "C:/t/a.xltx" shows "Book1", leaves m_path
    // empty and sets m_folder to "C:/t", which Save As later suggests.
    ShowFile(IsTemplate(path) ? QString() : path);
}

void TExcelFrm::ShowFile(const QString& path)
{
    m_path = path;
    // An empty path keeps m_folder, so a new workbook still points to the folder shown before it.
    if (!path.isEmpty())
        m_folder = QFileInfo(path).absolutePath();
    setWindowTitle(path.isEmpty() ? kNewWorkbookName : path);
}

QString TExcelFrm::WorkbookName() const
{
    return m_path.isEmpty() ? kNewWorkbookName : QFileInfo(m_path).fileName();
}

void TExcelFrm::Guarded(const std::function<void()>& command)
{
    RunGuarded(m_boxes, this, command);
}

void TExcelFrm::RunCommand(const std::function<void()>& command)
{
    // The keyboard goes back to the grid even when the command failed and was reported.
    Guarded(command);
    m_sheet->grid()->takeKeyboard();
}

bool TExcelFrm::MayReplaceWorkbook()
{
    m_sheet->grid()->commitEdit();   // what is being typed is an edit too
    // A clean undo stack means no edit since the last clean state, so nothing is asked.
    if (m_sheet->workbook().undoStack()->isClean())
        return true;
    const MessageButton answer = m_boxes.show(
        this, QStringLiteral("Confirm"), QStringLiteral("Want to save your changes to '%1'").arg(WorkbookName()),
        MessageIcon::Question, {MessageButton::Yes, MessageButton::No, MessageButton::Cancel});
    if (answer == MessageButton::Cancel)
        return false;
    // Yes saves; a save that is cancelled or fails returns false and keeps the workbook. No lets
    // the edits go.
    return answer == MessageButton::No || SaveWorkbook();
}

void TExcelFrm::NewWorkbook()
{
    if (!MayReplaceWorkbook())
        return;
    m_sheet->workbook().newWorkbook();
    // m_folder stays, so the new workbook's Save As starts there.
    ShowFile({});
}

void TExcelFrm::OpenWorkbook()
{
    if (!MayReplaceWorkbook())
        return;
    // The unsaved-changes question comes before the file dialog; cancelling the file dialog keeps
    // the current workbook.
    const QString path = askForPath(false, m_folder);
    if (!path.isEmpty())
        Guarded([&] { LoadWorkbook(path); });
}

bool TExcelFrm::SaveWorkbook()
{
    m_sheet->grid()->commitEdit();
    // A new workbook has no file to save to: it is saved as one the user names.
    if (m_path.isEmpty())
        return SaveWorkbookAs();
    // The result is RunGuarded's: true only when saveToFile returned without error.
    return RunGuarded(m_boxes, this, [this] { m_sheet->saveToFile(m_path); });
}

bool TExcelFrm::SaveWorkbookAs()
{
    m_sheet->grid()->commitEdit();
    // A new workbook is offered a name in the folder of the one shown before it, in a
    // format that keeps the macros a template gave it.
    const QString extension = m_sheet->workbook().hasMacros() ? QStringLiteral("xlsm") : QStringLiteral("xlsx");
    const QString suggested = m_path.isEmpty() ? QDir(m_folder).filePath(kNewWorkbookName + u'.' + extension) : m_path;
    const QString path = askForPath(true, suggested);
    if (path.isEmpty())
        return false;
    return RunGuarded(m_boxes, this, [&] {
        m_sheet->saveToFile(path);
        // ShowFile runs only after saveToFile returned, so a failed save keeps the old path and
        // caption.
        ShowFile(path);
    });
}

void TExcelFrm::ShowFindReplace()
{
    // Made once as a child of the window and kept; later calls show the same dialog again, raised
    // and activated if it is already open.
    if (!m_findReplace)
        m_findReplace = new TFindReplaceFrm(*m_sheet, m_boxes, this);
    m_findReplace->show();
    m_findReplace->raise();
    m_findReplace->activateWindow();
}

void TExcelFrm::FollowLink(const spreadsheet::Hyperlink& link)
{
    // An empty target means a place in the workbook. LinkPlace resolves location against the
    // current sheet, and the exception is reported by the Guarded wrapper on linkActivated.
    if (link.target.isEmpty()) {
        const auto place = spreadsheet::LinkPlace(m_sheet->workbook(), m_sheet->currentSheet(), link.location);
        if (!place)
            throw spreadsheet::SpreadsheetError(QStringLiteral("The link's place \"%1\" is not in the workbook.").arg(link.location));
        m_sheet->showSheet(place->sheet);
        m_sheet->grid()->setCurrentCell(place->row, place->column);
        return;
    }
    // An address with a scheme ("https:", "mailto:", "file:") as it is; anything else is
    // a file, relative to the workbook's folder.
    const QUrl address(link.target);
    // A one-letter scheme, such as a drive in "C:/docs/a.xlsx", counts as no scheme, so that path
    // opens as a local file. "docs/a.pdf" is resolved against WorkbookFolder(), while an absolute
    // path passes through absoluteFilePath unchanged.
    const bool hasScheme = address.isValid() && address.scheme().size() > 1;
    openUrl(hasScheme ? address : QUrl::fromLocalFile(QDir(WorkbookFolder()).absoluteFilePath(link.target)));
}

void TExcelFrm::reject()
{
    // Answering Cancel, or a failed save, leaves the window open.
    if (MayReplaceWorkbook())
        QDialog::reject();
}

void TExcelFrm::keyPressEvent(QKeyEvent* event)
{
    // QDialog's own handler turns Escape into reject; returning before it keeps the window open,
    // and every other key gets the default handling.
    if (event->matches(QKeySequence::Cancel))
        return;
    QDialog::keyPressEvent(event);
}

void ShowCircularReference(MessageBoxes& boxes, QWidget* parent, const QString& cell)
{
    // Shared by both windows that show workbooks; parent only places the box.
    boxes.show(parent, QStringLiteral("Circular reference"),
               QStringLiteral("The formula in %1 refers to its own value, directly or through other cells. "
                              "Such cells show 0 until the circle is broken.").arg(cell),
               MessageIcon::Warning, {MessageButton::Ok});
}
