#include "app/VarnFennApp.h"

#include "app/BuildSettings.h"
#include "app/SelfRegistration.h"
#include "app/UpdaterSetup.h"
#include "app/UrlEvents.h"
#include "catalogue/Fenn.h"
#include "platform/AppBundle.h"
#include "ui/AppMark.h"
#include "ui/DarkAppearance.h"
#include "ui/FennWindow.h"
#include "ui/Fonts.h"
#include "ui/ModalAlert.h"
#include "updates/Updater.h"

#include "Settings.h"

#include <QApplication>

#include <utility>
#include <QSettings>

namespace {

std::optional<QString> bundleResources()
{
    if (const auto bundle = AppBundle::ofExecutable(QCoreApplication::applicationFilePath()))
        return *bundle + QStringLiteral("/Contents/Resources");
    return std::nullopt;
}

} // namespace

VarnFennApp::VarnFennApp(QObject* parent)
    : QObject(parent)
    , m_places(BuildSettings::places())
    // The keys straight from the settings: the site's certificate isn't needed yet.
    , m_platform(m_places, {Settings::publicKey, Settings::backupKey})
    , m_preferences(UpdaterSetup::preferences())
{
    // Before any view is built, so every view measures with the right faces.
    Fonts::registerAll(bundleResources().value_or(QString()), Fonts::sourceResources(__FILE__));
    QApplication::setApplicationDisplayName(QStringLiteral("Varn Fenn"));
    QApplication::setDesktopFileName(QString::fromUtf8(Settings::bundleID));
    QApplication::setWindowIcon(AppMark::icon());
    DarkAppearance::apply();

    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            becameActive();
    });
}

// The window goes first: it observes the model and the updater.
VarnFennApp::~VarnFennApp()
{
    m_window.reset();
    m_links.reset();
    m_updater.reset();
    m_fenn.reset();
    m_registering.waitForFinished();
}

QString VarnFennApp::resources()
{
    return bundleResources().value_or(Fonts::sourceResources(__FILE__));
}

FennWindow& VarnFennApp::window()
{
    if (m_window)
        return *m_window;
    const Site site = BuildSettings::site();
    // The window never waits for the disk: its project sections fill in when the first scan arrives.
    m_fenn = std::make_unique<Fenn>(BuildSettings::catalogue(), m_platform.workspace(),
                                    Fenn::Scanning::onWorkerOnceAsked);
    // Open and the project links start only a copy that passes its seal; of
    // one that doesn't, the user hears why.
    m_fenn->checkSealsWith(&m_platform.platform().seal);
    connect(m_fenn.get(), &Fenn::openRefused, this, [this](const QString& sentence) {
        ModalAlert::ask({sentence, QStringLiteral("Install it again from its card to get a copy as its maker sealed it."),
                         {QStringLiteral("OK")}},
                        m_window.get());
    });
    Updater::Setup updates = UpdaterSetup::make(m_platform.platform(), m_preferences.get());
    updates.startChecking = false; // beginWork()
    m_updater = std::make_unique<Updater>(std::move(updates));
    m_links = std::make_unique<UrlEvents>(m_fenn->catalogue(), site.host, UrlEvents::Actions::of(*m_fenn, *m_updater));

    FennView::Setup setup{
        .card = {.workspace = m_platform.workspace(),
                 .resources = resources(),
                 .site = site.baseURL,
                 .browse = {}},
        .header = {.site = site.baseURL, .appSupport = m_places.appSupport, .icon = AppMark::icon(), .browse = {}},
        .alerts = {.appSupport = m_places.appSupport, .site = site},
        .arguments = QCoreApplication::arguments(),
    };
    m_window = std::make_unique<FennWindow>(*m_fenn, *m_updater, std::move(setup));
    m_made.start();
    return *m_window;
}

void VarnFennApp::beginWork()
{
    window();
    // Unless an activation has asked for one already.
    if (!m_fenn->scanned() && !m_fenn->scanning())
        m_fenn->reload();
    m_updater->beginChecking();
}

void VarnFennApp::open(const QString& link)
{
    window();
    m_links->open(link);
}

void VarnFennApp::offerMove()
{
    MoveOffer::Setup setup{
        .platform = m_platform.platform(),
        .own = UpdaterSetup::ownApp(QCoreApplication::applicationFilePath()),
        .ask = [this](QString text, QString informative, QStringList buttons) {
            return ModalAlert::ask({std::move(text), std::move(informative), std::move(buttons)}, m_window.get());
        },
        .relaunch = {},
    };
    Updater::offerMove(std::move(setup));
}

void VarnFennApp::registerSelf()
{
    // The desktop's answer changes nothing in the window; the scene only
    // waits for it when it ends, since the worker uses its registry.
    m_registering = SelfRegistration::ensure(m_platform.platform().registry,
                                             UpdaterSetup::ownApp(QCoreApplication::applicationFilePath()).bundlePath);
}

void VarnFennApp::becameActive()
{
    if (!m_fenn)
        return;
    // The activation that comes with the window's first showing finds a model
    // and an updater whose first scan and check begin with the first frame:
    // scanning now would only share the processor with that frame.
    if (m_made.isValid() && m_made.elapsed() < freshForMs && !std::exchange(m_activated, true))
        return;
    m_activated = true;
    m_fenn->reload();
    m_updater->checkIfStale();
}
