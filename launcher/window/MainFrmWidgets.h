#pragma once

class HtmlLabel;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTableWidget;
class QToolButton;
class QWidget;

// The main window's controls that its code uses, by their design names, as the builder
// made them. The controls the design numbers (the bot rows, the content slots) are found
// by name instead, as their number is only known at run time; the document pages' viewers
// are made when first used.
#define LUMORA_MAINFRM_WIDGETS(X)                  \
    X(QPushButton, BitBtn_BotHelp)                  \
    X(HtmlLabel, HTMLabel_Usage)                    \
    X(QLabel, Image_Arrow_Yellow)                   \
    X(QLabel, Image_BotBanner)                      \
    X(QLabel, Image_BotContentTop)                  \
    X(QLabel, Image_BotLogo)                        \
    X(QLabel, Image_BotsTitle)                      \
    X(QLabel, Image_Botz)                           \
    X(QLabel, Image_HowToUse)                       \
    X(QLabel, Image_News)                           \
    X(QLabel, Image_SB)                             \
    X(QLabel, Image_Welcome)                        \
    X(QLabel, Label_BotContentSeperator)            \
    X(QLabel, Label_BotContentTitle)                \
    X(QLabel, Label_BotName)                        \
    X(QLabel, Label_BotNameBadge)                   \
    X(QLabel, Label_BotVersionBadge)                \
    X(QLabel, Label_BotsTitle)                      \
    X(QLabel, Label_ExcelForm)                      \
    X(QLabel, Label_ExcelName)                      \
    X(QLabel, Label_HowToUse)                       \
    X(QLabel, Label_OutDated)                       \
    X(QLabel, Label_PDFName)                        \
    X(QLabel, Label_ReadMore)                       \
    X(QLabel, Label_VideoName)                      \
    X(QLabel, Label_W_BotBrand)                     \
    X(QLabel, Label_W_BotName)                      \
    X(QLabel, Label_W_BotNameBadge)                 \
    X(QStackedWidget, PageControl_Main)             \
    X(QWidget, Page_Botz)                           \
    X(QWidget, Page_Excelz)                         \
    X(QWidget, Page_PDF)                            \
    X(QWidget, Page_Settings)                       \
    X(QWidget, Page_Videoz)                         \
    X(QWidget, Page_Welcome)                        \
    X(QWidget, Panel_Btn_Tutoial)                   \
    X(QWidget, Panel_HelpButton)                    \
    X(QWidget, Panel_Main)                          \
    X(QWidget, Panel_SideBar)                       \
    X(QScrollArea, ScrollBox_Bots)                  \
    X(QToolButton, SpeedButton_Shop)                \
    X(QToolButton, SpeedButton_Update)              \
    X(QWidget, ToolBar_BackExcel)                   \
    X(QWidget, ToolBar_BackPDF)                     \
    X(QWidget, ToolBar_BackVideo)                   \
    X(QWidget, ToolBar_OpenAsPDF)                   \
    X(QWidget, ToolBar_OpenAsVideo)                 \
    X(QWidget, ToolBar_SaveExcel)                   \
    X(QToolButton, ToolButton_BackExcel)            \
    X(QToolButton, ToolButton_BackPDF)              \
    X(QToolButton, ToolButton_BackVideo)            \
    X(QToolButton, ToolButton_OpenAsPDF)            \
    X(QToolButton, ToolButton_OpenAsVideo)          \
    X(QToolButton, ToolButton_SaveExcel)            \
    X(QTableWidget, ValueListEditor_Settings)

struct MainFrmWidgets {
#define LUMORA_DECLARE_CONTROL(type, name) type* name = nullptr;
    LUMORA_MAINFRM_WIDGETS(LUMORA_DECLARE_CONTROL)
#undef LUMORA_DECLARE_CONTROL
};

// The controls of a window the builder has made; a control that is missing, or not of
// its type, ends the program with a message naming it: the design and the code differ.
MainFrmWidgets FindMainFrmWidgets(const QWidget* window);
