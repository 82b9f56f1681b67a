/*
 * Builds and runs the launcher's main window. The constructor makes the controls, wires their
 * handlers and runs FormCreate, which reads the package and sets up language, appearance, bot rows
 * and stored placement in a fixed order. Controls wired through WireEvents send their events to
 * eventFilter, which looks up their handlers in m_eventHandlers; buttons go through WireButton's
 * clicked connection. Every handler runs through Guarded, so an error ends in the application's
 * error report. The first activation runs from the event loop once the window is active, and the
 * destructor stores the placement and releases the language.
 */
#include "launcher/window/MainFrmU.h"

#include "launcher/DbgUnit.h"
#include "launcher/FirstActivation.h"
#include "launcher/package/Catalogue.h"
#include "launcher/update/WebUpdate.h"
#include "launcher/window/MainFrmBuilder.h"
#include "launcher/window/MainFrmDesign.h"
#include "launcher/window/MajorUpdateNoticeFrmU.h"
#include "launcher/window/PictureCache.h"
#include "launcher/window/UpdateWizard.h"
#include "platform/ErrorReport.h"
#include "platform/ExecutablePath.h"
#include "platform/VersionRecord.h"
#include "spreadsheet/window/SpreadsheetModule.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QWheelEvent>
#include <QStackedWidget>

QString GetFileVersionString(const QString& fileName)
{
    const std::optional<FileVersion> version = ReadFileVersion(fileName);
    if (!version)
        return {};
    return QStringLiteral(" %1.%2.%3.%4")
        .arg(version->major)
        .arg(version->minor)
        .arg(version->release)
        .arg(version->build);
}

TMainFrm::TMainFrm(const Seams& seams, const QString& executablePath, QWidget* parent)
    : QWidget(parent), m_seams(seams), m_executablePath(executablePath)
{
    setObjectName(QStringLiteral("MainFrm"));
    setWindowTitle(QString::fromUtf8(kMainFrmCaption));
    resize(kMainFrmClientSize);
    QFont designFont = font();
    designFont.setPointSize(kMainFrmFontPointSize);
    setFont(designFont);
    BuildMainFrmControls(this);
    // FindMainFrmWidgets can only find what BuildMainFrmControls has made, so the two run in this
    // order.
    m_ui = FindMainFrmWidgets(this);
    m_webUpdate = std::make_unique<WebUpdate>(m_seams.http, m_seams.registry, m_seams.clock);
    m_updateWizard = new UpdateWizard(*m_webUpdate, this);
    FillSettingsTable(DefaultSettingsRows());
    m_ui.PageControl_Main->setCurrentWidget(m_ui.Page_Botz);
    WirePageShownHandlers();
    WireSideBarHandlers();
    WireTutorialsEntry();
    WireContentPage();
    WireDocumentPages();
    // FormCreate runs guarded: an error stops it at that step, but the constructor still goes on
    // and the notice dialog is still made.
    Guarded([this] { FormCreate(); });
    // Made right after the window, hidden; each notice prepares it anew.
    m_noticeFrm = new TMajorUpdateNoticeFrm(m_seams.shell, this);
}

TMainFrm::~TMainFrm()
{
    // Stores the window placement and releases the language. An error there is reported rather
    // than leaving the destructor.
    Guarded([this] { FormDestroy(); });
}

void TMainFrm::FormDestroy()
{
    StoreWindowPlacement();
    ReleaseLanguage();
}

void TMainFrm::WireButton(QAbstractButton* button, Handler handler)
{
    // The handler receives the button itself as its sender.
    connect(button, &QAbstractButton::clicked, this,
            [this, handler, button] { Guarded([this, handler, button] { (this->*handler)(button); }); });
}

void TMainFrm::WireEvents(QWidget* control, const EventHandlers& handlers)
{
    // QHash::insert replaces any earlier handlers for the same control, so the last WireEvents
    // call for a control wins.
    m_eventHandlers.insert(control, handlers);
    control->installEventFilter(this);
}

// Dispatches the events of wired controls to their handlers: a click is a left-button
// release over the control that was pressed. A click is handled once, by the innermost
// wired control: a row's caption and the row's button around it must not both run it.
bool TMainFrm::eventFilter(QObject* watched, QEvent* event)
{
    const auto found = m_eventHandlers.constFind(watched);
    if (found == m_eventHandlers.constEnd())
        return QWidget::eventFilter(watched, event);
    auto* control = static_cast<QWidget*>(watched);
    Handler handler = nullptr;
    switch (event->type()) {
    case QEvent::Enter: handler = found->enter; break;
    case QEvent::Leave: handler = found->leave; break;
    case QEvent::Show: handler = found->show; break;
    case QEvent::MouseButtonDblClick: handler = found->doubleClick; break;
    case QEvent::Wheel: {
        // One step is 120 units of angleDelta. 240 gives two wheelUp calls and -120 one wheelDown
        // call. A touchpad delta of 60 gives 0 steps: the event is still consumed, but no handler
        // runs.
        const int steps = static_cast<QWheelEvent*>(event)->angleDelta().y() / QWheelEvent::DefaultDeltasPerStep;
        const Handler wheel = steps < 0 ? found->wheelDown : found->wheelUp;
        if (!wheel)
            break;
        for (int step = 0; step < std::abs(steps); ++step)
            Guarded([this, wheel, control] { (this->*wheel)(control); });
        return true;
    }
    case QEvent::MouseButtonRelease: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // A release outside the control's rect, after dragging away, is no click. Returning true
        // below keeps a wired parent from also seeing the release.
        if (!found->click || mouse->button() != Qt::LeftButton || !control->rect().contains(mouse->position().toPoint()))
            break;
        Guarded([this, handler = found->click, control] { (this->*handler)(control); });
        return true;
    }
    default: break;
    }
    // Enter, leave, show and double-click handlers run, but the event still goes on to its normal
    // processing.
    if (handler)
        Guarded([this, handler, control] { (this->*handler)(control); });
    return QWidget::eventFilter(watched, event);
}

