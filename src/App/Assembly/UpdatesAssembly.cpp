/*
 * Builds the whole update feature in dependency order: the island, then the installer, the store
 * over it, the welcome and settings models over the store, and last a loop that ties them
 * together. An offer travels from the store through the loop to the island, and the island's
 * buttons act back on the store and the navigation. The parts hold plain pointers to one another,
 * so the members' declaration order decides which may outlive which. The shared parts and the
 * capture and dictation assemblies must outlive this object.
 */
#include "App/Assembly/UpdatesAssembly.h"

#include "App/Assembly/CaptureAssembly.h"
#include "App/Assembly/DictationAssembly.h"
#include "App/Assembly/SharedParts.h"
#include "Features/Shell/Navigation.h"
#include "App/ObservationLoop.h"
#include "Features/Capture/CaptureStore.h"
#include "Features/Dictation/HUD/DictationWidget.h"
#include "Features/Dictation/Session/DictationController.h"
#include "Platform/Screen/IslandPanel.h"
#include "Features/Settings/Store/Settings.h"
#include "Features/Update/LinuxUpdateInstaller.h"
#include "Features/Update/UpdateIslandChoice.h"
#include "Features/Update/UpdateIslandController.h"
#include "Features/Update/UpdateIslandModel.h"
#include "Features/Update/UpdateIslandViews.h"
#include "Features/Update/UpdateReceipt.h"
#include "Features/Update/UpdateStore.h"
#include "Features/Update/UpdateWelcomeModel.h"
#include "Features/Update/UpdatesGroupModel.h"
#include "Platform/Clipboard/SystemClipboard.h"
#include "Platform/Screen/QtScreens.h"
#include "Platform/Screen/Ticker.h"
#include "Platform/Services.h"
#include "Platform/UrlOpener.h"
#include "Platform/Windows/FloatingPanel.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QGuiApplication>

namespace Velto {

namespace {

// The island's two buttons, over the parts made after it.
class IslandButtons final : public UpdateIslandChoice {
public:
    // Runs while the assembly is still being built, before the island and the store exist, so it
    // may only keep the references. The members behind them are read when a button is pressed.
    IslandButtons(UpdatesAssembly &updates, Navigation &navigation) : m_updates(updates), m_navigation(navigation) {}

    void updateChosen() override
    {
        // The welcome is opened before the main window comes forward, since it is shown inside
        // that window.
        m_updates.island->hide();
        m_updates.store->openWelcome();
        m_navigation.bringMainForward();
    }

