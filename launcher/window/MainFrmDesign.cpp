/*
 * Holds the main window's design as a table of ControlDesign entries, built once by BuildControls
 * on the first call to MainFrmControls. Entries are listed parent before child, because the
 * builder looks up parents by name. Within a parent they follow docking order, and within the page
 * stack they follow page index. AddDocumentBar and the slot loop append the repeated groups: the
 * document pages' top bars and the nine content slots. DesignSizeOf gives the design size of the
 * two containers whose freely placed children are anchored to the right or bottom edge.
 */
#include "launcher/window/MainFrmDesign.h"

#include <cstring>

namespace {

using enum ControlKind;
using enum Dock;

// Anchor sets for freely placed controls that keep their distance to the named edges.
constexpr Qt::Edges kTopRight = Qt::TopEdge | Qt::RightEdge;
constexpr Qt::Edges kRightBottom = Qt::RightEdge | Qt::BottomEdge;
constexpr Qt::Edges kLeftBottom = Qt::LeftEdge | Qt::BottomEdge;

// A document page's top bar: back button, file name, second button.
void AddDocumentBar(std::vector<ControlDesign>& controls, const char* page, const char* bar,
                    const char* backBar, const char* backButton, const char* nameLabel,
                    const char* nameText, const char* otherBar, const char* otherButton,
                    const char* otherText, int otherPicture, int otherRightMargin, unsigned barFlags)
{
    // The bar takes 41 pixels at the top of its page, and its three children dock inside it.
    controls.push_back({.name = bar, .kind = Panel, .parent = page, .dock = Top, .extent = 41});
    // The back bar always shows picture 2 and is 65 pixels wide on the left; `barFlags` decides
    // whether both bars' buttons are flat.
    controls.push_back({.name = backBar, .kind = ToolBar, .parent = bar, .dock = Left, .extent = 65,
                        .margins = {10, 8, 8, 0}, .flags = barFlags, .text = "Back",
                        .buttonName = backButton, .picture = 2});
    // The second bar is 64 pixels wide on the right. Its right margin is a parameter: 13 for the
    // video and PDF pages, 9 for the spreadsheet page.
    controls.push_back({.name = otherBar, .kind = ToolBar, .parent = bar, .dock = Right, .extent = 64,
                        .margins = {8, 8, otherRightMargin, 0}, .flags = barFlags, .text = otherText,
                        .buttonName = otherButton, .picture = otherPicture});
    // The name label is added after both side bars, so as the Fill entry it takes the middle strip
    // that they leave.
    controls.push_back({.name = nameLabel, .kind = Label, .parent = bar, .dock = Fill,
                        .margins = {3, 3, 3, 0}, .flags = CentreH | CentreV, .text = nameText});
}

// Designated initialisers must follow the field order of ControlDesign, and every `.parent` must
// match the name of an entry listed above it.
std::vector<ControlDesign> BuildControls()
{
    // The side bar takes 300 pixels on the left and Panel_Main fills the rest. Within Page_Botz,
    // Image_Botz comes before Panel_Botz, so the panel lies above the picture. ScrollBox_Bots
    // holds only the hidden template row Panel_Bot1, and the usage label starts with extent 0.
    std::vector<ControlDesign> c = {
        // Side bar and page area.
        {.name = "Panel_SideBar", .kind = Panel, .parent = "", .dock = Left, .extent = 300, .flags = Opaque},
        {.name = "Panel_Main", .kind = Panel, .parent = "", .dock = Fill},
        {.name = "PageControl_Main", .kind = PageControl, .parent = "Panel_Main", .dock = Fill},

        // Side bar, top to bottom.
        {.name = "Panel_SB_Top", .kind = Panel, .parent = "Panel_SideBar", .dock = Top, .extent = 135},
        {.name = "Panel_HowToUse", .kind = Panel, .parent = "Panel_SideBar", .dock = Top, .extent = 60},
        {.name = "Panel_BotsTitle", .kind = Panel, .parent = "Panel_SideBar", .dock = Top, .extent = 65},
        {.name = "Panel_SB_Bottom", .kind = Panel, .parent = "Panel_SideBar", .dock = Bottom, .extent = 130},
        {.name = "ScrollBox_Bots", .kind = ScrollBox, .parent = "Panel_SideBar", .dock = Fill, .flags = RightToLeft},

        // Header.
        {.name = "Label_BotNameBadge", .kind = Label, .parent = "Panel_SB_Top", .rect = {30, 30, 0, 0},
         .flags = Opaque | CentreH | CentreV | AutoSize},
        {.name = "Image_BotLogo", .kind = Image, .parent = "Panel_SB_Top", .rect = {30, 54, 32, 32}},
        {.name = "Label_BotName", .kind = Label, .parent = "Panel_SB_Top", .rect = {68, 54, 224, 32},
         .flags = CentreV | Ellipsis},
        {.name = "Label_BotVersionBadge", .kind = Label, .parent = "Panel_SB_Top", .rect = {244, 32, 0, 0},
         .anchors = kTopRight, .flags = Opaque | CentreH | AutoSize, .text = "v0.0"},
        {.name = "Label_OutDated", .kind = Label, .parent = "Panel_SB_Top", .rect = {216, 92, 59, 15},
         .flags = Hidden | Opaque | CentreH | CentreV | TahomaBold8 | RedOnYellow, .text = " Outdated "},

        // The "How to Use" entry.
        {.name = "Panel_Btn_Tutoial", .kind = Panel, .parent = "Panel_HowToUse", .dock = Right, .extent = 284,
         .margins = {0, 0, 0, 10}, .flags = HandCursor},
        {.name = "Image_HowToUse", .kind = Image, .parent = "Panel_Btn_Tutoial", .dock = Left, .extent = 24,
         .margins = {15, 0, 6, 0}, .flags = CentreH | CentreV | HandCursor},
        {.name = "Label_HowToUse", .kind = Label, .parent = "Panel_Btn_Tutoial", .dock = Fill,
         .flags = CentreV | HandCursor},
        {.name = "Image_Arrow_Yellow", .kind = Image, .parent = "Panel_Btn_Tutoial", .dock = Right, .extent = 40,
         .flags = CentreH | CentreV | HandCursor},

        // The bot list's title.
        {.name = "Panel_Btn_BotsTitle", .kind = Panel, .parent = "Panel_BotsTitle", .dock = Right, .extent = 284,
         .margins = {0, 10, 0, 10}},
        {.name = "Image_BotsTitle", .kind = Image, .parent = "Panel_Btn_BotsTitle", .dock = Left, .extent = 24,
         .margins = {15, 0, 6, 0}, .flags = CentreH | CentreV},
        {.name = "Label_BotsTitle", .kind = Label, .parent = "Panel_Btn_BotsTitle", .dock = Fill, .flags = CentreV},

        // The template bot row.
        {.name = "Panel_Bot1", .kind = Panel, .parent = "ScrollBox_Bots", .dock = Top, .extent = 41, .flags = Hidden},
        {.name = "Panel_Btn_Bot1", .kind = Panel, .parent = "Panel_Bot1", .dock = Right, .extent = 270,
         .flags = HandCursor},
        {.name = "Image_Arrow_Bot1", .kind = Image, .parent = "Panel_Btn_Bot1", .dock = Right, .extent = 40,
         .flags = CentreH | CentreV | HandCursor},
        {.name = "Label_BotName_Bot1", .kind = Label, .parent = "Panel_Btn_Bot1", .dock = Fill,
         .margins = {15, 0, 0, 0}, .flags = CentreV | HandCursor, .text = "Bot Name 1"},

        // Footer.
        {.name = "Image_SB", .kind = Image, .parent = "Panel_SB_Bottom", .dock = Fill, .margins = {0, 2, 0, 0}},
        {.name = "SpeedButton_Shop", .kind = SpeedButton, .parent = "Panel_SB_Bottom", .rect = {37, 52, 29, 29}},
        {.name = "SpeedButton_Update", .kind = SpeedButton, .parent = "Panel_SB_Bottom", .rect = {103, 52, 126, 29},
         .flags = Disabled},
        {.name = "Label_ReadMore", .kind = Label, .parent = "Panel_SB_Bottom", .rect = {53, 89, 176, 21},
         .anchors = kRightBottom, .flags = HandCursor | AlignRight | CentreV},
        {.name = "Image_News", .kind = Image, .parent = "Panel_SB_Bottom", .rect = {234, 91, 16, 16},
         .anchors = kLeftBottom},

        // The pages, in index order.
        {.name = "Page_Welcome", .kind = Page, .parent = "PageControl_Main"},
        {.name = "Page_Videoz", .kind = Page, .parent = "PageControl_Main"},
        {.name = "Page_Excelz", .kind = Page, .parent = "PageControl_Main"},
        {.name = "Page_Botz", .kind = Page, .parent = "PageControl_Main"},
        {.name = "Page_Settings", .kind = Page, .parent = "PageControl_Main"},
        {.name = "Page_PDF", .kind = Page, .parent = "PageControl_Main"},

        // Welcome page.
        {.name = "Panel_Welcome", .kind = Panel, .parent = "Page_Welcome", .dock = Fill},
        {.name = "Image_BotBanner", .kind = Image, .parent = "Panel_Welcome", .dock = Top, .extent = 240,
         .margins = {0, 60, 0, 0}, .flags = CentreH | CentreV},
        {.name = "Label_W_BotNameBadge", .kind = Label, .parent = "Panel_Welcome", .dock = Top, .extent = 25,
         .margins = {0, 20, 0, 0}, .flags = CentreH | CentreV},
        {.name = "Label_W_BotName", .kind = Label, .parent = "Panel_Welcome", .dock = Top, .extent = 46,
         .flags = CentreH | CentreV},
        {.name = "Label_W_BotBrand", .kind = Label, .parent = "Panel_Welcome", .dock = Top, .extent = 29,
         .flags = CentreH | CentreV},
        {.name = "Image_Welcome", .kind = Image, .parent = "Panel_Welcome", .dock = Bottom, .extent = 300},

        // Bot content page: the page picture lies behind the content panel.
        {.name = "Image_Botz", .kind = Image, .parent = "Page_Botz", .dock = Fill},
        {.name = "Panel_Botz", .kind = Panel, .parent = "Page_Botz", .dock = Fill},
        {.name = "Image_BotContentTop", .kind = Image, .parent = "Panel_Botz", .dock = Top, .extent = 101,
         .margins = {0, 60, 0, 0}, .flags = CentreH | CentreV},
        {.name = "Label_BotContentTitle", .kind = Label, .parent = "Panel_Botz", .dock = Top, .extent = 40,
         .margins = {80, 6, 0, 0}, .flags = CentreV},
        {.name = "Label_BotContentSeperator", .kind = Label, .parent = "Panel_Botz", .dock = Top, .extent = 16,
         .margins = {80, 0, 0, 10},
         .text = "\u2014\u2014\u2014\u2014\u2014\u2014\u2014\u2014\u2014\u2014\u2014\u2014\u2014\u2014\u2014"
                 "\u2014\u2014\u2014\u2014\u2014\u2014\u2014\u2014\u2014\u2014\u2014\u2014\u2014\u2014\u2014"
                 "\u2014\u2014\u2014\u2014\u2014\u2014\u2014\u2014\u2014\u2014\u2014\u2014\u2014\u2014\u2014"
                 "\u2014\u2014\u2014\u2014\u2014\u2014\u2014\u2014\u2014\u2014"},
        {.name = "HTMLabel_Usage", .kind = HtmlLabel, .parent = "Panel_Botz", .dock = Top, .extent = 0,
         .margins = {80, 0, 0, 0}, .flags = HandCursor},
        {.name = "Panel_HelpButton", .kind = Panel, .parent = "Panel_Botz", .dock = Top, .extent = 40},
        {.name = "BitBtn_BotHelp", .kind = BitBtn, .parent = "Panel_HelpButton", .rect = {79, 3, 185, 29}},
    };

    // The nine content slots.
    static const char* const slotNames[9][3] = {
        {"Panel_BotContent1", "Image_BotContent1", "Label_BotContent1"},
        {"Panel_BotContent2", "Image_BotContent2", "Label_BotContent2"},
        {"Panel_BotContent3", "Image_BotContent3", "Label_BotContent3"},
        {"Panel_BotContent4", "Image_BotContent4", "Label_BotContent4"},
        {"Panel_BotContent5", "Image_BotContent5", "Label_BotContent5"},
        {"Panel_BotContent6", "Image_BotContent6", "Label_BotContent6"},
        {"Panel_BotContent7", "Image_BotContent7", "Label_BotContent7"},
        {"Panel_BotContent8", "Image_BotContent8", "Label_BotContent8"},
        {"Panel_BotContent9", "Image_BotContent9", "Label_BotContent9"},
    };
    // Each slot adds three entries: a panel, then its picture and its label, which both need that
    // panel as parent.
    for (const auto& slot : slotNames) {
        // The slot panels dock at the top of Panel_Botz after the help button panel, so slots 1 to
        // 9 stack below it in order.
        c.push_back({.name = slot[0], .kind = Panel, .parent = "Panel_Botz", .dock = Top, .extent = 35});
        // The 280-pixel left margin indents the 24-pixel picture, placing slot items about as far
        // in as the 80-pixel margins of the title and separator above them.
        c.push_back({.name = slot[1], .kind = Image, .parent = slot[0], .dock = Left, .extent = 24,
                     .margins = {280, 5, 10, 6}, .flags = CentreH | CentreV});
        // The label fills what the picture leaves on the right. The content page finds these
        // labels and pictures by name and number.
        c.push_back({.name = slot[2], .kind = Label, .parent = slot[0], .dock = Fill,
                     .flags = CentreV | HandCursor});
    }

    // Video page: flat buttons, with picture 4 on the "Open" button.
    AddDocumentBar(c, "Page_Videoz", "Panel_VideoTop", "ToolBar_BackVideo", "ToolButton_BackVideo",
                   "Label_VideoName", "Video Filename", "ToolBar_OpenAsVideo", "ToolButton_OpenAsVideo",
                   "Open", 4, 13, FlatButtons);
    // Spreadsheet page: raised buttons (no flags), with picture 1 on the "Save" button.
    AddDocumentBar(c, "Page_Excelz", "Panel_ExcelTop", "ToolBar_BackExcel", "ToolButton_BackExcel",
                   "Label_ExcelName", "Excel File name", "ToolBar_SaveExcel", "ToolButton_SaveExcel",
                   "Save", 1, 9, 0);
    // The formula bar stays an empty widget until PlaceOnDemandControl puts the real one here, 21
    // pixels high below the top bar.
    c.push_back({.name = "dxSpreadSheetFormulaBar_Excel", .kind = FormulaBar, .parent = "Page_Excelz",
                 .dock = Top, .extent = 21, .margins = {14, 8, 15, 3}});
    // Docked at the bottom before the Fill entries, so the frame and sheet end above its 13
    // pixels.
    c.push_back({.name = "Label_ExcelForm", .kind = Label, .parent = "Page_Excelz", .dock = Bottom, .extent = 13});
    // The bevel and the sheet both fill the same area. The sheet comes later, so it lies above the
    // frame, 2 pixels inside it on the left, right and top (16 against 14, 3 against 1).
    c.push_back({.name = "Bevel_ExcelSheat", .kind = Bevel, .parent = "Page_Excelz", .dock = Fill,
                 .margins = {14, 1, 14, 14}});
    // Made on demand; PlaceOnDemandControl applies the Tahoma8 flag once the real sheet arrives.
    c.push_back({.name = "dxSpreadSheet_Excel", .kind = SpreadSheet, .parent = "Page_Excelz", .dock = Fill,
                 .margins = {16, 3, 16, 0}, .flags = Tahoma8});
    // PDF page: flat buttons, with picture 3 on the "Open" button.
    AddDocumentBar(c, "Page_PDF", "Panel_PDFTop", "ToolBar_BackPDF", "ToolButton_BackPDF", "Label_PDFName",
                   "PDF File name", "ToolBar_OpenAsPDF", "ToolButton_OpenAsPDF", "Open", 3, 13, FlatButtons);
    // Made on demand, like the sheet, and given the rest of the PDF page.
    c.push_back({.name = "dxPDFViewer_PDF", .kind = PdfViewer, .parent = "Page_PDF", .dock = Fill,
                 .margins = {16, 8, 16, 16}});

    // Settings page.
    const QMargins three{3, 3, 3, 3};
    // The settings page stacks three 21-pixel text rows at the top; the value list then fills the
    // rest. The title is right-aligned, and the two notes below use right-to-left reading order.
    c.push_back({.name = "Label_Settings_Title", .kind = Label, .parent = "Page_Settings", .dock = Top,
                 .extent = 21, .margins = three, .flags = AlignRight | TahomaBold8,
                 .text = "تنظیمات رنگ و تصاویر مورد نیاز برنامه"});
    c.push_back({.name = "Label_Settings_Images", .kind = Label, .parent = "Page_Settings", .dock = Top,
                 .extent = 21, .margins = three, .flags = RightToLeft,
                 .text = "برای معرفی فایل، ابتدا فایل را در پوشه Lumora Files که خودش در پوشۀ 3rd-party "
                         "files قرار دارد کپی کنید و *فقط* نام فایل را در تنظیمات زیر بنویسید."});
    c.push_back({.name = "Label_Settings_Color", .kind = Label, .parent = "Page_Settings", .dock = Top,
                 .extent = 21, .margins = three, .flags = RightToLeft,
                 .text = "برای درج کد رنگ، از مدل هگزان در برنامه فتوشاپ کمک بگیرید."});
    // Becomes the two-column table from CreateValueList, in bold 8-point Tahoma.
    c.push_back({.name = "ValueListEditor_Settings", .kind = ValueList, .parent = "Page_Settings", .dock = Fill,
                 .margins = three, .flags = TahomaBold8});
    return c;
}

} // namespace

// The sizes must match the containers' design extents: both lie in the 300-pixel side bar, docked
// at 135 and 130 pixels. For example, Label_ReadMore at {53, 89, 176, 21} in Panel_SB_Bottom keeps
// 300 − 229 = 71 pixels to the right edge and 130 − 110 = 20 to the bottom.
QSize DesignSizeOf(const char* containerName)
{
    if (std::strcmp(containerName, "Panel_SB_Top") == 0)
        return {300, 135};
    if (std::strcmp(containerName, "Panel_SB_Bottom") == 0)
        return {300, 130};
    // Every other container gets an empty size.
    return {};
}

// The table is built on the first call and kept for the rest of the program, so the returned
// reference and the name pointers inside it stay valid.
const std::vector<ControlDesign>& MainFrmControls()
{
    static const std::vector<ControlDesign> controls = BuildControls();
    return controls;
}
