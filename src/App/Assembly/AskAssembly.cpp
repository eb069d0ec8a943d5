#include "App/Assembly/AskAssembly.h"

#include "App/Assembly/CaptureAssembly.h"
#include "App/Assembly/DictationAssembly.h"
#include "App/Assembly/NotesAssembly.h"
#include "App/Assembly/PanelView.h"
#include "App/Assembly/SharedParts.h"
#include "Features/Shell/Navigation.h"
#include "Auth/SessionStore.h"
#include "Design/Theme.h"
#include "Features/Ask/AskPageHost.h"
#include "Features/Ask/AskStore.h"
#include "Features/Capture/CaptureStore.h"
#include "Features/Capture/RecordingHardware.h"
#include "Features/Dictation/Focus/AccessibilityWake.h"
#include "Features/Dictation/Keys/KeyPicker.h"
#include "Features/Dictation/Session/DictationTyping.h"
#include "Features/Notes/NotesStore.h"
#include "Features/Permissions/Permissions.h"
#include "Features/Settings/Store/Settings.h"
#include "Features/Spotter/ServiceProactiveEngine.h"
#include "Features/Spotter/SettingsPane/SpotterSettingsPane.h"
#include "Features/Spotter/SpotterController.h"
#include "Features/Spotter/SpotterPanelModel.h"
#include "Features/Spotter/SpotterScreen.h"
#include "Platform/Accessibility/AtspiDesktop.h"
#include "Platform/Audio/PulseCapture.h"
#include "Platform/Dialogs/OpenDialog.h"
#include "Platform/Keys/HotKeys.h"
#include "Platform/Keys/PortalChord.h"
#include "Platform/Keys/QtLocalKeyMonitor.h"
#include "Platform/Keys/SessionKind.h"
#include "Platform/Keys/X11KeySource.h"
#include "Platform/Services.h"
#include "Platform/Windows/EdgePanel.h"
#include "Platform/Windows/FloatingPanel.h"

#include <QtCore/QPointer>

