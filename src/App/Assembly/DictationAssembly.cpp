/*
 * Builds the whole of dictation once, in the constructor, and joins its parts by raw pointers,
 * callbacks and Qt signals. Local parts such as the recogniser and the microphone come first;
 * their addresses are gathered into one DictationDeps, which is moved into the controller, and the
 * store, page and settings pane are then built over that controller. Callbacks made before the
 * controller exists look it up when they are called, so they must cope with its being null. The
 * parts are owned here and lent to one another, so the order of the build steps, and of the
 * members in the class, matters. The island is left out of the constructor and built by a separate
 * later call.
 */
#include "App/Assembly/DictationAssembly.h"

#include "App/Assembly/SharedParts.h"
#include "Features/Shell/Navigation.h"
#include "Auth/SessionStore.h"
#include "Backend/APIWarmth.h"
#include "Features/Ask/AskStore.h"
#include "Features/Dictation/Circle/CircleTrail.h"
#include "Features/Dictation/Cloud/CloudStream.h"
#include "Features/Dictation/Cloud/StreamOpener.h"
#include "Features/Dictation/Foundation/DictationFiles.h"
#include "Features/Dictation/Foundation/DictationLog.h"
#include "Features/Dictation/Format/Polish.h"
#include "Features/Dictation/HUD/DictationWidget.h"
#include "Features/Dictation/HUD/IslandController.h"
#include "Features/Dictation/HUD/IslandViews.h"
#include "Features/Dictation/Keys/DefaultKey.h"
#include "Features/Dictation/Keys/DictationShortcut.h"
#include "Features/Dictation/Keys/KeyPicker.h"
#include "Features/Dictation/Keys/KeySensor.h"
#include "Features/Dictation/Keys/TypingConsent.h"
#include "Features/Dictation/Mic/DictationMic.h"
#include "Features/Dictation/Page/DictationPageHost.h"
#include "Features/Dictation/Page/DictationSamples.h"
#include "Features/Dictation/Records/DictationStore.h"
#include "Features/Dictation/Records/DictationSync.h"
#include "Features/Dictation/Session/DictationCircles.h"
#include "Features/Dictation/Session/DictationController.h"
#include "Features/Dictation/Session/DictationTyping.h"
#include "Features/Dictation/Session/ShortcutPresses.h"
#include "Features/Dictation/SettingsPane/DictationPane.h"
#include "Features/Dictation/Speech/LocalDraft.h"
#include "Features/Permissions/Permissions.h"
#include "Features/Settings/Store/Settings.h"
#include "Platform/Accessibility/X11RunningApps.h"
#include "Platform/Apps/AppIcons.h"
#include "Platform/Audio/MicPermission.h"
#include "Platform/Audio/PulseCapture.h"
#include "Platform/Audio/SleepWatch.h"
#include "Platform/Keys/KeyboardLayout.h"
#include "Platform/Keys/SessionKind.h"
#include "Platform/Language/Cld2LanguageRecognizer.h"
#include "Platform/Permissions/PermissionProbe.h"
#include "Platform/Screen/Ticker.h"
#include "Platform/Screen/X11ScreenGrabber.h"
#include "Platform/Services.h"
#include "Platform/Speech/MoonshineRecognizer.h"
#include "Platform/Tones/PulseToneOutput.h"
#include "Platform/WebSocket/WebSocket.h"
#include "Platform/Windows/FloatingPanel.h"

#include <QtCore/QPointer>
#include <QtGui/QGuiApplication>

