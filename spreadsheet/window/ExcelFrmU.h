#pragma once

#include "spreadsheet/formula/FunctionLibrary.h"
#include "spreadsheet/model/DefinedNames.h"
#include "spreadsheet/model/Workbook.h"
#include "spreadsheet/window/BorderFrmU.h"

#include <QColor>
#include <QDialog>
#include <QUrl>

#include <functional>
#include <optional>

class MessageBoxes;
class QPrinter;
class Ribbon;
class TFindReplaceFrm;

namespace spreadsheet {
class SpreadSheet;
}

// The spreadsheet window: one workbook of the package in a window of its own, with the
// ribbon of commands, a formula bar bound to the sheet and the sheet tabs. Its caption is
// the full path of the file it shows; a new workbook, which has no file until it is saved
// as one, is "Book1". Replacing or closing a workbook with edits that were not saved asks
// whether to save them first. An edit that makes or keeps a circular reference is warned
// of through `boxes`.
//
// The sheet has the keyboard when the window opens and after each command of the ribbon
// or of the window's keys: Ctrl+N, Ctrl+O, Ctrl+S (Save As for a new workbook), Ctrl+P and
// Ctrl+F (the grid's own keys: SheetGrid).
class TExcelFrm final : public QDialog {
    Q_OBJECT

public:
    explicit TExcelFrm(MessageBoxes& boxes, QWidget* parent = nullptr);
    ~TExcelFrm() override;

    spreadsheet::SpreadSheet* sheet() const { return m_sheet; }
    Ribbon* ribbon() const { return m_ribbon; }

    // Opens `path` in a new window, modal, and returns when the window has been closed
    // and destroyed. A file that cannot be loaded raises its error before anything is
    // shown.
    static void Open(const QString& path, MessageBoxes& boxes);

    // Loads `path` and shows it; the caption becomes its path. A template (".xltx",
    // ".xltm") fills a new workbook instead, which has no file.
    void LoadWorkbook(const QString& path);

    // The File tab's commands, and Save; each first commits an edit open in a cell. Saving
    // tells whether the workbook was saved (not when the user cancels, or the save failed
    // and said why).
    void NewWorkbook();
    void OpenWorkbook();
    bool SaveWorkbook();
    bool SaveWorkbookAs();
    // The name of the workbook shown: its file's, or "Book1" for a new one.
    QString WorkbookName() const;

    // Runs a command inside the error report; the window stays open.
    void Guarded(const std::function<void()>& command);
    // Runs a command of the ribbon or of the window's keys: inside the error report, and
    // then the keyboard goes back to the sheet.
    void RunCommand(const std::function<void()>& command);

    // Shows the find and replace dialog beside the window, made on first use; null before.
    void ShowFindReplace();
    TFindReplaceFrm* findReplace() const { return m_findReplace; }

    // Asks for the file that open and save-as work on (`forSaving`), starting at `start`
    // (a folder; for saving, the file suggested); empty when the user cancels. A file
    // dialog unless a test sets another: its formats are workbooks and templates, with or
    // without macros; Save As starts in the format of the file suggested, and a name typed
    // without an extension gets the chosen format's.
    std::function<QString(bool forSaving, const QString& start)> askForPath;

    // Asks for a colour, starting from `current`; invalid when the user cancels. A colour
    // dialog unless a test sets another.
    std::function<QColor(const QColor& current)> askForColor;

    // Asks for a comment's text, starting from `current`; none when the user cancels. A
    // text dialog unless a test sets another.
    std::function<std::optional<QString>(const QString& current)> askForComment;
    // Asks for a password for `purpose` ("Protect Sheet", "Unprotect Sheet", ...); none when
    // the user cancels, empty for none. A password dialog unless a test sets another.
    std::function<std::optional<QString>(const QString& purpose)> askForPassword;
    // Asks for a link for the current cell, starting from its link; none when the user
    // cancels. THyperlinkFrm unless a test sets another.
    std::function<std::optional<spreadsheet::Hyperlink>(const spreadsheet::Hyperlink& current)> askForHyperlink;
    // Asks for a picture file; empty when the user cancels. A file dialog unless a test
    // sets another.
    std::function<QString()> askForPicture;
    // Asks which of the hidden sheets `names` to show; its index in `names`, none when the
    // user cancels. A list dialog unless a test sets another.
    std::function<std::optional<int>(const QStringList& names)> askForHiddenSheet;
    // Opens an address a link points outside the workbook. QDesktopServices unless a test
    // sets another.
    std::function<void(const QUrl& address)> openUrl;

    // Follows a link: to its place in the workbook (the current cell moves there), or to
    // its address, a file relative to the workbook's folder.
    void FollowLink(const spreadsheet::Hyperlink& link);
    // The folder of the file shown, or of the one shown last before a new workbook.
    QString WorkbookFolder() const { return m_folder; }

