#include "App/TrayMenuModel.h"

#include "App/Assembly/CaptureAssembly.h"
#include "Features/Shell/Navigation.h"
#include "Auth/SessionStore.h"
#include "Features/Capture/CaptureStore.h"
#include "Features/Capture/RecordingFiles.h"
#include "Features/Uploads/UploadCenter.h"
#include "Features/Dictation/HUD/DictationWidget.h"
#include "Features/Dictation/Foundation/DictationLog.h"
#include "Features/Dictation/SelfTest/DictationCheck.h"
#include "Features/Dictation/Session/DictationController.h"
#include "Features/Dictation/Session/DictationTyping.h"
#include "Features/Meetings/MeetingDetector.h"
#include "Features/Permissions/Permissions.h"
#include "Features/Settings/Store/Settings.h"
#include "Features/Spotter/SpotterController.h"
#include "Features/Spotter/SpotterShortcut.h"
#include "Features/Update/UpdateStore.h"
#include "Platform/Clock.h"
#include "Platform/Autostart/Autostart.h"

#include <QtGui/QWindow>

#include <chrono>

namespace Velto {

namespace {
using Kind = MenuItem::Kind;
using Action = MenuItem::Action;

MenuItem text(const QString &title)
{
    return {Kind::text, title, Action::none, false, {}};
}
MenuItem button(const QString &title, Action action, const QString &shortcut = {})
{
    return {Kind::button, title, action, false, shortcut};
}
MenuItem toggle(const QString &title, Action action, bool on)
{
    return {Kind::toggle, title, action, on, {}};
}
MenuItem separator()
{
    return {Kind::separator, {}, Action::none, false, {}};
}
} // namespace

TrayMenuModel::TrayMenuModel(Parts parts, Permissions *permissions, Platform::Clock *clock,
                             Platform::Autostart *autostart, QObject *parent)
    : QObject(parent), m_parts(parts), m_permissions(permissions), m_clock(clock), m_autostart(autostart)
{
    // The palette and the Dictation settings ask the app; the check runs here.
    connect(m_parts.navigation, &Navigation::dictationCheckRequested, this, &TrayMenuModel::checkDictation);
}

QList<MenuItem> TrayMenuModel::build(const MenuInputs &in)
{
    QList<MenuItem> out;
    out << text(in.status);
    if (in.uploadsLine)
        out << text(*in.uploadsLine);
    if (in.permissionFix)
        out << button(*in.permissionFix, Action::permissionFix);
    out << separator();
    if (!in.recording) {
        out << (in.offerLabel ? button(*in.offerLabel, Action::recordOffer)
                              : button(QStringLiteral("Record now"), Action::recordNow));
        out << separator();
    } else {
        out << button(in.paused ? QStringLiteral("Resume") : QStringLiteral("Pause"), Action::togglePause)
            << button(QStringLiteral("Stop and save"), Action::stop) << separator();
    }
    if (in.updateLine) {
        out << (in.updateInstalling ? text(*in.updateLine) : button(*in.updateLine, Action::update));
        out << separator();
    }
    if (in.signedIn && in.spotterAllowed && in.spotterOn) {
        const QString title = in.spotterVisible ? QStringLiteral("Hide Velto Spotter")
                                                : QStringLiteral("Velto Spotter");
        // A key is named only when one is bound.
        out << button(in.spotterShortcut.isEmpty() ? title : title + QStringLiteral(" (") + in.spotterShortcut + u')',
                      Action::spotter);
        if (!in.spotterLearned)
            out << button(QStringLiteral("Learn Velto Spotter"), Action::learnSpotter);
    }
    // No key beside "Open Velto": none reaches the app from outside its
    // window, and inside it Ctrl+Shift+O starts a new chat.
    out << button(QStringLiteral("Open Velto"), Action::open);
    // Window managers keep Alt+click on the tray for themselves, so the
    // dictation check is a plain item; the test call card stays behind Alt.
    out << button(QStringLiteral("Check dictation here"), Action::checkDictation);
    if (in.alternateHeld)
        out << button(QStringLiteral("Show a test call card"), Action::testCallCard);
    out << separator() << toggle(QStringLiteral("Notice calls"), Action::noticeCalls, in.noticeCalls)
        << toggle(QStringLiteral("Record without asking"), Action::recordWithoutAsking, in.recordWithoutAsking)
        << toggle(QStringLiteral("Open at login"), Action::openAtLogin, in.openAtLogin) << separator()
        << button(QStringLiteral("Quit Velto"), Action::quit, keyLabel(quitKeys()));
    return out;
}

std::optional<QString> TrayMenuModel::permissionFix(bool recording, int watch, bool accessibilityOn)
{
    using W = MeetingDetector::Watch;
    if (recording)
        return std::nullopt;
    if (watch == int(W::watching) && !accessibilityOn)
        return QStringLiteral("Calls in a browser need Accessibility…");
    if (watch == int(W::noMicrophone))
        return QStringLiteral("Allow the microphone…");
    return std::nullopt;
}

QString TrayMenuModel::defaultSpotterShortcut()
{
    return SpotterShortcut{quint16(42), SpotterShortcut::super, QStringLiteral("\\")}.label();
}

QKeySequence TrayMenuModel::quitKeys()
{
    return QKeySequence(Qt::CTRL | Qt::Key_Q);
}

QString TrayMenuModel::keyLabel(const QKeySequence &keys)
{
    return keys.toString(QKeySequence::NativeText);
}

MenuInputs TrayMenuModel::inputs(bool alternateHeld) const
{
    MenuInputs in;
    in.alternateHeld = alternateHeld;
    const CaptureStore *capture = m_parts.capture;
    const MeetingDetector *meetings = m_parts.meetings;
    in.recording = capture->active();
    in.paused = capture->state() == CaptureStore::State::paused;
    in.status = meetings->statusLine(RecordingFiles::clock(qint64(capture->elapsedSeconds()) * 1000), in.paused);
    in.uploadsLine = m_parts.uploads->menuLine();
    in.permissionFix = permissionFix(in.recording, int(meetings->watch()), meetings->accessibilityOn());
    if (const auto offer = meetings->offer())
        in.offerLabel = offer->recordLabel();

    const UpdateStore *updates = m_parts.updates;
    in.updateLine = updates->menuLine();
    using K = UpdateStore::Phase::Kind;
    const K kind = updates->phase().kind;
    in.updateInstalling = kind == K::downloading || kind == K::verifying || kind == K::unpacking
                          || kind == K::restarting;

    const SpotterController *spotter = m_parts.spotter;
    in.signedIn = m_parts.session->state() == SessionStore::State::SignedIn;
    in.spotterAllowed = spotter->allowed();
    in.spotterOn = m_parts.settings->spotterOn();
    in.spotterVisible = spotter->visible();
    in.spotterLearned = spotter->learned();
    // The key as bound: the desktop's words on Wayland, none when it bound none.
    in.spotterShortcut = spotter->hasKey(SpotterAction::toggle) ? spotter->label(SpotterAction::toggle) : QString();

    in.noticeCalls = m_parts.settings->noticeCalls();
    in.recordWithoutAsking = m_parts.settings->recordWithoutAsking();
    in.openAtLogin = m_autostart && m_autostart->enabled();
    return in;
}

void TrayMenuModel::choose(MenuItem::Action action)
{
    Settings *settings = m_parts.settings;
    switch (action) {
    case Action::none: return;
    case Action::permissionFix: {
        const MeetingDetector *meetings = m_parts.meetings;
        const auto fix = permissionFix(m_parts.capture->active(), int(meetings->watch()), meetings->accessibilityOn());
        if (!fix || !m_permissions)
            return;
        // The desktop has no trust prompt of its own: the microphone's fix
        // leads to its settings; Accessibility's switches reading other
        // applications on, then opens its settings.
        if (meetings->watch() == MeetingDetector::Watch::noMicrophone)
            m_permissions->requestMicrophone();
        else
            m_permissions->openAccessibility();
        // No settings program answered: say what to do by hand, where the
        // menu's other reports appear.
        if (!m_permissions->help().isEmpty())
            m_parts.dictationController->widget()->set(WidgetState::Error{m_permissions->help(), std::nullopt});
        return;
    }
    case Action::recordOffer:
        if (const auto offer = m_parts.meetings->offer())
            m_parts.meetings->record(*offer, true);
        return;
    case Action::recordNow: {
        CaptureStore *capture = m_parts.capture;
        m_parts.recording->startRecording();
        // A refused start says why in the main window, so the sentence
        // reaches the screen from the tray too; the refusal may come at once
        // or once the microphone has been tried.
        auto refused = [capture] { return !capture->active() && !capture->error().isEmpty(); };
        if (refused()) {
            if (open)
                open();
        } else if (capture->state() == CaptureStore::State::starting) {
            auto link = std::make_shared<QMetaObject::Connection>();
            *link = connect(capture, &CaptureStore::stateChanged, this, [this, capture, link, refused] {
                if (capture->state() == CaptureStore::State::starting)
                    return;
                disconnect(*link);
                if (refused() && open)
                    open();
            });
        }
        return;
    }
    case Action::togglePause: m_parts.capture->togglePause(); return;
    case Action::stop: m_parts.recording->stopRecording(); return;
    case Action::update:
        m_parts.updates->openWelcome();
        if (open)
            open();
        return;
    case Action::spotter:
        if (m_parts.spotter->visible())
            m_parts.spotter->hide();
        else
            m_parts.spotter->show();
        return;
    case Action::learnSpotter: m_parts.spotter->startLearning(); return;
    case Action::open:
        if (open)
            open();
        return;
    case Action::testCallCard: m_parts.meetings->showTestPrompt(); return;
    case Action::checkDictation: checkDictation(); return;
    case Action::noticeCalls: settings->setNoticeCalls(!settings->noticeCalls()); return;
    case Action::recordWithoutAsking: settings->setRecordWithoutAsking(!settings->recordWithoutAsking()); return;
    case Action::openAtLogin: settings->setLaunchAtLogin(!(m_autostart && m_autostart->enabled())); return;
    case Action::quit:
        if (quit)
            quit();
        return;
    }
}

void TrayMenuModel::bindKeys(QWindow *window)
{
    if (!window)
        return;
    // The window's own Shortcut: Qt Quick's keys are matched there, not by
    // widget shortcuts.
    window->setProperty("quitKeys", quitKeys().toString(QKeySequence::PortableText));
    connect(window, SIGNAL(quitRequested()), this, SLOT(quitFromWindow()));
}

void TrayMenuModel::quitFromWindow()
{
    choose(Action::quit);
}

void TrayMenuModel::checkDictation()
{
    spawn(runCheck(this));
}

QCoro::Task<> TrayMenuModel::runCheck(QPointer<TrayMenuModel> self)
{
    // A short pause, so the menu is gone and the field under it has the
    // focus again.
    if (self && self->m_clock) {
        try {
            auto pause = self->m_clock->sleep(std::chrono::milliseconds(checkDelayMs));
            co_await std::move(pause);
        } catch (...) {
        }
    }
    if (!self)
        co_return;
    DictationTyping *typing = self->m_parts.dictationTyping;
    Platform::Clock *clock = self->m_clock;
    // The island, looked for again after every wait: it goes with the app.
    const QPointer<DictationWidget> hud = self->m_parts.dictationController->widget();
    const auto show = [hud](const QString &text, bool stays = false) {
        if (hud)
            hud->set(WidgetState::Error{text, std::nullopt, stays});
    };
    if (!typing || !clock) {
        // Only a run without this computer's keys and accessibility (a
        // simulated desktop) has nothing to type through.
        show(QStringLiteral("Dictation can't type in this run, so there is nothing to check."));
        co_return;
    }
    if (!self->m_checkLog)
        self->m_checkLog = std::make_shared<DictationLog>(DictationCheck::logFile(self->m_parts.dictationLog->file()));
    const std::shared_ptr<DictationLog> log = self->m_checkLog;
    DictationCheck::Seams seams = DictationCheck::seams(*typing->inserter(), *typing->probe());
    seams.tell = [show](const QString &text) { show(text, true); };
    // Chosen in the palette or Settings, Velto's own window is in front:
    // the field the user means is the one they click into next.
    const std::optional<qint64> front = seams.frontPid();
    if (!front || *front == seams.ownPid) {
        show(DictationCheck::clickPrompt(!self->m_permissions || self->m_permissions->accessibility()), true);
        auto waiting = DictationCheck::awaitAnotherApp(seams, *clock);
        const bool clicked = co_await std::move(waiting);
        if (!self)
            co_return;
        if (!clicked) {
            show(DictationCheck::noClickText());
            co_return;
        }
    }
    auto check = DictationCheck::run(seams, *clock, *log);
    const DictationCheck::Answer answer = co_await std::move(check);
    if (!self)
        co_return;
    show(answer.sentence);
}

} // namespace Velto

#include "moc_TrayMenuModel.cpp"