namespace Velto {

namespace {

// Spotter's global keys on Wayland: the desktop holds them, offered once
// with what the key map holds.
std::unique_ptr<Platform::Keys::HotKeys> spotterPortalKeys(Platform::Keys::WaylandKeySource &source,
                                                           QPointer<SpotterKeyMap> keys)
{
    const auto id = &SpotterController::hotKeyId;
    return source.createHotKeys(
        {{id(SpotterAction::toggle), QStringLiteral("toggle"), QStringLiteral("Show or hide Velto Spotter")},
         {id(SpotterAction::listen), QStringLiteral("listen"), QStringLiteral("Start or stop Spotter listening")},
         {id(SpotterAction::ask), QStringLiteral("ask"), QStringLiteral("Ask Spotter about the screen")}},
        [keys](int hotKey) -> std::optional<std::pair<int, quint32>> {
            for (SpotterAction action : spotterActions) {
                const SpotterShortcut s = keys ? keys->shortcut(action) : SpotterKeyMap::defaultShortcut(action);
                if (SpotterController::hotKeyId(action) == hotKey && s.keyCode)
                    return std::pair{int(*s.keyCode), s.modifiers};
            }
            return std::nullopt;
        });
}

} // namespace

AskAssembly::AskAssembly(SharedParts &shared, CaptureAssembly &capture, NotesAssembly &notes,
                         DictationAssembly &dictation, Navigation &navigation, SpotterHandovers &handovers)
{
    Platform::Services &services = shared.services;
    // A task ticked in an answer goes through the notes store when it holds
    // the note.
    shared.ask->setNotes(notes.notes.get());
    openDialog = std::make_unique<Platform::FileOpenDialog>();
    {
        AskPageHost::Deps deps;
        deps.store = shared.ask.get();
        deps.kit = {shared.clock, shared.clipboard.get(), services.urlOpener.get()};
        deps.picker = openDialog.get();
        deps.defaults = shared.defaults;
        deps.forceLegacy = shared.capabilities.forceLegacy();
        deps.settings = shared.settings.get();
        deps.webBase = shared.baseUrls.web;
        deps.initials = [session = shared.session.get()] {
            const auto user = session->user();
            return user ? user->initials() : QString();
        };
        deps.navigation = &navigation;
        host = std::make_unique<AskPageHost>(std::move(deps));
    }
    // Ctrl+J: the Ask box of the note on screen, or the Ask page's composer.
    QObject::connect(&navigation, &Navigation::noteAskFocusRequested, shared.ask.get(),
                     [ask = shared.ask.get()] { ask->setFocusRequest(QUuid::createUuid()); });
    QObject::connect(&navigation, &Navigation::askComposerFocusRequested, shared.ask.get(),
                     [ask = shared.ask.get()] { ask->setComposerFocusRequest(QUuid::createUuid()); });

    {
        SpotterController::Parts parts;
        if (capture.desktop && dictation.typing) {
            // Spotter reads the front window over the same accessibility bus
            // the dictation's probe wakes.
            parts.screen =
                std::make_unique<SpotterScreen>(*capture.desktop, capture.desktop->ownPid(), dictation.typing->wake());
        }
        if (RecordingHardware *recording = shared.recording) {
            // Spotter's own ears: the dictation's kind of microphone engine,
            // the computer's audio as recordings tap it, and the live words'
            // service.
            parts.ears.mic = dictation.capture.get();
            parts.ears.system = &recording->system;
            parts.ears.permission = shared.flowMic;
            parts.ears.clock = shared.clock;
            parts.ears.words = shared.liveWords();
            // With ears to hear the meeting, Spotter can speak up on its own.
            parts.proactive = std::make_unique<ServiceProactiveEngine>(shared.api(), shared.clock);
        }
        spotter = std::make_unique<SpotterController>(shared.settings.get(), capture.capture.get(), shared.api(),
                                                      shared.defaults, &handovers, std::move(parts));
    }
    if (auto *x11 = dynamic_cast<Platform::Keys::X11KeySource *>(shared.systemKeys->source.get()))
        spotterKeys = x11->createHotKeys();
    else if (auto *wayland = dynamic_cast<Platform::Keys::WaylandKeySource *>(shared.systemKeys->source.get()))
        spotterKeys = spotterPortalKeys(*wayland, spotter->keys());
    {
        QQmlEngine *engine = shared.engine.get();
        QPointer<SpotterController> controller(spotter.get());
        Platform::Clock *clock = shared.clock;
        Platform::UrlOpener *opener = services.urlOpener.get();
        // The panels are this unit's, so the shared parts (the clipboard, the
        // permissions) outlive them.
        const SharedParts *parts = &shared;
        spotterPanels = std::make_unique<Platform::WindowEdgePanels>(
            [parts, engine, controller, clock, opener](Platform::EdgeWindow &window) {
                window.setTitle(QStringLiteral("Velto Spotter"));
                // Its pill's round ends are the window's corners where it is opaque.
                window.setSurface({}, 26);
                auto *model =
                    new SpotterPanelModel(controller, AskViewKit::Deps{clock, parts->clipboard.get(), opener}, &window);
                // The tour's demos wait on the app's clock and read
                // permissions through holders of their own.
                model->tour()->kit()->setDeps({clock, [parts] { return parts->makePermissions(); }});
                showPanelView(window, engine, QStringLiteral("qrc:/qt/qml/Velto/Spotter/SpotterView.qml"), model);
            },
            Platform::WindowEdgePanels::WindowMaker{}, shared.floatingLook(Design::Theme::dialogFill()));
        SpotterController::Deps deps;
        deps.panels = spotterPanels.get();
        deps.screens = shared.screens.get();
        deps.anchorStore = shared.defaults;
        deps.hotKeys = spotterKeys.get();
        deps.localKeys = shared.localKeys.get();
        deps.recordingKeys = [pickers = QPointer<KeyPickerActivity>(shared.keyPickers.get())] {
            return pickers && pickers->active() > 0;
        };
        spotter->setDeps(std::move(deps));
    }
    // Spotter's own view model for the settings page's Spotter pane; its
    // recorder counts among the key pickers, so the dictation key and the
    // panel's keys stand aside while it records.
    spotterPane = std::make_unique<SpotterSettingsPane>(
        spotter.get(), *shared.localKeys, [pickers = QPointer<KeyPickerActivity>(shared.keyPickers.get())](int delta) {
            if (pickers)
                pickers->add(delta);
        });
    spotterPane->setObjectName(QStringLiteral("spotterPane"));
}

AskAssembly::~AskAssembly()
{
    // Spotter's panel draws with the app's engine: it goes first.
    spotter->setDeps({});
}

} // namespace Velto
