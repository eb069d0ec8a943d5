/*
 * Takes one recording at a time from start to saved file. Starting asks for the microphone, starts
 * the engine and writes the first metadata; the writer's ticks then drive time, levels and the
 * silence and length limits on the main thread; stopping ends the live words and the engine, joins
 * the pieces and announces the result. The state guards these steps, and coroutines test a
 * QPointer after waiting, because the store may be gone by then. Generation counters tell a
 * resumed coroutine that its recording is over. Sleep, a full disk, quitting and a crash have
 * paths of their own.
 */
#include "Features/Capture/CaptureStore.h"

#include "Backend/APIError.h"
#include "Core/Async/Tasks.h"
#include "Features/Capture/HandleController.h"
#include "Features/Capture/LiveWords.h"
#include "Features/Capture/RecordingTitle.h"
#include "Features/Capture/Stitcher.h"
#include "Features/Capture/SystemTap.h"
#include "Features/Capture/MeetingLog.h"
#include "Features/Settings/Store/Settings.h"
#include "Platform/Audio/MicPermission.h"
#include "Platform/Audio/SleepWatch.h"
#include "Platform/Clock.h"
#include "Platform/Files/SaveFile.h"
#include "Platform/UserDefaults.h"

#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QStorageInfo>
#include <QtCore/QUuid>

#include <cmath>
#include <utility>