void TMainFrm::Guarded(const std::function<void()>& handler)
{
    RunGuarded(m_seams.messageBoxes, this, handler);
}

void TMainFrm::FormCreate()
{
    WriteDebugLog(QStringLiteral("Start Main Form OnCreate"));
    setWindowTitle(windowTitle() + GetFileVersionString(m_executablePath));

    // The package folders come first, since every later step reads settings, translations or fonts
    // from them.
    const PackageFolders folders = DiscoverPackageFolders(FolderWithDelimiter(m_executablePath));
    Unit.AppFolder = folders.AppFolder;
    Unit.BotsFolder = folders.BotsFolder;
    Unit.FilesFolder = folders.FilesFolder;
    LoadAppearanceSettings();
    ReadLanguageSettings();
    WriteDebugLog(QStringLiteral("OnCreate -> After Read Form-Settings.ini"));
    ActivateTranslations();
    WriteDebugLog(QStringLiteral("OnCreate -> After Translations AddListener"));
    SelectLanguageAndFont();
    WriteDebugLog(QStringLiteral("OnCreate -> After Load Fonts"));
    // ComposePackageRegistryKey below reads Label_BotName's text, so it follows the translation
    // and the stored properties.
    ApplyTranslation();
    WriteDebugLog(QStringLiteral("OnCreate -> After Translate"));
    RestoreStoredProperties();
    WriteDebugLog(QStringLiteral("OnCreate -> After Load Main-Settings.ini"));
    ApplyAppearanceSettings();
    WriteDebugLog(QStringLiteral("OnCreate -> After Load ImageLists"));
    SizeBadges();
    m_ui.PageControl_Main->setCurrentWidget(m_ui.Page_Welcome);

    const PackageCatalogue catalogue = ReadPackage(folders, Unit.IsPersian, [](const QString& stage) {
        WriteDebugLog(QStringLiteral("OnCreate -> After ") + stage);
    });
    Unit.BotsFolderZbsFile = catalogue.BotsFolderZbsFile;
    Unit.ZbsEngineExe = catalogue.engines.ZbsEngineExe;
    Unit.EngineExe = catalogue.engines.EngineExe;
    Unit.TutorialsFolder = catalogue.TutorialsFolder;
    Unit.g_OtherFolders = catalogue.bots;

    // Rows are made before they are filled; each entry of g_OtherFolders fills the row at its
    // index.
    CreateBotRows();
    for (const QString& message : catalogue.accountTrace)
        WriteDebugLog(message);
    for (qsizetype index = 0; index < Unit.g_OtherFolders.size(); ++index) {
        WriteDebugLog(QStringLiteral("g_OtherFolders%1=%2").arg(index).arg(Unit.g_OtherFolders[index]));
        FillBotRow(int(index));
    }
    WriteDebugLog(QStringLiteral("OnCreate -> After Set Components"));

    ComposePackageRegistryKey();
    SetUpWebUpdate();
    RestoreWindowPlacement();
}

void TMainFrm::FormActivate()
{
    // A message box or the notice hands the activation back to the window while the work
    // is still running; that activation must not start the work a second time.
    if (m_firstActivationRunning)
        return;
    // The rollback clears the flag again even when a stage throws, so a later activation is not
    // blocked.
    const QScopedValueRollback running(m_firstActivationRunning, true);
    RunFirstActivationOnce(Unit.FirstActivationDone, [this] { GatherIdentityAndNews(); },
                           [this] { RunCheckInStage(); });
}

void TMainFrm::changeEvent(QEvent* event)
{
    // The base class handles the change first.
    QWidget::changeEvent(event);
    // Handled from the event loop: a platform that activates the window while it is being
    // shown would otherwise run the first activation's requests inside show().
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        QMetaObject::invokeMethod(this, [this] { Guarded([this] { FormActivate(); }); }, Qt::QueuedConnection);
}

// Closing is never refused: the window hides at once, and the event loop ends.
void TMainFrm::closeEvent(QCloseEvent* event)
{
    // Hiding first takes the window off the screen before the close completes.
    hide();
    event->accept();
}