    void laterChosen() override
    {
        m_updates.store->dismiss();
        m_updates.island->hide();
    }

private:
    UpdatesAssembly &m_updates;
    Navigation &m_navigation;
};

} // namespace

UpdatesAssembly::UpdatesAssembly(SharedParts &shared, CaptureAssembly &capture, DictationAssembly &dictation,
                                 Navigation &navigation)
    : m_choice(std::make_unique<IslandButtons>(*this, navigation))
{
    Platform::Services &services = shared.services;
    {
        // The island sits at the screen's top edge, which only X11 lets a
        // client reach; elsewhere its rules run without a window.
        UpdateIslandController::Deps deps;
        // The clock and the buttons are set on every platform; screens, panels, ticker and view
        // maker are filled in on X11 only. Elsewhere islandViews stays null.
        deps.clock = shared.clock;
        deps.choice = m_choice.get();
        if (QGuiApplication::platformName() == QLatin1String("xcb")) {
            islandParts = shared.makeIslandParts();
            islandViews = std::make_unique<UpdateIslandViews>(shared.engine.get());
            deps.screens = islandParts.screens.get();
            deps.panels = islandParts.panels.get();
            deps.ticker = islandParts.ticker.get();
            // Captures the bare pointer. islandViews is declared before the island and therefore
            // destroyed after it, so the pointer holds for as long as the controller can call
            // this.
            deps.makeView = [views = islandViews.get()](UpdateIslandModel *model, QSizeF size) {
                return views->make(model, size);
            };
        }
        island = std::make_unique<UpdateIslandController>(std::move(deps));
    }
    justUpdatedTo = UpdateReceipt::take(services.paths);
    {
        LinuxUpdateInstaller::Config config;
        config.installRoot = LinuxUpdateInstaller::runningInstallRoot();
        // An empty root means no install to ask about, so the application id keeps its default.
        if (!config.installRoot.isEmpty())
            config.appId = LinuxUpdateInstaller::installedAppId(config.installRoot);
        // The keys are one comma-separated list fixed at build time. Empty pieces are dropped and
        // spaces trimmed before decoding: "a, b," yields the two entries "a" and "b".
        for (const QString &key : QStringLiteral(VELTO_UPDATE_KEYS).split(u',', Qt::SkipEmptyParts))
            config.publicKeys << QByteArray::fromBase64(key.trimmed().toLatin1());
        // Only the host name is passed on, without scheme, port or path.
        config.webHost = shared.baseUrls.web.host();
        config.dataDir = services.paths.dataDir;
        config.pid = QCoreApplication::applicationPid();
        // Must exist before the store, which takes a plain pointer to it below, and is declared
        // before the store so that it is destroyed later.
        installer = std::make_unique<LinuxUpdateInstaller>(std::move(config), services.http.get(),
                                                           &LinuxUpdateInstaller::startDetachedProcess);
    }
    {
        UpdateStore::Deps deps;
        deps.settings = shared.settings.get();
        deps.defaults = shared.defaults;
        deps.clock = shared.clock;
        // Its own client, without a token: the feed lives on the web host.
        deps.client = APIClient(shared.baseUrls, services.http.get(),
                                []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; });
        deps.installer = installer.get();
        // Passed as a function instead of a value, so the store learns the recorder's state at the
        // moment it asks, not the state at launch.
        deps.recordingRuns = [store = capture.capture.get()] { return store->active(); };
        store = std::make_unique<UpdateStore>(std::move(deps));
    }
    // A copy that can't install itself sends the user to the download page.
    UpdateWelcomeModel::Links links;
    links.openPage = [opener = services.urlOpener.get()](const QUrl &page) { return opener->open(page); };
    links.copyText = [clipboard = shared.clipboard.get()](const QString &text) { clipboard->setPlainText(text); };
    welcome = std::make_unique<UpdateWelcomeModel>(store.get(), AppVersion::current().label(), std::move(links));
    // Updating waits while a recording runs.
    welcome->setRecording(capture.capture->active());
    // The signal reports changes only, which is why the current state was set once just above; a
    // recording already running would otherwise go unnoticed. The welcome is the context object,
    // so the connection ends with it.
    QObject::connect(capture.capture.get(), &CaptureStore::stateChanged, welcome.get(),
                     [welcome = welcome.get(), store = capture.capture.get()] {
                         welcome->setRecording(store->active());
                     });
    // The update feature's own view model for the settings page.
    group = std::make_unique<UpdatesGroupModel>(store.get(), shared.settings.get(), shared.clock,
                                                AppVersion::current().label());

    DictationWidget *widget = dictation.controller->widget();
    CaptureStore *recorder = capture.capture.get();
    // The lambda reads the store and the island through `this`. The loop is the last member
    // declared, so it is destroyed first and can't run over parts that are already gone.
    loop = std::make_unique<ObservationLoop>([this, widget, recorder] {
        const bool welcomeOpen = store->welcomeOpen();
        // While the welcome is open, the island is told which build it offers. The offer can be
        // absent even then, in which case no build is reported.
        if (welcomeOpen)
            if (const auto offered = store->offered())
                island->setShownBuild(offered->build);
        // One reason is enough for quiet: with the welcome closed and no recording, a busy
        // dictation widget alone still makes it true.
        const bool quiet = welcomeOpen || !widget->isIdle() || recorder->active();
        island->model()->setInstalls(store->installsItself());
        island->set(store->pending(), quiet);
    });
    // These four signals cover the inputs read above: the offer, the welcome, the dictation widget
    // and the recorder. A new input in the lambda needs its own watch here, or the island won't
    // follow it.
    loop->watch(store.get(), &UpdateStore::phaseChanged);
    loop->watch(store.get(), &UpdateStore::welcomeOpenChanged);
    loop->watch(widget, &DictationWidget::stateChanged);
    loop->watch(recorder, &CaptureStore::stateChanged);
}

// Members go in reverse order of declaration: the loop first and the island's buttons last, after
// the controller that points to them.
UpdatesAssembly::~UpdatesAssembly() = default;

} // namespace Velto