namespace Velto {

namespace {

QString fileName(const QString &path)
{
    return QFileInfo(path).fileName();
}

} // namespace

QString CaptureStore::CallEnded::line() const
{
    // The two kinds differ in who ends the recording: the user, or a countdown whose remaining
    // `seconds` go into the text, as in "Saving in 5 s."
    if (kind == Kind::stillRecording)
        return QStringLiteral("The call ended. Still recording, Stop is yours.");
    // The number and its unit never part at the end of a line.
    return QStringLiteral("The call ended. Saving in %1\u00A0s.").arg(seconds);
}

CaptureStore::CaptureStore() : CaptureStore(Deps{}) {}

Hooks CaptureStore::Deps::hooks() const
{
    return {
        VELTO_HOOK(*this, hardware.mic),
        VELTO_HOOK(*this, hardware.system),
        VELTO_HOOK(*this, hardware.files),
        VELTO_HOOK(*this, hardware.clock),
        VELTO_HOOK(*this, hardware.log),
        VELTO_HOOK(*this, clock),
        VELTO_HOOK(*this, mic),
        VELTO_HOOK(*this, sleep),
        VELTO_HOOK(*this, sensors),
        VELTO_HOOK(*this, defaults),
        VELTO_HOOK(*this, words.token),
        VELTO_HOOK(*this, words.sockets),
        VELTO_HOOK(*this, words.clock),
        VELTO_HOOK(*this, words.log),
        VELTO_HOOK(*this, saved),
        VELTO_HOOK(*this, account),
        VELTO_HOOK(*this, accountPending),
        VELTO_HOOK(*this, handle.panels),
        VELTO_HOOK(*this, handle.screens),
        VELTO_HOOK(*this, handle.clock),
        VELTO_HOOK(*this, handle.localKeys),
        VELTO_HOOK(*this, handle.globalKeys),
        VELTO_HOOK(*this, handle.capsLock),
    };
}

CaptureStore::CaptureStore(Deps deps, Settings *settings, QObject *parent)
    : QObject(parent), m_deps(std::move(deps)), m_files(m_deps.root), m_settings(settings),
      m_handle(new HandleController(this)), m_words(new LiveWords(LiveWords::Who::you, {}, this)),
      m_othersWords(new LiveWords(LiveWords::Who::other, QStringLiteral("Others"), this)),
      m_engine(std::make_unique<RecordingEngine>(m_deps.hardware))
{
    // The edge tab and column show this store's recording.
    m_handle->setCapture(this);
    m_handle->setDeps(m_deps.handle);
    m_words->setDeps(m_deps.words);
    m_othersWords->setDeps(m_deps.words);
    // turns() merges both speakers' live words with the typed lines, so a change in any of the
    // three is passed on as the one turnsChanged signal.
    for (LiveWords *words : {m_words, m_othersWords})
        connect(words, &LiveWords::turnsChanged, this, &CaptureStore::turnsChanged);
    connect(this, &CaptureStore::typedChanged, this, &CaptureStore::turnsChanged);
    if (m_deps.sleep) {
        // Going to sleep is handled in a plain call, so the piece is closed before the handler
        // returns. Waking has to wait for the engine, so it runs as a coroutine.
        connect(m_deps.sleep, &Platform::SleepWatch::willSleep, this, [this] { goingToSleep(); });
        connect(m_deps.sleep, &Platform::SleepWatch::didWake, this, [this] { spawn(wokeUp()); });
    }
}

CaptureStore::~CaptureStore()
{
    // Counts as a stop for a start() still waiting on live words. The sleep hold is given back
    // below, or the computer would be kept awake for a store that no longer exists.
    ++m_stopGeneration;
    stopGrantWatch();
    if (m_deps.sleep)
        m_deps.sleep->releaseSleep();
}

QString CaptureStore::unavailableMessage()
{
    return QStringLiteral("Velto can't record on this computer yet.");
}

float CaptureStore::levelTarget(float rms)
{
    // The floor keeps log10 away from zero; it stands for -100 dB, which clamps to 0 below.
    const float x = std::max(rms, 0.00001f);
    // Maps -50 dB to 0 and -10 dB to 1. An rms of 0.1 is -20 dB, and (-20 + 50) / 40 gives 0.75.
    const float t = (20.0f * std::log10(x) + 50.0f) / 40.0f;
    return std::clamp(t, 0.0f, 1.0f);
}

void CaptureStore::log(const QString &line) const
{
    if (m_deps.hardware.log)
        m_deps.hardware.log->write(line);
}

QString CaptureStore::diskFullNotice()
{
    return QStringLiteral("Your disk is full. Free some space so the rest of this recording can be saved.");
}

QString CaptureStore::diskFullSavedLater()
{
    return QStringLiteral("Your disk is full. The recording is kept and is saved and uploaded once there is space.");
}

bool CaptureStore::writeMeta()
{
    // Saves the metadata and brings m_diskFull, the retry time and the disk warning in line with
    // the outcome. True means the file was written; failures do not stop the recording.
    if (!m_meta)
        return false;
    const QString folder = m_files.folderOf(m_meta->id);
    const std::optional<QString> failure = folder.isEmpty() ? std::optional(QStringLiteral("not a folder name"))
                                                            : RecordingFiles::saveMeta(*m_meta, folder);
    const bool full = failure && Platform::isDiskFull(*failure);
    // Counted in recorded time, like the `t.ms` tick() compares it with.
    m_metaRetryAtMs = m_elapsedMs + spaceRetryMs;
    const bool changed = full != m_diskFull;
    m_diskFull = full;
    // A disk that stays full is logged once, not again at each retry.
    if (changed)
        log(full ? QStringLiteral("recording: meta.json not saved, the disk is full: ") + *failure
                 : QStringLiteral("recording: meta.json saved again"));
    else if (failure && !full)
        log(QStringLiteral("recording: meta.json not saved: ") + *failure);
    // Shown at once, and again after any countdown that took its place.
    if (full && active() && (changed || !m_warning))
        setWarning(diskFullNotice());
    else if (!full && m_warning == diskFullNotice())
        setWarning(std::nullopt);
    return !failure;
}

QCoro::Task<bool> CaptureStore::microphoneAllowed()
{
    return Platform::microphoneAllowed(m_deps.mic);
}

// Starting ----------------------------------------------------------------

QCoro::Task<> CaptureStore::start(QString title, std::optional<MeetingPlatform> platform, std::optional<QString> appId)
{
    if (m_state != State::idle)
        co_return;
    // Set before the first wait: a second start() while the user is being asked about the
    // microphone then ends at the guard above.
    setState(State::starting);
    setError(QString());
    setWarning(std::nullopt);
    setCallEnded(std::nullopt);
    setLastSaved(std::nullopt);
    setTitle(title);

    // A recording cannot do without these four. The other dependencies, such as sleep, account or
    // defaults, are tested where they are used.
    if (!m_deps.hardware.mic || !m_deps.hardware.files || !m_deps.hardware.clock || !m_deps.clock) {
        setState(State::idle);
        setError(unavailableMessage());
        co_return;
    }
    QPointer<CaptureStore> self(this);
    const bool allowed = co_await microphoneAllowed();
    if (!self)
        co_return;
    if (!allowed) {
        setState(State::idle);
        setError(QString::fromUtf8("Velto needs the microphone. Allow it in Settings, Privacy, Microphone."));
        co_return;
    }

    const QDateTime now = m_deps.clock->now();
    const QString id = RecordingFiles::newID(now);
    const QString folder = m_files.folderOf(id);
    // The ticks are posted to the application object, not to the store, because the store may be
    // destroyed while the writer still reports. `weak` is then tested on the main thread, where
    // the store lives.
    QPointer<CaptureStore> weak(this);
    auto onTick = [weak](const WriterTick &t) {
        // The writer's queue reports; the store lives on the main thread.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [weak, t] {
                if (weak)
                    weak->tick(t);
            },
            Qt::QueuedConnection);
    };
    std::optional<RecordingEngine::Started> started;
    QString failure;
    try {
        started = co_await m_engine->start(folder, onTick);
    } catch (const std::exception &e) {
        failure = sentence(e);
    }
    if (!self)
        co_return;
    if (!started) {
        setState(State::idle);
        setError(QString::fromUtf8("The microphone could not start. ") + failure);
        co_return;
    }

    RecordingMeta meta;
    meta.id = id;
    meta.title = title;
    meta.startedAt = now;
    meta.sampleRate = started->sampleRate;
    if (platform)
        if (const auto value = noteValue(*platform))
            meta.platform = *value;
    meta.appId = appId;
    // While the session is still being restored the owner cannot be told. The id is set aside, and
    // accountSettled() adds the owner later.
    if (m_deps.accountPending && m_deps.accountPending())
        m_ownerUnknown << id;
    else if (m_deps.account)
        meta.account = m_deps.account();
    m_meta = meta;
    // Typed lines of the previous recording are kept after it ends and go only now, when the next
    // one has really started.
    if (!m_typed.isEmpty()) {
        m_typed.clear();
        emit typedChanged();
    }
    // Written at the very start so that a crash leaves a readable meta.json next to the pieces;
    // recoverAtLaunch() skips a folder without one.
    writeMeta();

    setElapsedMs(0);
    setLevels(0, 0);
    // What tick() and heardTheOtherSide() build up belongs to one recording. A leftover
    // m_silentSince, for example, would set the new recording's clock against a moment in the old
    // one.
    m_silentSince.reset();
    m_doubtSince.reset();
    m_othersEverHeard = false;
    setOthersHeardMs(0);
    m_somethingPlaying = false;
    m_markedDual = false;

    // Without the tap the recording still goes on with the microphone alone, and the notice says
    // so.
    setTapRunning(started->tapRunning);
    setOthersNotice(started->tapRunning
                        ? std::nullopt
                        : std::optional(QString::fromUtf8(
                            "Only your side is being recorded. The note still gets everything you say.")));
    setState(State::recording);
    setUnfolded(true);
    setDim(false);
    m_handle->show();
    if (m_deps.sleep)
        m_deps.sleep->holdSleep();
    m_engine->onInputChanged = [weak](bool ok) {
        if (weak)
            weak->inputChanged(ok);
    };

    // A stop may run while live words start; what is left of the start is
    // then skipped, so nothing outlives the recording.
    const quint64 generation = m_stopGeneration;
    // Live words get the recording's own elapsed time, the same count that stamps notes and
    // moments, so spoken and typed lines share one time base.
    auto clock = [weak]() -> qint64 { return weak ? weak->m_elapsedMs : 0; };
    co_await m_words->start(std::move(started->you), clock);
    if (!self || m_stopGeneration != generation)
        co_return;
    if (started->tapRunning) {
        co_await m_othersWords->start(std::move(started->others), clock);
        if (!self || m_stopGeneration != generation)
            co_return;
    }
    stopGrantWatch();
    // The generation is read after the earlier watch was told to stop, so the new watch carries
    // the current number and ends once that changes.
    spawn(watchTheGrant(m_grantGeneration));
}

