/*
 * A modal dialog that takes the package through one update. Execute resets the state and shows a
 * checking page; a zero timer then runs check inside the dialog's event loop, and check either
 * finishes or lists the new files. The download button runs downloadAndInstall, which downloads
 * with a progress callback and then installs, using the WebUpdate::check result that m_check
 * carries over from check. m_downloading and m_cancelled tie reject to a running download, and the
 * disabled Close button makes reject refuse while checking or installing.
 */
#include "launcher/window/UpdateWizard.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace {

QString Size(qint64 bytes)
{
    // One decimal in 1024-based units: 1536 bytes shows as "1.5 KB".
    return QLocale().formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
}

// A progress bar's range is an int: sizes are shown in kilobytes.
int Kilobytes(qint64 bytes)
{
    // Dividing truncates (1023 bytes give 0), and the clamp matters only past about 2 TB.
    return int(std::min<qint64>(bytes / 1024, std::numeric_limits<int>::max()));
}

} // namespace

// The widgets start without a parent; the layouts below give them to the dialog.
UpdateWizard::UpdateWizard(WebUpdate& update, QWidget* parent)
    : QDialog(parent), m_update(update), m_billBoard(new QLabel), m_title(new QLabel), m_text(new QLabel),
      m_content(new QStackedWidget), m_nothing(new QWidget), m_files(new QTreeWidget), m_progress(new QWidget),
      m_currentFile(new QLabel), m_fileBar(new QProgressBar), m_overallBar(new QProgressBar),
      m_next(new QPushButton(QStringLiteral("Download and install"))), m_close(new QPushButton(QStringLiteral("Cancel")))
{
    setObjectName(QStringLiteral("UiWebUpdateWizard"));
    setWindowTitle(QStringLiteral("Update Wizard"));
    setModal(true);
    m_title->setObjectName(QStringLiteral("Label_Title"));
    setSizeGripEnabled(true);
    resize(600, 400);

    QFont titleFont = m_title->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.4);
    m_title->setFont(titleFont);
    m_text->setWordWrap(true);
    // Problems from the update are shown as they are, never as HTML.
    m_text->setTextFormat(Qt::PlainText);
    m_billBoard->setAlignment(Qt::AlignTop);

    m_files->setColumnCount(2);
    m_files->setHeaderLabels({QStringLiteral("File"), QStringLiteral("Size")});
    m_files->setRootIsDecorated(false);
    m_files->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_files->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    m_files->header()->setStretchLastSection(false);

    auto* progress = new QVBoxLayout(m_progress);
    progress->addWidget(m_currentFile);
    progress->addWidget(m_fileBar);
    progress->addSpacing(12);
    progress->addWidget(new QLabel(QStringLiteral("All files")));
    progress->addWidget(m_overallBar);
    progress->addStretch();

    // The three pages showPage chooses between: empty, the file list and the progress bars.
    m_content->addWidget(m_nothing);
    m_content->addWidget(m_files);
    m_content->addWidget(m_progress);

    auto* buttons = new QDialogButtonBox;
    buttons->addButton(m_next, QDialogButtonBox::AcceptRole);
    buttons->addButton(m_close, QDialogButtonBox::RejectRole);
    connect(m_next, &QPushButton::clicked, this, &UpdateWizard::downloadAndInstall);
    // Cancel, Escape and the close box all go through the overridden reject.
    connect(m_close, &QPushButton::clicked, this, &UpdateWizard::reject);

    auto* page = new QVBoxLayout;
    page->addWidget(m_title);
    page->addWidget(m_text);
    page->addWidget(m_content, 1);
    page->addWidget(buttons);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(m_billBoard);
    layout->addLayout(page, 1);
}

void UpdateWizard::setBillBoard(const QPixmap& picture)
{
    m_billBoard->setPixmap(picture);
}

int UpdateWizard::Execute()
{
    // The previous check and the cancel flag are cleared, so a second Execute starts anew.
    m_check = {};
    m_cancelled = false;
    showPage(QStringLiteral("Checking for an update"), QStringLiteral("Asking the update server what is new..."), m_nothing);
    m_next->hide();
    m_close->setText(QStringLiteral("Cancel"));
    // Close stays disabled during the check, so reject refuses until check enables it or finish
    // does.
    m_close->setEnabled(false);
    // The zero timer lets exec show the dialog before the check blocks.
    QTimer::singleShot(0, this, &UpdateWizard::check);
    return exec();
}

