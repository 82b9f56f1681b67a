#pragma once

#include "spreadsheet/model/Workbook.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QRadioButton;
class QSpinBox;

// The page setup of a sheet: orientation, paper size, scaling or fitting to pages, the
// margins in inches, centring on the page, and whether grid lines and headings print.
// The page breaks are kept as they are.
class TPageSetupFrm final : public QDialog {
    Q_OBJECT

public:
    explicit TPageSetupFrm(const spreadsheet::PageSetup& setup, QWidget* parent = nullptr);

    // The page setup as the dialog shows it.
    spreadsheet::PageSetup pageSetup() const;

    // Shows the dialog on `setup`, which takes what the user chose unless they cancel
    // (false).
    static bool Ask(spreadsheet::PageSetup& setup, QWidget* parent);

private:
    spreadsheet::PageSetup m_setup;
    QRadioButton* m_landscape;
    QComboBox* m_paperSize;
    QRadioButton* m_fitToPage;
    QSpinBox* m_scale;
    QSpinBox* m_fitToWidth;
    QSpinBox* m_fitToHeight;
    QDoubleSpinBox *m_top, *m_bottom, *m_left, *m_right, *m_header, *m_footer;
    QCheckBox *m_centerHorizontally, *m_centerVertically, *m_gridLines, *m_headings;
};
