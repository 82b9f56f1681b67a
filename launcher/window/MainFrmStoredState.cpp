// The main window's stored state: the package's stored properties, the registry key of
// the installation and the window geometry kept between runs.
#include "launcher/window/MainFrmU.h"

#include "launcher/package/MainSettings.h"
#include "launcher/package/StoredState.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QShowEvent>

void TMainFrm::RestoreStoredProperties()
{
    RestoreMainSettings(Unit.FilesFolder, *this);
}

void TMainFrm::ComposePackageRegistryKey()
{
    m_packageRegistryKey = PackageRegistryKey(m_ui.Label_BotName->text(), Unit.AppFolder);
}

// The stored geometry is the window's outer frame; a frame that would leave the window
// on no screen (a screen since removed) is brought back onto the nearest one.
void TMainFrm::RestoreWindowPlacement()
{
    RestoreWindowGeometry(m_seams.registry, m_packageRegistryKey, frameGeometry(), [this](const QRect& frame) {
        QList<QRect> screens;
        for (const QScreen* screen : QGuiApplication::screens())
            screens.append(screen->availableGeometry());
        m_restoredFrame = BringOntoScreens(frame, screens);
        PlaceFrame(m_restoredFrame);
    });
}

// Qt sizes the window without its decoration, which is known only once the window is
// shown: the restored frame is placed again then, so the window keeps its stored size.
void TMainFrm::PlaceFrame(const QRect& frame)
{
    const QSize decoration = frameGeometry().size() - size();
    move(frame.topLeft());
    resize(frame.size() - decoration);
}

void TMainFrm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_restoredFrame.isValid() && !event->spontaneous()) {
        PlaceFrame(m_restoredFrame);
        m_restoredFrame = QRect();
    }
}

void TMainFrm::StoreWindowPlacement()
{
    StoreWindowGeometry(m_seams.registry, m_packageRegistryKey, frameGeometry());
}