namespace Velto {

// The order of the steps is a rule. buildSeams() lends out the microphone and draft that
// buildMicrophone() made, buildController() consumes the deps, and buildPage() and buildPane()
// dereference the controller and the store. The key target comes last and needs only the shared
// settings and key pickers.
DictationAssembly::DictationAssembly(SharedParts &shared, Navigation &navigation) : m_shared(shared)
{
    followLayout();
    buildMicrophone();
    DictationDeps deps = buildSeams(navigation);
    buildController(std::move(deps), navigation);
    buildPage(navigation);
    buildPane(navigation);
    keyTarget = std::make_unique<KeyPickerTarget>(
        [settings = QPointer<Settings>(shared.settings.get())](DictationKey key) {
            // The QPointer turns null once the settings object is destroyed, so a key picked after
            // that is dropped rather than written through a dangling pointer.
            if (settings)
                settings->setDictationKey(key);
        },
        shared.keyPickers.get());
}

// Runs first, and does nothing when the system keys carry no keyboard layout; the default
// dictation key is then not touched from here.
void DictationAssembly::followLayout()
{
    SharedParts &shared = m_shared;
    if (Platform::Keys::KeyboardLayout *layout = shared.systemKeys->layout.get()) {
        DictationKeys::followLayout(*layout, shared.settings.get(),
                                    [settings = shared.settings.get()](DictationKey key) {
                                        // A change of layout writes the default key, while a
                                        // picker's choice goes through setDictationKey(). Keeping
                                        // the two setters apart lets the default move without this
                                        // callback writing over what the user chose.
                                        settings->setDefaultDictationKey(key);
                                    });
    }
}

// Makes the recogniser before the draft and the sound parts before the microphone, since the later
// ones take raw pointers to the earlier. The header declares them in the same order, so on
// destruction the borrowers go first; keep both orders in step when adding a part.
void DictationAssembly::buildMicrophone()
{
    SharedParts &shared = m_shared;
    Platform::Services &services = shared.services;
    recognizer = std::make_unique<Platform::MoonshineRecognizer>();
    localDraft = std::make_unique<LocalDraft>(recognizer.get(), *services.clock, *shared.dictationLog,
                                              LocalDraft::Options{shared.capabilities.forceLegacy()});
    languageRecognizer = std::make_unique<Platform::Language::Cld2LanguageRecognizer>();
    capture = std::make_unique<Platform::PulseCaptureBackend>();
    input = std::make_unique<Platform::PulseInputReader>();
    sleep = std::make_unique<Platform::LogindSleepWatch>();
    mic = std::make_unique<DictationMic>(DictationMic::Hardware{capture.get(), input.get(), shared.micPermission.get(),
                                                                sleep.get(), shared.clock},
                                         *shared.dictationLog);
}

// Collects what the controller is built on, making the parts this class owns along the way. The
// result holds mostly borrowed pointers into this object and the shared parts, so it is meant to
// be handed straight to buildController() and not kept.
DictationDeps DictationAssembly::buildSeams(Navigation &navigation)
{
    SharedParts &shared = m_shared;
    Platform::Services &services = shared.services;
    DictationDeps deps{DictationFiles(services.paths)};
    deps.log = shared.dictationLog.get();
    deps.clock = shared.clock;
    deps.keys = shared.systemKeys->source.get();
    deps.keyPickers = shared.keyPickers.get();
    // Where the sensor can hold no key, the desktop's own shortcut can be
    // set up (GNOME on Wayland); it is offered while no other key works.
    shortcut = std::make_unique<DictationShortcut>(
        shared.systemKeys->desktopShortcut.get(),
        [this] {
            // The controller is built after this shortcut, so until then the answer is false.
            // Afterwards the sensor must be both armed and watching: one that is armed but not
            // watching still counts as no working key.
            const KeySensor *sensor = controller ? controller->sensor() : nullptr;
            return sensor && sensor->armed() && sensor->watching();
        },
        shared.dictationLog.get());
    deps.shortcut = shortcut.get();
    deps.defaults = shared.defaults;
    deps.api = shared.api();
    apiWarmth = std::make_unique<ProcessWarmth>();
    deps.warmth = apiWarmth.get();
    deps.draft = localDraft.get();
    // The same flag was given to LocalDraft in buildMicrophone(), so the draft and the controller
    // agree on which kind of draft is in use.
    deps.legacyDraft = shared.capabilities.forceLegacy();
    deps.mic = shared.micPermission.get();
    appIcons = std::make_unique<Platform::Apps::DesktopEntryIcons>();
    // Without a probe the permissions member stays null and the deps keep their initial value for
    // it.
    if (shared.permissionProbe) {
        // The key arms on, and settings open through, the permissions
        // holder the menu and the onboarding show.
        permissions = shared.makePermissions();
        deps.permissions = permissions.get();
    }
    deps.microphone = mic.get();
    deps.grabber = shared.screenGrabber.get();
    deps.languages = languageRecognizer.get();
    deps.capabilitiesLine = shared.capabilities.line();
    deps.widget.icons = appIcons.get();
    deps.widget.makeTones = [] { return std::make_unique<Platform::PulseToneOutput>(); };
    // May return without making anything, leaving consent null; the typing block set below then
    // reports accessibility. It reads the member at call time, not a copy taken here.
    buildTyping(deps, navigation);
    // The cause a failed dictation names is the one that holds.
    deps.widget.typingBlock = [this] { return consent ? consent->block() : TypingBlock::accessibility; };
    // Circles drawn while dictating are pictured and pasted after the words;
    // the rules saved per application or site steer each dictation.
    circles = std::make_unique<DictationCircles>(*shared.screens, *shared.screenGrabber, *services.clock,
                                                 *shared.dictationLog, shared.screenShare.get());
    circles->wire(deps);
    deps.outputRule = savedOutputRules(shared.settings.get());
    // Each session streams on a real socket to the speech host, and its
    // polish while speaking goes to the service's clean-up.
    deps.streams = std::make_shared<Cloud::SocketStreams>(
        std::make_shared<Platform::SystemWebSockets>(), *services.clock, shared.baseUrls.speech,
        [log = shared.dictationLog.get()](const QString &line) { log->append(line); });
    deps.earlyPolish = std::make_shared<const Polish>(shared.api(), shared.clock, shared.dictationLog.get());
    return deps;
}

// Makes the typing stack, and the consent that goes with it only where the desktop offers a remote
// keyboard. Both members can therefore be null after this, and other steps test consent before
// using it.
void DictationAssembly::buildTyping(DictationDeps &deps, Navigation &navigation)
{
    SharedParts &shared = m_shared;
    Platform::Services &services = shared.services;
    if (!shared.recording)
        return;
    // The running app types dictations into the focused field.
    typing = std::make_unique<DictationTyping>(*shared.systemKeys->poster, *services.clock, *shared.dictationLog);
    typing->wire(deps);
    // On Wayland the desktop lends its keyboard to type with, once
    // the user is signed in and not dictating (TypingConsent.h).
    if (Platform::Keys::RemoteKeyboard *keyboard = shared.systemKeys->remoteKeyboard.get()) {
        TypingConsent::Deps consentDeps;
        consentDeps.keyboard = keyboard;
        consentDeps.clock = services.clock.get();
        consentDeps.signedIn = [session = shared.session.get()] {
            return session->state() == SessionStore::State::SignedIn;
        };
        consentDeps.dictating = [this] {
            // Consent is made before the controller, so a question asked in between is answered as
            // not dictating. Later, idle and done count as not dictating and every other phase
            // counts as dictating.
            if (!controller)
                return false;
            const DictationController::Phase phase = controller->phase();
            return phase != DictationController::Phase::idle && phase != DictationController::Phase::done;
        };
        consentDeps.navigation = &navigation;
        consent = std::make_unique<TypingConsent>(std::move(consentDeps));
        consent->setObjectName(QStringLiteral("typingConsent"));
        // Signing in or out makes consent look again at its conditions. The other trigger, the
        // dictation phase, is connected in buildController(), once there is a controller to listen
        // to.
        QObject::connect(shared.session.get(), &SessionStore::stateChanged, consent.get(), &TypingConsent::update);
    }
}

// The controller comes first because the store takes its forgetting operation from the
// controller's forget stage. The store starts with sample sessions, dated from the clock's present
// time, when that capability is on, and with none otherwise.
void DictationAssembly::buildController(DictationDeps deps, Navigation &navigation)
{
    SharedParts &shared = m_shared;
    Platform::Services &services = shared.services;
    // The controller and its stages are built together over these seams.
    controller = assembleDictation(std::move(deps), shared.settings.get(), shared.session.get());
    // Deletes on the dictation page erase this computer's copies too.
    store = std::make_unique<DictationStore>(
        shared.capabilities.sampleHistory()
            ? std::optional(DictationSamples::sessions(services.clock->now(), QTimeZone::systemTimeZone()))
            : std::nullopt,
        DictationStore::Operations::fromApi(shared.api()), controller->forgetStage()->forgetting());

    DictationController *c = controller.get();
    if (consent) {
        QObject::connect(c, &DictationController::phaseChanged, consent.get(), &TypingConsent::update);
        // The raw pointer holds because consent is declared before the controller and so is
        // destroyed after it.
        c->widget()->onAskAgain = [consent = consent.get()] { consent->askAgain(); };
    }
    // The sensor can be null, and then there is no hold mode to follow. Where there is one, a
    // change can alter what the shortcut's callback answers, so the shortcut is refreshed.
    if (c->sensor())
        QObject::connect(c->sensor(), &KeySensor::holdModeChanged, shortcut.get(), &DictationShortcut::refresh);
    presses = std::make_unique<ShortcutPresses>(*shared.session, c->arming(), navigation, *shared.dictationLog);
}

// Needs the controller, store, shortcut and consent of the earlier steps. The page reads live
// values through callbacks, and the connections at the end tell it when to read them again.
void DictationAssembly::buildPage(Navigation &navigation)
{
    SharedParts &shared = m_shared;
    DictationController *c = controller.get();
    DictationPageHost::Deps page;
    page.store = store.get();
    page.settings = shared.settings.get();
    page.pickers = shared.keyPickers.get();
    page.phase = [c] { return c->phase(); };
    page.draftUnavailable = [c] { return c->draftUnavailableText(); };
    page.armedKey = [this] { return armedKey(); };
    page.shortcut = shortcut.get();
    // Null on X11 and wherever the typing stack was not built.
    page.consent = consent.get();
    page.typingUnavailable = [keys = shared.systemKeys.get()] {
        // Only the desktop's keyboard has something to say: it is asked for
        // once signed in, and may be refused.
        return keys->remoteKeyboard ? keys->poster->cantPost() : QString();
    };
    page.loadLocal = [store = store.get(), c] { return store->loadLocal(*c->history()); };
    page.navigation = &navigation;
    page.now = [clock = shared.clock] { return clock->now().toLocalTime(); };
    page.clipboard = shared.clipboard.get();
    pageHost = std::make_unique<DictationPageHost>(std::move(page));
    DictationPageHost *host = pageHost.get();
    // The host is declared after the controller, so it is destroyed first, and Qt drops these
    // connections with it.
    QObject::connect(c, &DictationController::phaseChanged, host, &DictationPageHost::phaseChanged);
    if (c->sync())
        QObject::connect(c->sync(), &DictationSync::stored, host, &DictationPageHost::synced);
    QObject::connect(c, &DictationController::draftUnavailableChanged, host, &DictationPageHost::update);
    if (c->sensor())
        QObject::connect(c->sensor(), &KeySensor::holdModeChanged, host, &DictationPageHost::update);
    if (Platform::Keys::RemoteKeyboard *keyboard = shared.systemKeys->remoteKeyboard.get())
        QObject::connect(keyboard, &Platform::Keys::RemoteKeyboard::stateChanged, host, &DictationPageHost::update);
}

// Comes after buildSeams(), whose application icons and shortcut it borrows. The draft note, hold
// mode and shortcut all lead to the same changed() call, so the pane has one way of refreshing
// whatever the cause.
void DictationAssembly::buildPane(Navigation &navigation)
{
    SharedParts &shared = m_shared;
    Platform::Services &services = shared.services;
    DictationController *c = controller.get();
    // Dictation's own view model for the settings page's Dictation pane.
    DictationPane::Deps paneDeps;
    paneDeps.settings = shared.settings.get();
    paneDeps.store = store.get();
    paneDeps.draftNote = [c] { return c->draftUnavailable(); };
    paneDeps.keyPickers = shared.keyPickers.get();
    runningApps = std::make_unique<Platform::Accessibility::X11RunningApps>();
    paneDeps.runningApps = runningApps.get();
    paneDeps.appIcons = appIcons.get();
    paneDeps.files = DictationFiles(services.paths);
    paneDeps.urlOpener = services.urlOpener.get();
    paneDeps.web = shared.baseUrls.web;
    paneDeps.navigation = &navigation;
    paneDeps.armedKey = [this] { return armedKey(); };
    pane = std::make_unique<DictationPane>(std::move(paneDeps));
    pane->setObjectName(QStringLiteral("dictationPane"));
    QObject::connect(c, &DictationController::draftUnavailableChanged, pane.get(), &DictationPane::changed);
    if (KeySensor *sensor = c->sensor())
        QObject::connect(sensor, &KeySensor::holdModeChanged, pane.get(), &DictationPane::changed);
    QObject::connect(shortcut.get(), &DictationShortcut::changed, pane.get(), &DictationPane::changed);
}

// Defaulted here rather than in the header, where most member types are only forward declared:
// unique_ptr needs the complete type to delete it. Members go in reverse order of declaration, so
// the island, pane and page go before the controller, and the controller before the parts it
// borrows.
DictationAssembly::~DictationAssembly() = default;

// The page and the pane both call this, so they name the same key. It is worked out afresh each
// time from the sensor, the chosen key and the desktop shortcut; a missing controller is passed on
// as a null sensor.
ArmedKey DictationAssembly::armedKey() const
{
    return armedKeyOf(controller ? controller->sensor() : nullptr, m_shared.settings->dictationKey(), shortcut.get());
}

// A second call returns at once because the island is already set. On the "xcb" platform the first
// call builds it; on "wayland" each call returns and the island members stay empty.
void DictationAssembly::buildIsland()
{
    // Wayland gives a client no place at the screen's top edge: there the
    // island is not shown.
    if (island || QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    // Kept as a member because the island controller is given bare pointers to its screens, panels
    // and ticker. The parts and the views are declared before the island, so they outlive it.
    islandParts = m_shared.makeIslandParts();
    islandViews = std::make_unique<IslandViews>(m_shared.engine.get());
    island = std::make_unique<IslandController>(IslandController::Deps{
        controller->widget(), islandParts.screens.get(), islandParts.panels.get(), m_shared.clock,
        islandParts.ticker.get(), IslandLayout(),
        [views = islandViews.get()](IslandModel *model, QSizeF stage) { return views->make(model, stage); }});
}

} // namespace Velto