void UpdateWizard::showPage(const QString& title, const QString& text, QWidget* content)
{
    m_title->setText(title);
    m_text->setText(text);
    m_content->setCurrentWidget(content);
}

void UpdateWizard::finish(const QString& title, const QString& text)
{
    showPage(title, text, m_nothing);
    m_next->hide();
    m_close->setText(QStringLiteral("Close"));
    m_close->setEnabled(true);
    m_close->setFocus();
}

void UpdateWizard::check()
{
    m_check = m_update.check();
    const QString lastUpdate = m_update.lastUpdate();
    const QString last = QStringLiteral("Last update: %1.").arg(lastUpdate.isEmpty() ? QStringLiteral("never") : lastUpdate);
    // A problem takes precedence over an empty file list.
    if (!m_check.problem.isEmpty()) {
        finish(QStringLiteral("No update"), m_check.problem);
        return;
    }
    if (m_check.newFiles.isEmpty()) {
        // Only the "no new files" outcome is reported as nothing new; a failed check is not.
        m_update.reportNothingNew();
        finish(QStringLiteral("No new files"),
               QStringLiteral("There are no new files: the package is up to date.\n%1").arg(last));
        return;
    }
    // Cleared first, so a repeated Execute does not add rows to the old ones.
    m_files->clear();
    for (const UpdateFile& file : m_check.newFiles) {
        auto* item = new QTreeWidgetItem(m_files, {file.path, Size(file.size)});
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    }
    // For example, 3 files totalling 1536 bytes read "brings 3 new files (1.5 KB)".
    showPage(QStringLiteral("An update is available"),
             QStringLiteral("Release %1 of %2 brings %3 new files (%4).\n%5")
                 .arg(m_check.rules.release)
                 .arg(QLocale().toString(m_check.rules.date, QLocale::ShortFormat))
                 .arg(m_check.newFiles.size())
                 .arg(Size(m_check.newBytes()))
                 .arg(last),
             m_files);
    m_next->show();
    m_next->setFocus();
    m_close->setEnabled(true);
}

void UpdateWizard::downloadAndInstall()
{
    showPage(QStringLiteral("Downloading the update"), QString(), m_progress);
    m_next->hide();
    // The range is at least 1, so an update under 1 KB still has a range: 500 bytes give 0 KB and
    // a range of 0 to 1.
    m_overallBar->setRange(0, std::max(1, Kilobytes(m_check.newBytes())));
    m_downloading = true;
    // Called with the file's index, that file's bytes so far and all bytes so far. Returning false
    // after a cancel asks the download to stop. The lambda captures by reference and is only used
    // during this call.
    QString problem = m_update.download(m_check, [&](int file, qint64 fileBytes, qint64 allBytes) {
        const UpdateFile& current = m_check.newFiles[file];
        m_currentFile->setText(QStringLiteral("%1 (%2 of %3)").arg(current.path).arg(file + 1).arg(m_check.newFiles.size()));
        m_fileBar->setRange(0, std::max(1, Kilobytes(current.size)));
        m_fileBar->setValue(Kilobytes(fileBytes));
        m_overallBar->setValue(Kilobytes(allBytes));
        return !m_cancelled;
    });
    // Cleared before installing, so a cancel is no longer turned into the flag.
    m_downloading = false;
    if (problem.isEmpty()) {
        showPage(QStringLiteral("Installing the update"), QStringLiteral("Replacing the package's files..."), m_progress);
        m_close->setEnabled(false);
        // Close is disabled for the install, and repaint draws the new page at once because
        // install runs before control returns to the event loop.
        repaint();
        problem = m_update.install(m_check);
    }
    // A download or install problem both end on the failure page.
    if (!problem.isEmpty()) {
        finish(QStringLiteral("The update was not installed"), problem);
        return;
    }
    finish(QStringLiteral("The update was installed"),
           QStringLiteral("%1 files of release %2 were installed.").arg(m_check.newFiles.size()).arg(m_check.rules.release));
}

void UpdateWizard::reject()
{
    // During a download, cancelling only sets the flag; the dialog stays open until the download
    // returns and its outcome is shown.
    if (m_downloading) {
        m_cancelled = true; // the download ends, and the wizard shows that nothing changed
        return;
    }
    // Otherwise the dialog closes only while Close is enabled, so during checking and installing
    // Escape and the close box do nothing.
    if (m_close->isEnabled())
        QDialog::reject();
}