// Stopping ----------------------------------------------------------------

QCoro::Task<> CaptureStore::stop(StopReason reason)
{
    // Requests while starting, stopping or idle are dropped, so a recording is not finished twice.
    if (m_state != State::recording && m_state != State::paused)
        co_return;
    // Leaving the recording state makes tick() ignore reports still queued, so m_elapsedMs stands
    // still and the duration saved by finish() is the one last shown.
    setState(State::stopping);
    // Tells a start() still waiting on live words to skip the rest of its work.
    ++m_stopGeneration;
    setWarning(std::nullopt);
    QPointer<CaptureStore> self(this);
    co_await m_words->stop();
    if (!self)
        co_return;
    co_await m_othersWords->stop();
    if (!self)
        co_return;
    stopGrantWatch();
    m_sleptAt.reset();
    const QStringList pieces = co_await m_engine->stop();
    if (!self)
        co_return;
    co_await finish(pieces, reason);
}

QCoro::Task<> CaptureStore::finish(QStringList pieces, StopReason reason)
{
    QPointer<CaptureStore> self(this);
    if (m_meta) {
        QStringList names;
        for (const QString &p : pieces)
            names << fileName(p);
        // The end is written before the pieces are joined. Should the process die during the join,
        // recoverAtLaunch() finds no finalFile and joins them again, but sees endedAt and keeps
        // the stop reason instead of calling it a crash.
        m_meta->segments = names;
        m_meta->endedAt = m_deps.clock->now();
        m_meta->durationMs = m_elapsedMs;
        m_meta->stopReason = rawValue(reason);
        // Decides by how long the other side was heard, not by whether the tap ran: a tap that
        // gave too little sound is uploaded as one track.
        const bool dual = m_othersHeardMs >= dualMs;
        m_meta->audioLayout = dual ? std::optional(QStringLiteral("dual")) : std::nullopt;
        writeMeta();
        log(QStringLiteral("recording: the other side was heard for %1 s, uploading as %2")
                .arg(m_othersHeardMs / 1000)
                .arg(dual ? QStringLiteral("dual") : QStringLiteral("one track")));

        const QString folder = m_files.folderOf(m_meta->id);
        std::optional<QString> joined;
        QString failure;
        try {
            // Thrown so that missing file access ends in the same catch as a failed join.
            if (!m_deps.hardware.files)
                throw Stitcher::StitchError(Stitcher::StitchError::Kind::failed);
            joined = co_await Stitcher::stitch(pieces, folder, *m_deps.hardware.files);
        } catch (const std::exception &e) {
            failure = sentence(e);
        }
        if (!self)
            co_return;
        if (joined) {
            m_meta->finalFile = fileName(*joined);
            writeMeta();
        }
        // Comes before the test of `joined`: even a joined recording is not announced while its
        // metadata could not be written. The coroutine gets copies, since m_meta is reset below
        // and the next recording may set it anew.
        if (m_diskFull) {
            // The pieces stay; joining and saving wait for room.
            setError(diskFullSavedLater());
            spawn(saveOnceThereIsSpace(*m_meta, pieces));
        } else if (!joined) {
            setError(QString::fromUtf8("Saved the pieces, but they could not be joined: ") + failure);
        } else {
            setLastSaved(SavedRecording{m_meta->id, m_meta->title, m_elapsedMs, *joined, reason});
            if (m_deps.saved)
                m_deps.saved->recordingSaved(m_meta->id);
            // The signal and the call above run other code, which may have led to the store's end.
            if (!self)
                co_return;
        }
    }
    // Reached after a failed join too, so a new recording can start whatever became of this one.
    setState(State::idle);
    setCallEnded(std::nullopt);
    setUnfolded(false);
    m_handle->hide();
    m_meta.reset();
    m_diskFull = false;
    // The warning belonged to this recording; a retry still under way has its message in the error
    // text instead.
    if (m_warning == diskFullNotice())
        setWarning(std::nullopt);
    setLevels(0, 0);
    setTapRunning(false);
    if (m_deps.sleep)
        m_deps.sleep->releaseSleep();
}

