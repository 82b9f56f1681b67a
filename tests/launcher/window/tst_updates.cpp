// The main window's version check and updates against a scripted site: the major-update
// notice, the update offer with its wizard, the update button and the last-update record.
#include "launcher/online/CheckIn.h"
#include "launcher/online/PackageVersions.h"
#include "launcher/package/AppearanceSettings.h"
#include "launcher/package/LumoraLangZ.h"
#include "launcher/package/StoredState.h"
#include "launcher/update/UpdateRules.h"
#include "launcher/window/MainFrmU.h"
#include "launcher/window/MajorUpdateNoticeFrmU.h"
#include "launcher/window/UpdateWizard.h"
#include "support/FixturePackage.h"
#include "support/FixtureWindow.h"
#include "support/ModalDriver.h"

#include <QCryptographicHash>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

namespace {

const QString kRulesUrl = QStringLiteral("https://u.example/pkg/update-rules.inf");
const QString kScript = QStringLiteral("Bots/Alpha/run.zbs");
const QString kLastUpdate = QStringLiteral("\\LastUpdate");

// The page titles the wizard went through, and a click on its button of each: download
// and install when it offers files, close when it is done.
struct WizardDriver {
    QStringList titles;
    ModalDriver driver{[this](QWidget* modal) {
        auto* wizard = qobject_cast<UpdateWizard*>(modal);
        if (!wizard)
            return;
        const QString title = wizard->findChild<QLabel*>(QStringLiteral("Label_Title"))->text();
        if (titles.value(titles.size() - 1) != title)
            titles.append(title);
        for (QPushButton* button : wizard->findChildren<QPushButton*>()) {
            if (button->isVisible() && button->isEnabled()
                && (button->text() == u"Download and install" || button->text() == u"Close")) {
                button->click();
                return; // the next page's title is read at the next look
            }
        }
    }};
};

} // namespace

class UpdatesTest : public QObject, protected WindowTestCase {
    Q_OBJECT

    // A release whose script is `script`; signed when the package has a key.
    void PublishRelease(const QByteArray& script, qint64 release = 5)
    {
        const UpdateRules rules{release, QDate(2026, 12, 1),
                                {{kScript, QStringLiteral("files/run.zbs"), script.size(),
                                  QCryptographicHash::hash(script, QCryptographicHash::Sha256)}},
                                {},
                                {}};
        m_test->http.answer(kRulesUrl, SignUpdateRules(WriteUpdateRules(rules), m_keys.secretKey));
        m_test->http.answer(QStringLiteral("https://u.example/pkg/files/run.zbs"), script);
    }

    // Opens the window on a site that names the control file and publishes `major`.
    std::unique_ptr<TMainFrm> OpenActive(const QByteArray& major)
    {
        m_test->http.answer(CheckInUrl(), kRulesUrl.toUtf8());
        m_test->http.answer(QStringLiteral("https://u.example/pkg/package-major-version.txt"), major);
        auto window = OpenWindow(m_dir->path(), *m_test);
        window->activateWindow();
        if (!QTest::qWaitFor([this] { return Unit.FirstActivationDone; }))
            qWarning("the first activation did not run");
        return window;
    }

    QStringList BoxCaptions() const
    {
        QStringList captions;
        for (const auto& box : m_test->boxes.shown)
            captions.append(box.caption);
        return captions;
    }

    QString RecordKey(const TMainFrm& window) const
    {
        return PackageRegistryKey(window.findChild<QLabel*>("Label_BotName")->text(), root()) + kLastUpdate;
    }

    UpdateKeyPair m_keys = MakeUpdateKeyPair();

private slots:
    void initTestCase() { LumoraLangZ::RegisterStrings(); }

    void init()
    {
        startWindowTest();
        WritePackage(m_dir->path(), {kScript}, "old script");
        WritePackage(m_dir->path(), {"package-minor-version.txt"}, "2.3.1");
        WritePackage(m_dir->path(), {"package-major-version.txt"}, "2.3");
        WriteSupportFiles(files());
        WritePackage(files(), {"update-key.pub"}, m_keys.publicKey.toBase64());
    }

    void newerMajorVersionBringsTheNotice()
    {
        PublishRelease("new script");
        ModalDriver pressGet([](QWidget* modal) {
            if (auto* notice = qobject_cast<TMajorUpdateNoticeFrm*>(modal))
                notice->findChild<QPushButton*>("BitBtn_OK")->click();
        });
        const auto window = OpenActive("2.4");
        QVERIFY(window->findChild<QLabel*>("Label_OutDated")->isVisibleTo(window.get()));
        QVERIFY(!window->findChild<QToolButton*>("SpeedButton_Update")->isEnabled());
        QCOMPARE(m_test->shell.opened, QStringList{UserPanelUrl(QStringLiteral("en"))});
        // The update component is not asked.
        for (const auto& request : m_test->http.requests)
            QVERIFY(request.url != kRulesUrl);
        QCOMPARE(ReadAll(root() + kScript), QByteArray("old script"));
    }