    // Printing and the page setup of the sheet shown (ExcelFrmPrint.cpp). Print and
    // preview lay the sheet out on the paper the printer has, which starts as the page
    // setup's.
    void PrintSheet();
    void PreviewSheet();
    void EditPageSetup();
    // Changes the page setup with `change`, as the undoable step `name`.
    void ChangePageSetup(const QString& name, const std::function<void(spreadsheet::PageSetup&)>& change);
    // The print area becomes the selection, or there is none; the print titles become the
    // selection's rows (the columns they have stay).
    void SetPrintArea();
    void ClearPrintArea();
    void SetPrintTitles();
    // A manual page break above and left of the current cell (none above row 1 or left of
    // column A); removing takes those away; resetting, every one of the sheet.
    void InsertPageBreak();
    void RemovePageBreak();
    void ResetPageBreaks();

    // Asks for the printer to print on, set up with the sheet's paper; false when the user
    // cancels. A print dialog unless a test sets another.
    std::function<bool(QPrinter& printer)> askForPrinter;
    // Shows the pages before they are printed; `paint` prints them on the printer it is
    // given. A print preview dialog unless a test sets another.
    std::function<void(QPrinter& printer, const std::function<void(QPrinter&)>& paint)> showPrintPreview;
    // Asks for a page setup, starting from `setup`; false when the user cancels. The page
    // setup dialog (TPageSetupFrm) unless a test sets another.
    std::function<bool(spreadsheet::PageSetup& setup)> askForPageSetup;

    // The Formulas tab (ExcelFrmFormulas.cpp). AutoSum writes its formulas where
    // AutoSumFormulas puts them, as one undoable step, or opens the current cell's editor
    // on the function when there is nothing to add up next to it.
    void AutoSum(spreadsheet::AutoSumFunction function);
    // Types `text` ("SUM(", a name) into the current cell's formula: at the caret of its
    // editor when that is open on a formula, else into a new formula in the editor.
    void InsertIntoFormula(const QString& text);
    // Defines a name asked for, referring to the selection to start with; edits a name as
    // asked for; names the selection's cells by its labels.
    void DefineNewName();
    void EditName(const spreadsheet::DefinedName& name);
    void CreateNamesFromSelection();

    // Asks for a defined name, starting from `start` (empty name: a new one); none when
    // the user cancels. TDefineNameFrm unless a test sets another.
    std::function<std::optional<spreadsheet::DefinedName>(const spreadsheet::DefinedName& start)> askForDefinedName;
    // Shows the workbook's names to add, edit and delete them. TNameManagerFrm unless a
    // test sets another.
    std::function<void()> manageNames;
    // Asks which edges of the selection hold the labels of its cells; none when the user
    // cancels. A dialog of check boxes unless a test sets another.
    std::function<std::optional<spreadsheet::NameLabels>()> askForNameLabels;

    // Conditional formatting (ExcelFrmRibbonConditional.cpp). Asks for a rule, starting from
    // `start`, to make a new one or edit one (`editing`); none when the user cancels.
    // TConditionalRuleFrm unless a test sets another.
    std::function<std::optional<spreadsheet::ConditionalRule>(const spreadsheet::ConditionalRule& start, bool editing)>
        askForConditionalRule;
    // Asks for the sheet's rules, by priority, as the user leaves them after managing them
    // (those on `selection` shown to start with); none when the user cancels.
    // TConditionalRulesFrm, with askForConditionalRule, unless a test sets another.
    std::function<std::optional<std::vector<spreadsheet::ConditionalFormat>>(
        const std::vector<spreadsheet::ConditionalFormat>& formats, const spreadsheet::CellRange& selection)>
        manageConditionalRules;
    // Asks for the borders of the selection, starting from `start`; none when the user
    // cancels. TBorderFrm unless a test sets another.
    std::function<std::optional<BorderChoice>(const BorderChoice& start)> askForBorders;

protected:
    // Closing goes through here.
    void reject() override;
    // Escape cancels what the sheet or the formula bar has going (an edit, a cut); one that
    // reaches the window does not close it, as it would a dialog.
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The ribbon's font boxes and toggles show the current cell's format.
    void ShowCurrentFormat();
    // Whether the workbook may be replaced or closed: not edited, or saved, or the user
    // let its edits go. Cancel, or a save that failed, keeps it.
    bool MayReplaceWorkbook();
    // The workbook shown now belongs to `path`, empty for none.
    void ShowFile(const QString& path);

    MessageBoxes& m_boxes;
    spreadsheet::SpreadSheet* m_sheet;
    Ribbon* m_ribbon;
    TFindReplaceFrm* m_findReplace = nullptr;
    QString m_path;
    QString m_folder;
};

// The warning both windows that show workbooks give for SpreadSheet::circularReference,
// `cell` naming a cell of the circle.
void ShowCircularReference(MessageBoxes& boxes, QWidget* parent, const QString& cell);