// Whose it is ---------------------------------------------------------------

void CaptureStore::accountSettled()
{
    if (m_ownerUnknown.isEmpty() || (m_deps.accountPending && m_deps.accountPending()))
        return;
    // The list is emptied in the same step, so an id is handled once. While the account is still
    // pending the return above leaves the list for a later call.
    const QStringList ids = std::exchange(m_ownerUnknown, {});
    const std::optional<RecordingAccount> account = m_deps.account ? m_deps.account() : std::nullopt;
    if (!account)
        return; // like a folder from before accounts were kept
    for (const QString &id : ids) {
        // Kept for saveOnceThereIsSpace(), which holds an older copy of the metadata and would
        // otherwise write it without the owner.
        m_ownerFound.insert(id, *account);
        if (m_meta && m_meta->id == id) {
            m_meta->account = account;
            writeMeta();
            continue;
        }
        // Saved meanwhile: its file is the queue's too, so only the owner
        // is added to what the file holds now.
        const QString folder = m_files.folderOf(id);
        std::optional<RecordingMeta> saved = folder.isEmpty() ? std::nullopt : RecordingFiles::readMeta(folder);
        // An owner already in the file is never replaced.
        if (!saved || saved->account)
            continue;
        saved->account = account;
        if (const std::optional<QString> failure = RecordingFiles::saveMeta(*saved, folder))
            log(QStringLiteral("recording: %1 could not be marked as %2's: %3").arg(id, account->id, *failure));
    }
}

// Notes and moments --------------------------------------------------------

QList<Turn> CaptureStore::turns() const
{
    return mergeTurns(m_words->turns(), m_othersWords->turns(), m_typed);
}

// Both act whenever the metadata is present, also while stopping: finishing
// works on this same metadata, so a line added while the pieces are joined
// lands in the meta.json finishing writes, end fields and all.
void CaptureStore::addNote(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || !m_meta)
        return;
    // Taken once, so the line on screen and the one in meta.json carry the same time. Blank text
    // and notes outside a recording were dropped above.
    const qint64 stamp = m_elapsedMs;
    m_typed << Turn{QUuid::createUuid().toString(QUuid::WithoutBraces), Turn::Who::mine, {}, stamp, trimmed};
    emit typedChanged();
    m_meta->notes << StampedLine{stamp, trimmed};
    writeMeta();
}

void CaptureStore::markMoment()
{
    if (!m_meta)
        return;
    const qint64 stamp = m_elapsedMs;
    // The metadata gets the bare time, while the transcript gets a line of text at the same stamp.
    m_meta->moments << stamp;
    writeMeta();
    m_typed << Turn{QUuid::createUuid().toString(QUuid::WithoutBraces),
                    Turn::Who::mine,
                    {},
                    stamp,
                    QStringLiteral("Moment marked")};
    emit typedChanged();
}

void CaptureStore::toggleUnfolded()
{
    setUnfolded(!m_unfolded);
    setDim(false);
}

void CaptureStore::togglePause()
{
    if (m_state == State::paused) {
        setState(State::recording);
        m_engine->setPaused(false);
    } else if (m_state == State::recording) {
        setState(State::paused);
        m_engine->setPaused(true);
        // tick() does nothing while paused, so the user's own level would stay frozen where it
        // was; it is set to zero by hand.
        setLevels(0, m_levelOthers);
    }
}

void CaptureStore::stopForQuit()
{
    if (m_state != State::recording && m_state != State::paused)
        return;
    // The counterpart of stop() for quitting, with nothing to wait for. The pieces are not joined
    // here: without a finalFile the next recoverAtLaunch() joins them, and because endedAt is set
    // it keeps "quit" as the reason.
    ++m_stopGeneration;
    stopGrantWatch();
    m_sleptAt.reset();
    const QStringList pieces = m_engine->stopNow();
    if (m_meta) {
        QStringList names;
        for (const QString &p : pieces)
            names << fileName(p);
        m_meta->segments = names;
        m_meta->endedAt = m_deps.clock->now();
        m_meta->durationMs = m_elapsedMs;
        m_meta->stopReason = rawValue(StopReason::quit);
        writeMeta();
    }
    setState(State::idle);
    m_handle->hide();
    if (m_deps.sleep)
        m_deps.sleep->releaseSleep();
}

