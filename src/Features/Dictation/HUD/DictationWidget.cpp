/*
 * Holds what the dictation widget shows and announces changes through signals. A new state enters
 * through set(), which drops the previous countdown and offers, stores the state and, when
 * linger() gives a time, starts a countdown back to idle. Offers are accepted only while the state
 * is Done, and can restart that countdown. Events take a separate path: emitEvent() passes them to
 * stream subscribers and signal listeners, then bumps a pulse counter or plays a tone for some
 * kinds. A generation number, raised by set(), keeps an old countdown from ending a newer state.
 */
#include "Features/Dictation/HUD/DictationWidget.h"

#include "Platform/Apps/AppAliases.h"
#include "Platform/Apps/AppIcons.h"
#include "Platform/Clock.h"
#include "Platform/Tones/ToneOutput.h"

#include <QtCore/QPointer>

#include <algorithm>
#include <cmath>

namespace Velto {

namespace {
// The side of the square an icon is fitted into; the aspect ratio is kept, so a 64 by 32 image
// becomes 32 by 16.
constexpr int iconSide = 32;
// Both holds are in seconds, before lingerScale is applied.
constexpr double lettersNoteHold = 5.5;
constexpr double lettersTakenHold = 3.0;
} // namespace

DictationWidget::DictationWidget(Deps deps, QObject *parent)
    : QObject(parent), m_deps(std::move(deps)), m_events(std::make_shared<Fanout<WidgetEvent>>(true))
{
    // Without a clock from the caller the widget makes and owns one, so the rest of the code can
    // use m_deps.clock without a null check.
    if (!m_deps.clock) {
        m_ownClock = std::make_unique<Platform::SystemClock>();
        m_deps.clock = m_ownClock.get();
    }
}

DictationWidget::DictationWidget(QObject *parent) : DictationWidget(Deps{}, parent) {}

DictationWidget::~DictationWidget()
{
    // The fanout is held by a shared pointer, so it is finished here explicitly rather than left
    // to its own destruction.
    m_events->finishAll();
}

// Seconds a state stays before the widget returns to idle; no value means it stays until something
// else replaces it.
std::optional<double> DictationWidget::linger(const WidgetState &state)
{
    if (state.is<WidgetState::Done>())
        return 4.0;
    if (const auto *notTyped = state.as<WidgetState::NotTyped>())
        return notTyped->reason == NotTypedReason::refused ? 5.0 : 8.0;
    // At 15 characters a second, 90 characters stay 6 s; 20 would give 1.3 s and are raised to
    // 2.5, and 200 would give 13.3 s and are cut to 12.
    if (const auto *error = state.as<WidgetState::Error>()) {
        if (error->stays)
            return std::nullopt;
        // Long enough to be read: about 15 characters a second, at most 12 s.
        return std::clamp(double(error->message.size()) / 15.0, 2.5, 12.0);
    }
    if (state.is<WidgetState::Empty>())
        return 2.0; // "Nothing heard" is read, not just glimpsed
    if (state.is<WidgetState::Secure>())
        return 2.0;
    if (state.is<WidgetState::CapturePermission>())
        return 3.0;
    if (state.is<WidgetState::Cancelled>())
        return 0.25;
    return std::nullopt;
}

std::optional<QImage> DictationWidget::icon(Platform::Apps::AppIcons *icons, const AppInfo &app)
{
    if (!icons || app.appId.isEmpty())
        return std::nullopt;
    // The focus reader names known applications by their application id
    // and others by their desktop-file id; the alias table gives the desktop
    // entries that stand for a application id.
    QStringList ids{app.appId};
    for (const QString &id : Platform::Apps::linuxIdsFor(app.appId))
        if (!ids.contains(id))
            ids << id;
    // The application's own id is tried first, then its aliases. An id that is refused or has no
    // image does not end the search.
    for (const QString &id : ids) {
        if (!Platform::Apps::isSafeAppId(id))
            continue;
        if (auto image = icons->icon(id); image && !image->isNull())
            return image->scaled(iconSide, iconSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    return std::nullopt;
}

void DictationWidget::set(const WidgetState &state)
{
    // Raised before anything else, so a countdown started for the previous state finds a different
    // number and leaves the new state alone.
    ++m_generation;
    m_lingerTask = TaskHandle();
    // Offers belong to the state being left. They go even when the new state equals the old one,
    // where store() itself does nothing.
    clearOffers();
    if (const auto *idle = state.as<WidgetState::Idle>()) {
        // The hint is kept apart from the state, because goIdle() builds its Idle state from
        // m_hint later.
        if (idle->hint != m_hint) {
            m_hint = idle->hint;
            emit hintChanged();
        }
    } else if (const auto *armed = state.as<WidgetState::Armed>()) {
        remember(armed->app);
    } else if (const auto *listening = state.as<WidgetState::Listening>()) {
        remember(listening->info.app);
    } else if (const auto *finishing = state.as<WidgetState::Finishing>()) {
        remember(finishing->app);
    } else if (const auto *drafted = state.as<WidgetState::Drafted>()) {
        remember(drafted->app);
    } else if (const auto *correcting = state.as<WidgetState::Correcting>()) {
        remember(correcting->app);
    } else if (const auto *done = state.as<WidgetState::Done>()) {
        remember(done->info.app);
    } else if (const auto *notTyped = state.as<WidgetState::NotTyped>();
               notTyped && notTyped->reason == NotTypedReason::needsPermission && m_deps.typingBlock) {
        // The cause is read as the words fail: it says why these words
        // were not typed, even once it is fixed.
        WidgetState::NotTyped stamped = *notTyped;
        stamped.block = m_deps.typingBlock();
        store(stamped);
        if (const auto seconds = linger(state))
            goIdle(*seconds);
        // Falling through would store the caller's state over the stamped one and lose the block.
        return;
    }
    store(state);
    if (const auto seconds = linger(state))
        goIdle(*seconds);
}

void DictationWidget::store(const WidgetState &state)
{
    if (m_state == state)
        return;
    // Assigned before the signal, so a slot that reads the state sees the new one.
    m_state = state;
    emit stateChanged();
}

void DictationWidget::setHint(const QString &hint)
{
    if (m_hint == hint)
        return;
    m_hint = hint;
    emit hintChanged();
    // While another state shows, the hint only waits in m_hint. Using store() rather than set()
    // leaves the generation and offers untouched.
    if (isIdle())
        store(WidgetState::Idle{m_hint});
}

void DictationWidget::setWaitLabel(std::optional<QString> label)
{
    if (m_waitLabel == label)
        return;
    m_waitLabel = std::move(label);
    emit waitLabelChanged();
    emit renderRequested();
}

void DictationWidget::setCaptureThumb(std::optional<QImage> thumb)
{
    // Compares image identity, not pixels: copies sharing the same data match, while equal
    // pictures loaded separately do not. Equal has_value() results make the dereference valid when
    // `thumb` is set. The redraw is requested either way.
    const bool same = m_captureThumb.has_value() == thumb.has_value()
                      && (!thumb || m_captureThumb->cacheKey() == thumb->cacheKey());
    m_captureThumb = std::move(thumb);
    if (!same)
        emit captureThumbChanged();
    emit renderRequested();
}

void DictationWidget::remember(const AppInfo &app)
{
    // The same application again costs no icon lookup.
    if (app == m_lastApp)
        return;
    // An application with neither a name nor an identifier says nothing:
    // the previous one and its icon stay.
    if (app.name.isEmpty() && app.appId.isEmpty())
        return;
    m_lastApp = app;
    emit lastAppChanged();
    auto image = icon(m_deps.icons, app);
    // Read before m_appIcon is overwritten. Only going from no icon to no icon is silent; two
    // images are not compared.
    const bool changed = image || m_appIcon;
    m_appIcon = std::move(image);
    if (changed)
        emit appIconChanged();
}

void DictationWidget::clearOffers()
{
    if (m_asSaid) {
        m_asSaid.reset();
        emit asSaidChanged();
    }
    if (m_lettersOffer) {
        m_lettersOffer.reset();
        emit lettersOfferChanged();
    }
}

void DictationWidget::goIdle(double seconds)
{
    // Taken by value for the task, which compares it with the live number after the sleep.
    const quint64 generation = m_generation;
    // At a scale of 1, 0.25 s becomes 250 ms.
    const auto delay = std::chrono::milliseconds(std::llround(seconds * lingerScale * 1000));
    m_lingerTask = Velto::start([self = QPointer<DictationWidget>(this), clock = m_deps.clock, delay,
                                 generation](CancelToken token) -> QCoro::Task<> {
        co_await clock->sleep(delay, token);
        // The widget may be gone after the sleep, so the pointer is tested before any member is
        // read. A second goIdle() in the same state keeps the generation, so there only the token
        // can mark the earlier countdown as stale.
        if (!self || token.isCancelled() || self->m_generation != generation)
            co_return;
        self->clearOffers();
        // Not set(), which would replace m_lingerTask, the handle of this very task, and raise the
        // generation. The callback comes last, once the idle state is stored.
        self->store(WidgetState::Idle{self->m_hint});
        if (self->onIdle)
            self->onIdle();
    });
}

void DictationWidget::emitEvent(const WidgetEvent &event)
{
    // Subscribers and signal listeners get the event before its pulse or tone. Pulses are
    // counters, not flags, so two equal events in a row still show as two changes.
    m_events->yield(event);
    emit eventEmitted(event);
    if (event.is<WidgetEvent::Capture>()) {
        ++m_capturePulse;
        emit capturePulseChanged();
    } else if (event.is<WidgetEvent::CorrectionLanded>()) {
        ++m_correctionPulse;
        emit correctionPulseChanged();
    } else if (event.is<WidgetEvent::Inhale>()) {
        play(WidgetSounds::Tone::inhale);
    } else if (event.is<WidgetEvent::Seal>()) {
        play(WidgetSounds::Tone::seal);
        ++m_sealPulse;
        emit sealPulseChanged();
    } else if (event.is<WidgetEvent::Wilt>()) {
        play(WidgetSounds::Tone::wilt);
    } else if (event.is<WidgetEvent::LevelTick>()) {
        ++m_levelPulse;
        emit levelPulseChanged();
    }
}

Stream<WidgetEvent> DictationWidget::events()
{
    return m_events->subscribe(eventBuffering);
}

void DictationWidget::play(WidgetSounds::Tone tone)
{
    // Asked for each tone, so a changed setting counts from the next one. A missing callback means
    // silence.
    if (!m_deps.soundsEnabled || !m_deps.soundsEnabled())
        return;
    if (!m_sounds) {
        if (!m_deps.makeTones)
            return;
        // The output is made on the first tone that is allowed to play. If none comes back,
        // m_sounds stays empty and the next tone tries again.
        m_tones = m_deps.makeTones();
        if (!m_tones)
            return;
        m_sounds = std::make_unique<WidgetSounds>(*m_tones, *m_deps.clock);
    }
    m_sounds->play(tone);
}

void DictationWidget::offerAsSaid(const QString &text)
{
    // An offer that arrives after the receipt has gone is dropped, as is an empty text.
    if (!m_state.is<WidgetState::Done>() || text.isEmpty())
        return;
    if (m_asSaid != text) {
        m_asSaid = text;
        emit asSaidChanged();
    }
    emit renderRequested();
}

void DictationWidget::takeAsSaid()
{
    // Taking the offer clears it, so a second call does nothing.
    if (!m_state.is<WidgetState::Done>() || !m_asSaid)
        return;
    m_asSaid.reset();
    emit asSaidChanged();
    emit renderRequested();
}

// An offer without a note leaves the running countdown alone. With a note arriving 3 s into the 4
// s receipt, it ends 8.5 s after it began, at a scale of 1.
void DictationWidget::offerLetters(const IslandLettersOffer &offer)
{
    if (!m_state.is<WidgetState::Done>())
        return;
    if (m_lettersOffer != offer) {
        m_lettersOffer = offer;
        emit lettersOfferChanged();
    }
    // A note needs reading time: the receipt stays 5.5 s from now.
    if (offer.note)
        goIdle(lettersNoteHold);
    emit renderRequested();
}

void DictationWidget::takeLetters(const QString &note)
{
    if (!m_state.is<WidgetState::Done>())
        return;
    // The first field is emptied and only the note stays, so the offer cannot be taken twice from
    // what is shown.
    const IslandLettersOffer taken{std::nullopt, note};
    if (m_lettersOffer != taken) {
        m_lettersOffer = taken;
        emit lettersOfferChanged();
    }
    // Counts from now and may shorten the wait: a note offered for 5.5 s and taken after 1 s ends
    // at 4 s.
    goIdle(lettersTakenHold);
    emit renderRequested();
}

} // namespace Velto

#include "moc_DictationWidget.cpp"
