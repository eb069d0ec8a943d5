#include "Features/Onboarding/TestNoteStep.h"

#include "Features/Capture/CaptureStore.h"
#include "Features/Capture/LiveWords.h"
#include "Features/Uploads/UploadCenter.h"
#include "Features/Notes/NotesStore.h"
#include "Platform/Clock.h"

namespace Velto {

namespace {

/// The store's stop in a frame of its own that takes no cancel token: once
/// asked for, the recording is joined, saved and handed to the queue
/// whatever happens to whoever asked (a cancelled auto-stop, a step that
/// left).
QCoro::Task<> stopToTheEnd(QPointer<CaptureStore> capture)
{
    if (capture)
        co_await capture->stop(CaptureStore::StopReason::you);
}

} // namespace

TestNoteStep::TestNoteStep(Deps deps, QString prompt, std::function<void(std::optional<QString>)> next, QObject *parent)
    : QObject(parent), m_deps(std::move(deps)), m_capture(m_deps.capture), m_uploads(m_deps.uploads),
      m_notes(m_deps.notes), m_prompt(std::move(prompt)), m_next(std::move(next))
{
    const auto refresh = [this] { update(); };
    connect(m_deps.capture, &CaptureStore::stateChanged, this, [this] {
        // The recording that comes up while this step's start runs is the
        // test; nothing else can start while the store is busy with it.
        if (m_starting && m_capture->state() == CaptureStore::State::recording && m_capture->meta())
            m_testId = m_capture->meta()->id;
        update();
    });
    connect(m_deps.capture, &CaptureStore::errorChanged, this, refresh);
    connect(m_deps.capture, &CaptureStore::elapsedSecondsChanged, this, refresh);
    connect(m_deps.capture, &CaptureStore::lastSavedChanged, this, &TestNoteStep::savedChanged);
    if (LiveWords *words = m_deps.capture->words()) {
        connect(words, &LiveWords::turnsChanged, this, refresh);
        connect(words, &LiveWords::partialChanged, this, refresh);
    }
    connect(m_deps.uploads, &UploadCenter::itemsChanged, this, refresh);
    connect(m_deps.uploads, &UploadCenter::onlineChanged, this, refresh);
    connect(m_deps.notes, &NotesStore::notesChanged, this, refresh);
    connect(m_deps.notes, &NotesStore::unheardChanged, this, refresh);
    connect(m_deps.notes, &NotesStore::foreignChanged, this, refresh);
    update();
}

TestNoteStep::~TestNoteStep()
{
    leave();
}

void TestNoteStep::appear()
{
    m_left = false;
    spawn(begin());
}

void TestNoteStep::leave()
{
    if (m_left)
        return;
    m_left = true;
    m_stopper = TaskHandle();
    m_watch = TaskHandle();
    if (m_deps.showing)
        m_deps.showing(std::nullopt);
    // Only the test itself: a recording the user began elsewhere after the
    // test ended goes on.
    if (m_started && recordingOurs())
        spawn(stopToTheEnd(m_capture));
}

bool TestNoteStep::recordingOurs() const
{
    if (!m_capture || !m_capture->active() || !m_testId)
        return false;
    const auto meta = m_capture->meta();
    return meta && meta->id == *m_testId;
}

std::optional<QString> TestNoteStep::noteID() const
{
    if (!m_savedID || !m_uploads)
        return std::nullopt;
    const auto item = m_uploads->item(*m_savedID);
    return item ? item->upload.noteId : std::nullopt;
}

QString TestNoteStep::heardWords() const
{
    const LiveWords *live = m_capture ? m_capture->words() : nullptr;
    if (!live)
        return {};
    QStringList said;
    for (const Turn &turn : live->turns())
        if (!turn.text.isEmpty())
            said << turn.text;
    QStringList both;
    if (const QString committed = said.join(u' '); !committed.isEmpty())
        both << committed;
    if (!live->partial().isEmpty())
        both << live->partial();
    return both.join(u' ');
}

// ---- the screen's actions ----

void TestNoteStep::stop()
{
    spawn(stopTest());
}

void TestNoteStep::later()
{
    leaveWith(std::nullopt);
}

void TestNoteStep::done()
{
    if (const auto id = m_phase.readyNote())
        leaveWith(id);
}

void TestNoteStep::again()
{
    spawn(tryAgain());
}

void TestNoteStep::skip()
{
    leaveWith(std::nullopt);
}

void TestNoteStep::leaveWith(std::optional<QString> noteId)
{
    // The flow may drop this step from inside the call.
    const auto next = m_next;
    if (next)
        next(std::move(noteId));
}

// ---- the test's work ----

QCoro::Task<> TestNoteStep::begin()
{
    if (m_started || !m_capture)
        co_return;
    if (m_capture->active()) {
        // Someone else's recording: shown as the reason, never touched.
        m_busy = true;
        update();
        co_return;
    }
    m_busy = false;
    m_started = true;
    m_testId.reset();
    m_starting = true;
    update();
    QPointer<TestNoteStep> self(this);
    QPointer<CaptureStore> capture = m_capture;
    co_await capture->start(recordingTitle(), std::nullopt, std::nullopt);
    if (!self || !capture)
        co_return;
    m_starting = false;
    if (capture->active() && !m_left) {
        // The screen shows the words itself: the edge column goes back to
        // its tab.
        capture->setUnfolded(false);
        m_stopper = Velto::start([this](CancelToken token) { return autoStop(std::move(token)); });
    }
    update();
}

QCoro::Task<> TestNoteStep::autoStop(CancelToken token)
{
    QPointer<TestNoteStep> self(this);
    while (!token.isCancelled()) {
        if (!self || !m_capture || m_capture->state() == CaptureStore::State::idle)
            co_return;
        if (m_capture->elapsedSeconds() >= TestNoteScreen::totalSeconds) {
            // The loop ends here; the stop runs in a frame nothing cancels.
            co_await stopTest();
            co_return;
        }
        try {
            co_await m_deps.clock->sleep(autoStopCheck, token);
        } catch (const Cancelled &) {
        }
    }
}

QCoro::Task<> TestNoteStep::stopTest()
{
    m_stopper = TaskHandle();
    // Never someone else's recording, whatever calls this.
    if (!recordingOurs())
        co_return;
    QPointer<TestNoteStep> self(this);
    QPointer<CaptureStore> capture = m_capture;
    co_await stopToTheEnd(capture);
    if (!self || !capture)
        co_return;
    if (const auto saved = capture->lastSaved(); saved && saved->id == m_testId)
        setSavedID(saved->id);
}

QCoro::Task<> TestNoteStep::tryAgain()
{
    setSavedID(std::nullopt);
    m_started = false;
    m_busy = false;
    update();
    co_await begin();
}

void TestNoteStep::savedChanged()
{
    // A test that ended some other way than Stop (the edge column, the
    // menu, the store's own stops) still becomes the test note; another
    // recording saved after a failed start never does.
    const QString id = m_capture->lastSavedId();
    if (m_started && !m_savedID && !id.isEmpty() && m_testId == id)
        setSavedID(id);
    update();
}

void TestNoteStep::setSavedID(std::optional<QString> id)
{
    if (m_savedID == id)
        return;
    m_savedID = std::move(id);
    // The watch follows the saved recording: a new one for a new id.
    m_watch = TaskHandle();
    if (m_savedID && !m_left)
        m_watch = Velto::start([this](CancelToken token) { return watchNote(std::move(token)); });
    update();
}

QCoro::Task<> TestNoteStep::watchNote(CancelToken token)
{
    QPointer<TestNoteStep> self(this);
    while (!token.isCancelled()) {
        try {
            co_await m_deps.clock->sleep(noteWatchEvery, token);
        } catch (const Cancelled &) {
        }
        if (!self || token.isCancelled() || !m_notes)
            co_return;
        const auto id = noteID();
        const auto item = m_savedID && m_uploads ? m_uploads->item(*m_savedID) : std::nullopt;
        if (!id || !item || item->upload.state != UploadInfo::State::uploaded)
            continue;
        // Once listed, the notes store's own poll keeps its status current.
        if (m_notes->summary(*id) || m_notes->unheard().contains(*id))
            co_return;
        QPointer<NotesStore> notes = m_notes;
        try {
            co_await notes->refresh();
        } catch (const Cancelled &) {
        }
        if (!self)
            co_return;
    }
}

// ---- the phase ----

void TestNoteStep::update()
{
    TestNotePhase phase;
    std::optional<NoteSummary> note;
    if (m_busy) {
        phase = TestNotePhase::failed(busyLine());
    } else {
        TestNotePhase::Inputs in;
        if (m_capture) {
            in.captureState = m_capture->state();
            if (!m_capture->error().isEmpty())
                in.captureError = m_capture->error();
        }
        in.savedID = m_savedID;
        if (m_savedID && m_uploads) {
            in.upload = m_uploads->item(*m_savedID);
            in.uploadLine = m_uploads->homeLine(*m_savedID);
        }
        if (const auto id = noteID(); id && m_notes) {
            note = m_notes->summary(*id);
            in.note = note;
            in.unheard = m_notes->unheard().contains(*id);
        }
        phase = TestNotePhase::resolve(in);
    }
    // The clock and the words are the test's own, not an earlier recording's.
    const bool ours = m_testId.has_value();
    const int elapsed = ours && m_capture ? m_capture->elapsedSeconds() : 0;
    const QString words = ours ? heardWords() : QString();
    TestNoteScreen screen = TestNoteScreen::of(phase, m_prompt, elapsed, words, note, m_deps.webHost);

    const bool phaseMoved = !(phase == m_phase);
    if (!phaseMoved && screen == m_screen)
        return;
    m_phase = phase;
    m_screen = std::move(screen);
    emit changed();
    if (!phaseMoved || m_left)
        return;
    if (const auto ready = m_phase.readyNote()) {
        // The screen shows this note: the notifier posts no banner for it.
        if (m_deps.showing)
            m_deps.showing(*ready);
        if (m_deps.refreshUser)
            spawn(m_deps.refreshUser());
    }
}

} // namespace Velto

#include "moc_TestNoteStep.cpp"