// Watches -----------------------------------------------------------------

void CaptureStore::scheduleStop(StopReason reason)
{
    // Never from inside the watch that noticed: stop's state guard makes
    // the many requests of consecutive ticks harmless.
    QMetaObject::invokeMethod(
        this, [this, reason] { spawn(stop(reason)); }, Qt::QueuedConnection);
}

void CaptureStore::tick(const WriterTick &t)
{
    // Ticks are queued, so some can arrive after a pause or stop; they must not move the time or
    // request another stop.
    if (m_state != State::recording)
        return;
    setElapsedMs(t.ms);
    const float you = levelTarget(t.you);
    const float others = levelTarget(t.others);
    // Rises fast and falls slowly: from 0.2 towards 0.8 one tick gives 0.56, while from 0.8
    // towards 0.2 it gives 0.71.
    auto smooth = [](double level, float target) {
        return level + (double(target) - level) * (double(target) > level ? 0.6 : 0.15);
    };
    setLevels(smooth(m_levelYou, you), smooth(m_levelOthers, others));
    heardTheOtherSide(t);

    const qint64 minutes = m_settings ? m_settings->silenceStopMinutes() : 5;
    const qint64 limit = minutes * 60'000;
    // Uses the direct targets, not the smoothed levels, which would lag behind the sound. Both
    // sides have to be below 0.06, about -47.6 dB; one person talking is enough to keep the
    // recording alive.
    if (std::max(you, others) < 0.06f) {
        if (!m_silentSince)
            m_silentSince = t.ms;
        const qint64 silentFor = t.ms - *m_silentSince;
        if (silentFor >= limit) {
            scheduleStop(StopReason::silence);
            return;
        }
        // Adding 999 rounds the seconds up. With five minutes set, the warning begins at 270,000
        // ms of silence; at 280,500 ms there are 19,500 ms left, shown as 20 s.
        if (silentFor >= limit - 30'000)
            setWarning(QStringLiteral("Nothing heard for %1 minutes. Stopping in %2 s.")
                           .arg(limit / 60'000)
                           .arg((limit - silentFor + 999) / 1000));
    } else {
        m_silentSince.reset();
        // Only the silence countdown is taken back, recognised by its opening words, which must
        // match the text set above. A disk warning stays.
        if (m_warning && m_warning->startsWith(QLatin1String("Nothing heard")))
            setWarning(std::nullopt);
    }
    // Each attempt in writeMeta() moves the retry time on, so a full disk is not tried again at
    // every tick.
    if (m_diskFull && t.ms >= m_metaRetryAtMs)
        writeMeta();
    // The 7,259,999 below is two hours, 7,200,000 ms, plus 59,999 to round the minutes up: at
    // 7,130,000 ms the difference is 129,999, which gives 2 min for the 70 s left.
    if (t.ms >= lengthLimitMs)
        scheduleStop(StopReason::cap);
    else if (t.ms >= limitWarningMs)
        setWarning(QStringLiteral("Two hours is the limit. Stopping in %1 min.").arg((7'259'999 - t.ms) / 60'000));
}

void CaptureStore::heardTheOtherSide(const WriterTick &t)
{
    setOthersHeardMs(t.othersHeardMs);
    // The first sound from the other side proves that system audio is allowed: doubt and notice
    // go, and the answer is stored. m_othersEverHeard makes this happen once per recording.
    if (t.othersEverHeard && !m_othersEverHeard) {
        m_othersEverHeard = true;
        m_doubtSince.reset();
        setOthersNotice(std::nullopt);
        if (m_deps.defaults)
            m_deps.defaults->set(QStringLiteral("systemAudioGrant"), QStringLiteral("allowed"));
    }
    // Marked during the recording, not just in finish(), so that a crash leaves the layout in
    // meta.json for recovery. m_markedDual saves writing the file at each later tick.
    if (!m_markedDual && m_othersHeardMs >= dualMs && m_meta) {
        m_markedDual = true;
        m_meta->audioLayout = QStringLiteral("dual");
        writeMeta();
    }
    if (m_tapRunning && !m_othersEverHeard) {
        // Silence from the tap means little by itself, as nobody may be speaking. It counts as
        // doubt only while watchTheGrant() reports another app playing, and the doubt starts over
        // when that playing stops.
        if (m_somethingPlaying) {
            if (!m_doubtSince)
                m_doubtSince = t.ms;
            // The notice set here also keeps this branch from running again on the next tick.
            if (t.ms - *m_doubtSince >= grantDoubtMs && !m_othersNotice) {
                setOthersNotice(
                    QString::fromUtf8("Only your side is being recorded. Allow system audio to get everyone else."));
                if (m_deps.defaults)
                    m_deps.defaults->set(QStringLiteral("systemAudioGrant"), QStringLiteral("denied"));
                log(QStringLiteral("recording: the tap gave nothing but silence while another app played; system "
                                   "audio looks denied"));
                // Only the live words end, and outside this tick. The tap is left running, so
                // sound heard later still clears the notice above.
                QPointer<LiveWords> others(m_othersWords);
                QMetaObject::invokeMethod(
                    this,
                    [others] {
                        if (others)
                            spawn(others->stop());
                    },
                    Qt::QueuedConnection);
            }
        } else {
            m_doubtSince.reset();
        }
    }
}

QCoro::Task<> CaptureStore::watchTheGrant(quint64 generation)
{
    QPointer<CaptureStore> self(this);
    // Copied before the first wait, so the question asked on another thread uses no member of the
    // store. Both objects must outlive this coroutine.
    Platform::Clock *clock = m_deps.clock;
    Platform::MeetingSensors *sensors = m_deps.sensors;
    if (!clock || !sensors)
        co_return;
    while (true) {
        co_await clock->sleep(std::chrono::milliseconds(grantWatchMs));
        if (!self || self->m_grantGeneration != generation)
            co_return;
        // Skips the question but keeps the loop, which ends when the generation changes or the
        // store is gone.
        if (!self->m_tapRunning || self->m_othersEverHeard)
            continue;
        // The sound server is asked off the main thread.
        // A named future: GCC 12 destroys a temporary built from a capturing
        // lambda inside a co_await expression twice.
        QFuture<bool> asked = QtConcurrent::run([sensors] { return SystemTap::othersPlaying(*sensors); });
        const bool playing = co_await asked;
        // Tested again because the answer may come after the recording ended; it would otherwise
        // be taken for the next one's.
        if (!self || self->m_grantGeneration != generation)
            co_return;
        self->m_somethingPlaying = playing;
    }
}

void CaptureStore::inputChanged(bool ok)
{
    // A report can arrive when the recording is already being stopped, and then changes nothing.
    if (m_state != State::recording && m_state != State::paused)
        return;
    if (ok)
        say(QStringLiteral("The microphone changed. Still recording."));
    else
        scheduleStop(StopReason::input);
}

void CaptureStore::goingToSleep()
{
    if (m_state != State::recording && m_state != State::paused)
        return;
    // m_sleptAt doubles as the mark that the engine is held, so a repeated sleep signal neither
    // holds it twice nor moves the time the gap is measured from.
    if (m_sleptAt)
        return;
    m_sleptAt = m_deps.clock->now();
    // The engine needs this on waking, so that a recording the user had paused does not start
    // running by itself.
    m_pausedBeforeSleep = m_state == State::paused;
    m_engine->hold();
    // The piece is closed: the machine may sleep now.
    if (m_deps.sleep)
        m_deps.sleep->releaseSleep();
    log(QStringLiteral("recording: this computer is going to sleep, holding at ") + RecordingFiles::clock(m_elapsedMs));
}

QCoro::Task<> CaptureStore::wokeUp()
{
    if (!m_sleptAt)
        co_return;
    if (m_state != State::recording && m_state != State::paused)
        co_return;
    const QDateTime sleptAt = *m_sleptAt;
    // Cleared before the wait below, so a second wake signal finds nothing to do and a new sleep
    // can be noted.
    m_sleptAt.reset();
    const qint64 gap = sleptAt.msecsTo(m_deps.clock->now());
    QPointer<CaptureStore> self(this);
    // After too long a sleep the recording is saved as it stands; a shorter gap is handed to the
    // engine, which carries on.
    if (gap > sleepLimitMs) {
        log(QStringLiteral("recording: this computer slept %1 min, saving the recording").arg(gap / 60'000));
        co_await stop(StopReason::sleep);
        co_return;
    }
    const bool carriedOn = co_await m_engine->resumeAfterSleep(gap, m_pausedBeforeSleep);
    if (!self)
        co_return;
    if (!carriedOn) {
        co_await stop(StopReason::input);
        co_return;
    }
    // The user may have stopped while the engine was resuming. Holding off sleep now would undo
    // the release that ending the recording made.
    if (m_state != State::recording && m_state != State::paused)
        co_return;
    if (m_deps.sleep)
        m_deps.sleep->holdSleep();
    // Silence from before the sleep does not count towards the limit, so its countdown goes as
    // well.
    m_silentSince.reset();
    if (m_warning && m_warning->startsWith(QLatin1String("Nothing heard")))
        setWarning(std::nullopt);
    say(QStringLiteral("This computer slept for %1 s. The recording carried on.").arg(gap / 1000));
}

void CaptureStore::say(const QString &text)
{
    // A passing notice gives way to whatever warning already stands, such as a countdown or a full
    // disk.
    if (m_warning)
        return;
    setWarning(text);
    if (!m_deps.clock)
        return;
    // The lambda takes parameters instead of captures: the lambda object is gone after this
    // statement, while parameters are kept in the coroutine for as long as it runs.
    spawn([](QPointer<CaptureStore> self, Platform::Clock *clock, QString said) -> QCoro::Task<> {
        try {
            co_await clock->sleep(std::chrono::milliseconds(noticeMs));
        } catch (...) {
        }
        // Compares the text, so a warning that replaced the notice in the meantime is not removed.
        if (self && self->m_warning == said)
            self->setWarning(std::nullopt);
    }(QPointer<CaptureStore>(this), m_deps.clock, text));
}

void CaptureStore::setCallEnded(std::optional<CallEnded> value)
{
    if (value == m_callEnded)
        return;
    // The tab opens when a countdown begins, not at each second of it: going from 5 s to 4 s finds
    // savingIn already set, so a tab the user folded stays folded.
    if (value && value->kind == CallEnded::Kind::savingIn
        && (!m_callEnded || m_callEnded->kind == CallEnded::Kind::stillRecording)) {
        setUnfolded(true);
        setDim(false);
    }
    m_callEnded = value;
    emit callEndedChanged();
}

void CaptureStore::keepRecording()
{
    if (!m_callEnded || m_callEnded->kind != CallEnded::Kind::savingIn)
        return;
    // Changed before the callback, which therefore sees the new state; a second press ends at the
    // guard above.
    setCallEnded(CallEnded::stillRecording());
    if (onKeepRecording)
        onKeepRecording();
}

QCoro::Task<> CaptureStore::saveOnceThereIsSpace(RecordingMeta meta, QStringList pieces)
{
    QPointer<CaptureStore> self(this);
    Platform::Clock *clock = m_deps.clock;
    Platform::AudioFiles *files = m_deps.hardware.files;
    const QString folder = m_files.folderOf(meta.id);
    // Works on its own copies, as the store may be busy with another recording by now. It tries
    // until the metadata is saved, and gives up when the store or the folder is gone or the
    // clock's wait throws.
    if (!clock || !files || folder.isEmpty())
        co_return;
    for (;;) {
        try {
            co_await clock->sleep(std::chrono::milliseconds(spaceRetryMs));
        } catch (...) {
            co_return;
        }
        if (!self)
            co_return;
        if (!QFileInfo(folder).isDir())
            co_return; // deleted meanwhile: nothing left to save
        // Joining again is heavy; try only once the pieces' size is free.
        qint64 need = 64 * 1024;
        // Pieces of 30 MB and 20 MB need 50 MB plus 64 KB. Once they are joined, just the 64 KB
        // for the metadata are asked for.
        if (!meta.finalFile)
            for (const QString &piece : pieces)
                need += QFileInfo(piece).size();
        const qint64 free = QStorageInfo(folder).bytesAvailable();
        // The free space is negative when it cannot be told; the save is then tried anyway.
        if (free >= 0 && free < need)
            continue;
        if (!meta.finalFile) {
            std::optional<QString> joined;
            try {
                joined = co_await Stitcher::stitch(pieces, folder, *files);
            } catch (const std::exception &) {
            }
            if (!self)
                co_return;
            if (!joined)
                continue;
            // Remembered in the copy, so if only the metadata fails to save, the next round does
            // not join the pieces again.
            meta.finalFile = fileName(*joined);
        }
        // Begun while the session was restoring, its owner may be known
        // since the copy was taken.
        if (const auto found = m_ownerFound.constFind(meta.id); !meta.account && found != m_ownerFound.cend())
            meta.account = *found;
        // saveMeta() returns the failure, so a value here means not saved, and the loop waits for
        // another round.
        if (RecordingFiles::saveMeta(meta, folder))
            continue;
        log(QStringLiteral("recording: %1 saved once the disk had room").arg(meta.id));
        if (m_deps.saved)
            m_deps.saved->recordingSaved(meta.id);
        co_return;
    }
}

// Recovery ----------------------------------------------------------------

QCoro::Task<> CaptureStore::recoverAtLaunch()
{
    const QString root = m_files.root();
    const QDir dir(root);
    if (root.isEmpty() || !dir.exists())
        co_return;
    // Listed before the first wait, so a recording started while old ones are being joined is not
    // taken for one that crashed.
    const QStringList names =
        dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    Platform::AudioFiles *files = m_deps.hardware.files;
    if (!files)
        co_return;
    QPointer<CaptureStore> self(this);
    QStringList crashed;
    for (const QString &name : names) {
        const QString folder = dir.filePath(name);
        // A folder that is a link is refused there: it could lead anywhere.
        auto meta = RecordingFiles::readMeta(folder);
        // A finalFile means the join was done and recorded; what remains are recordings cut off
        // before that point.
        if (!meta || meta->finalFile)
            continue;
        QStringList pieces = QDir(folder).entryList({QStringLiteral("seg-*")},
                                                    QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks,
                                                    QDir::Unsorted);
        // The directory gives no order, and the paths are handed over for joining in this one.
        // Piece names must therefore sort as text in the order they were recorded.
        std::sort(pieces.begin(), pieces.end());
        if (pieces.isEmpty())
            continue;
        QStringList paths;
        for (const QString &p : pieces)
            paths << folder + QLatin1Char('/') + p;
        std::optional<QString> joined;
        try {
            joined = co_await Stitcher::stitch(paths, folder, *files);
        } catch (const std::exception &) {
        }
        if (!self)
            co_return;
        // The metadata stays as it was, so the next launch tries this folder again.
        if (!joined)
            continue;
        meta->segments = pieces;
        meta->finalFile = fileName(*joined);
        // finish() and stopForQuit() both set endedAt, so its absence means the recording was cut
        // off. One that has it is joined without a word to the user and keeps its reason.
        if (!meta->endedAt) {
            meta->endedAt = m_deps.clock->now();
            meta->stopReason = QStringLiteral("crash");
            crashed << shownRecordingTitle(meta->title);
        }
        // Into the folder that was listed and joined, whatever its id says.
        RecordingFiles::writeMeta(*meta, folder);
    }
    // Said once: the recording the user may think lost is kept and goes up.
    if (crashed.size() == 1) {
        m_recovered = QStringLiteral("Velto recovered \u201c%1\u201d, cut short when Velto stopped unexpectedly. It "
                                     "uploads as usual.")
                          .arg(crashed.first());
    } else if (crashed.size() > 1) {
        m_recovered = QStringLiteral("Velto recovered %1 recordings cut short when Velto stopped unexpectedly. They "
                                     "upload as usual.")
                          .arg(crashed.size());
    }
    if (!crashed.isEmpty())
        emit recoveredChanged();
}

void CaptureStore::clearRecovered()
{
    if (m_recovered.isEmpty())
        return;
    m_recovered.clear();
    emit recoveredChanged();
}

// Setters -----------------------------------------------------------------

void CaptureStore::setState(State state)
{
    // Like the setters below, stores the value before the signal, so listeners read the new one.
    // The guard keeps an unchanged value from waking them.
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged();
}

void CaptureStore::setError(const QString &error)
{
    if (m_error == error)
        return;
    m_error = error;
    emit errorChanged();
}

void CaptureStore::setElapsedMs(qint64 ms)
{
    if (m_elapsedMs == ms)
        return;
    m_elapsedMs = ms;
    emit elapsedMsChanged();
    // Lets a clock display follow whole seconds only: going from 1,900 to 2,000 ms emits both
    // signals, from 2,000 to 2,100 just the first.
    const int seconds = int(ms / 1000);
    if (m_elapsedSeconds == seconds)
        return;
    m_elapsedSeconds = seconds;
    emit elapsedSecondsChanged();
}

void CaptureStore::setLevels(double you, double others)
{
    if (m_levelYou == you && m_levelOthers == others)
        return;
    m_levelYou = you;
    m_levelOthers = others;
    emit levelsChanged();
}

void CaptureStore::setTitle(const QString &title)
{
    if (m_title == title)
        return;
    m_title = title;
    emit titleChanged();
}

void CaptureStore::setWarning(std::optional<QString> warning)
{
    if (m_warning == warning)
        return;
    m_warning = std::move(warning);
    emit warningChanged();
}

void CaptureStore::setLastSaved(std::optional<SavedRecording> saved)
{
    if (m_lastSaved == saved)
        return;
    m_lastSaved = std::move(saved);
    emit lastSavedChanged();
}

void CaptureStore::setOthersNotice(std::optional<QString> notice)
{
    if (m_othersNotice == notice)
        return;
    m_othersNotice = std::move(notice);
    emit othersNoticeChanged();
}

void CaptureStore::setTapRunning(bool running)
{
    if (m_tapRunning == running)
        return;
    m_tapRunning = running;
    emit tapRunningChanged();
}

void CaptureStore::setOthersHeardMs(qint64 ms)
{
    if (m_othersHeardMs == ms)
        return;
    m_othersHeardMs = ms;
    emit othersHeardMsChanged();
}

void CaptureStore::setUnfolded(bool unfolded)
{
    // The tab is laid out again on every assignment; listeners hear only
    // real changes.
    const bool changed = m_unfolded != unfolded;
    m_unfolded = unfolded;
    if (changed)
        emit unfoldedChanged();
    m_handle->layout(true);
}

void CaptureStore::setDim(bool dim)
{
    if (m_dim == dim)
        return;
    m_dim = dim;
    emit dimChanged();
}

QString rawValue(CaptureStore::StopReason reason)
{
    // These words are stored in meta.json as the stop reason, so changing one changes what saved
    // files mean. recoverAtLaunch() adds "crash", which has no value in the enum.
    switch (reason) {
    case CaptureStore::StopReason::you: return QStringLiteral("you");
    case CaptureStore::StopReason::silence: return QStringLiteral("silence");
    case CaptureStore::StopReason::cap: return QStringLiteral("cap");
    case CaptureStore::StopReason::quit: return QStringLiteral("quit");
    case CaptureStore::StopReason::sleep: return QStringLiteral("sleep");
    case CaptureStore::StopReason::input: return QStringLiteral("input");
    case CaptureStore::StopReason::callEnded: return QStringLiteral("callEnded");
    }
    return QStringLiteral("you");
}

} // namespace Velto

#include "moc_CaptureStore.cpp"