    void offeredUpdateIsInstalled()
    {
        PublishRelease("new script");
        WizardDriver wizard;
        const auto window = OpenActive("2.3");
        QCOMPARE(BoxCaptions(), QStringList{"Update available"});
        QCOMPARE(m_test->boxes.shown[0].buttons, (QList<MessageButton>{MessageButton::Yes, MessageButton::No}));
        QCOMPARE(wizard.titles, (QStringList{"An update is available", "The update was installed"}));
        QCOMPARE(ReadAll(root() + kScript), QByteArray("new script"));
        QVERIFY(window->findChild<QToolButton*>("SpeedButton_Update")->isEnabled());
        // Asked again after the wizard: nothing is new, so the mark goes.
        QVERIFY(!window->findChild<QLabel*>("Label_OutDated")->isVisibleTo(window.get()));
        QCOMPARE(m_test->registry.readString(RecordKey(*window), QStringLiteral("LastDate")), QStringLiteral("07/03/2024"));
        const QByteArray log = ReadAll(files() + "Update.log");
        QVERIFY(log.contains("Installed release 5: 1 files"));
        QVERIFY2(!log.contains("u.example"), log.constData());
    }

    void declinedUpdateWarns()
    {
        PublishRelease("new script");
        m_test->boxes.answers.enqueue(MessageButton::No);
        WizardDriver wizard;
        const auto window = OpenActive("2.3");
        QCOMPARE(BoxCaptions(), (QStringList{"Update available", "Warning"}));
        QCOMPARE(m_test->boxes.shown[1].text, ResourceStrings().text(LumoraLangZ::UpdateWarning));
        QVERIFY(wizard.titles.isEmpty());
        QVERIFY(window->findChild<QLabel*>("Label_OutDated")->isVisibleTo(window.get()));
        QCOMPARE(ReadAll(root() + kScript), QByteArray("old script"));
    }

    // Nothing new, and the user asks for everything again: the record goes, and when
    // the site then offers files the wizard opens without asking.
    void updateButtonWithNothingNew()
    {
        PublishRelease("old script");
        WizardDriver wizard;
        const auto window = OpenActive("2.3");
        QVERIFY(m_test->boxes.shown.isEmpty());
        m_test->registry.createKey(RecordKey(*window));
        m_test->registry.writeString(RecordKey(*window), QStringLiteral("LastDate"), QStringLiteral("1/1/2026"));

        m_test->boxes.onShow = [&](const auto& box) {
            if (box.caption == u"No new update")
                PublishRelease("new script", 6);
        };
        m_test->boxes.answers.enqueue(MessageButton::Yes);
        window->findChild<QToolButton*>("SpeedButton_Update")->click();
        QCOMPARE(BoxCaptions(), QStringList{"No new update"});
        QCOMPARE(m_test->boxes.shown[0].text, ResourceStrings().text(LumoraLangZ::NoNewUpdate));
        QCOMPARE(wizard.titles, (QStringList{"An update is available", "The update was installed"}));
        QCOMPARE(ReadAll(root() + kScript), QByteArray("new script"));
        // The record is the component's, made anew by the installation.
        QCOMPARE(m_test->registry.readString(RecordKey(*window), QStringLiteral("LastDate")), QStringLiteral("07/03/2024"));
    }

    // The wizard finds nothing new (status 21): the window stamps the record. A second
    // click while the question is open starts nothing.
    void wizardFindingNothingStampsTheRecord()
    {
        PublishRelease("new script");
        WizardDriver wizard;
        m_test->boxes.answers.enqueue(MessageButton::No);
        const auto window = OpenActive("2.3");
        auto* button = window->findChild<QToolButton*>("SpeedButton_Update");

        m_test->boxes.shown.clear();
        m_test->boxes.onShow = [&](const auto&) {
            PublishRelease("old script", 6); // gone by the time the wizard looks
            button->click();
        };
        m_test->boxes.answers.enqueue(MessageButton::Yes);
        button->click();
        QCOMPARE(BoxCaptions(), QStringList{"Update available"});
        QCOMPARE(wizard.titles, QStringList{"No new files"});
        QCOMPARE(m_test->registry.readString(RecordKey(*window), QStringLiteral("LastDate")), QStringLiteral("7/3/2024"));
    }

    // A file that arrives damaged: the wizard says so, and the package stays as it was.
    void damagedDownloadIsShownInTheWizard()
    {
        PublishRelease("new script");
        m_test->http.answer(QStringLiteral("https://u.example/pkg/files/run.zbs"), "new scripT");
        WizardDriver wizard;
        const auto window = OpenActive("2.3");
        QCOMPARE(wizard.titles, (QStringList{"An update is available", "The update was not installed"}));
        QCOMPARE(ReadAll(root() + kScript), QByteArray("old script"));
        QVERIFY(window->findChild<QLabel*>("Label_OutDated")->isVisibleTo(window.get()));
    }

    // A control file signed with another key is no update: nothing is offered.
    void controlFileOfAnotherMakerIsNoUpdate()
    {
        PublishRelease("new script");
        QFile::remove(files() + "update-key.pub");
        WritePackage(files(), {"update-key.pub"}, MakeUpdateKeyPair().publicKey.toBase64());
        const auto window = OpenActive("2.3");
        QVERIFY(m_test->boxes.shown.isEmpty());
        QVERIFY(!window->findChild<QLabel*>("Label_OutDated")->isVisibleTo(window.get()));
        QVERIFY(ReadAll(files() + "Update.log").contains("Refused: the control file's signature is not valid"));
    }

    void missingWizardPictureStopsTheCreation()
    {
        QFile::remove(files() + DefaultSettingsRow(SettingRow::UpdateWindowLeftImageBmp).value);
        const auto window = OpenWindow(m_dir->path(), *m_test);
        QCOMPARE(m_test->boxes.shown.size(), 1);
        QVERIFY2(m_test->boxes.shown[0].text.contains(DefaultSettingsRow(SettingRow::UpdateWindowLeftImageBmp).value),
                 qPrintable(m_test->boxes.shown[0].text));
    }
};

QTEST_MAIN(UpdatesTest)
#include "tst_updates.moc"
