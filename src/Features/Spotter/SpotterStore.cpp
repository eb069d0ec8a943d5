/*
 * Runs one question from the typed text to the streamed answer. ask() starts askNow() as a
 * cancellable task, which may read the screen, builds the request from the mode and the heard
 * turns, and folds the reply's events through apply() into the answer and the phase. The setters
 * emit only when a value really changes. The store can be gone or the task cancelled after a
 * co_await, so askNow() checks both before it touches members again.
 */
#include "Features/Spotter/SpotterStore.h"

#include "Backend/Endpoints.h"
#include "Features/Spotter/SpotterModes.h"
#include "Features/Spotter/SpotterText.h"

#include <QtCore/QTimeZone>

namespace Velto {

QCoro::Task<std::optional<SpotterScreen::Read>> SpotterSources::readScreen(CancelToken cancel)
{
    Q_UNUSED(cancel);
    co_return std::nullopt;
}

QString SpotterStore::couldNotAnswer()
{
    return QStringLiteral("Velto could not answer. Try again.");
}

// Tells errors apart by their dynamic type: an error that is no APIError, a server status other
// than 403 and a decoding error all end in the general sentence.
QString SpotterStore::sentence(const std::exception &error)
{
    const auto *api = dynamic_cast<const APIError *>(&error);
    if (!api)
        return couldNotAnswer();
    switch (api->kind()) {
    case APIError::Kind::NotDeployed:
        return QStringLiteral("Velto Spotter needs a newer Velto server. Try again after the next update.");
    case APIError::Kind::Server:
        // The server's own message is not shown: it speaks to developers.
        return api->status() == 403 ? QStringLiteral("Velto Spotter isn't turned on for this account.")
                                    : couldNotAnswer();
    case APIError::Kind::Transport: return QStringLiteral("Can't reach Velto. Check your connection.");
    case APIError::Kind::Unauthorized: return QStringLiteral("Your session has ended. Sign in to Velto again.");
    case APIError::Kind::Decoding: break;
    }
    return couldNotAnswer();
}

SpotterStore::SpotterStore(APIClient api, SpotterModeStore *modes, QObject *parent)
    : QObject(parent), m_api(std::move(api)), m_modes(modes)
{
}

void SpotterStore::setSources(std::shared_ptr<SpotterSources> sources)
{
    // Null puts the defaults back, so m_sources is never null and turns(), askNow() and newChat()
    // use it unchecked.
    m_sources = sources ? std::move(sources) : std::make_shared<SpotterSources>();
}

void SpotterStore::setInput(const QString &input)
{
    if (m_input == input)
        return;
    m_input = input;
    emit inputChanged();
}

QList<Turn> SpotterStore::turns() const
{
    QList<Turn> out;
    for (const Turn &t : m_sources->transcript())
        if (!m_forgotten.contains(t.id))
            out << t;
    return out;
}

void SpotterStore::setForgotten(const QSet<QString> &forgotten)
{
    if (m_forgotten == forgotten)
        return;
    m_forgotten = forgotten;
    emit forgottenChanged();
}

void SpotterStore::ask()
{
    // The old exchange is cancelled before its handle is replaced, so two never write to the same
    // answer.
    m_task.cancel();
    m_task = Velto::start([self = QPointer<SpotterStore>(this)](CancelToken cancel) -> QCoro::Task<> {
        if (self)
            co_await self->askNow(cancel);
    });
}

QCoro::Task<> SpotterStore::askNow(CancelToken cancel)
{
    QPointer<SpotterStore> self(this);
    // The question is taken before the input is cleared. It may be empty here;
    // SpotterRequest::build() then sends the standing request.
    setQuestion(m_input.trimmed());
    setInput({});
    setAnswer({});
    setUsed(false, false, std::nullopt);

    // Without a mode store, or once it is destroyed, the first template serves.
    const SpotterMode mode = m_modes ? m_modes->selected() : SpotterModeStore::templates().first();
    std::optional<SpotterScreen::Read> read;
    QString screenMiss;
    if (mode.useScreen && m_sources->screenAllowed()) {
        setPhase(Phase::readingScreen());
        // The reader stays alive for its own answer even if it is replaced meanwhile.
        const std::shared_ptr<SpotterSources> sources = m_sources;
        try {
            read = co_await sources->readScreen(cancel);
        } catch (const Cancelled &) {
            co_return;
        } catch (const std::exception &) {
            read.reset();
        }
        if (!self || cancel.isCancelled())
            co_return;
        // Asked of the same reader that just ran, not of m_sources. It stays empty when no read
        // was tried, and the context then says nothing about the screen.
        if (!read)
            screenMiss = sources->screenMiss();
    }

    // Taken after the screen read, so that turns heard during it can still go along.
    const QList<Turn> heard = turns();
    const SpotterBody body = SpotterRequest::build(mode, read ? std::optional<QString>(read->text) : std::nullopt,
                                                   heard, m_seen, m_question,
                                                   QString::fromUtf8(QTimeZone::systemTimeZoneId()), screenMiss);
    setUsed(read.has_value(), !heard.isEmpty(), read ? read->app : std::nullopt);
    // Only after build(): with a and b seen and c new, the marker goes before c. Adding c earlier
    // would leave the marker out.
    for (const Turn &t : heard)
        m_seen.insert(t.id);

    setPhase(Phase::thinking());
    const std::unique_ptr<ServerEventStream> stream = m_api.stream(Endpoints::spotter(body));
    try {
        for (;;) {
            const std::optional<ServerEvent> event = co_await stream->next(cancel);
            if (!self || cancel.isCancelled())
                co_return;
            if (!event)
                break;
            apply(*event);
            // A chat_error has already set its sentence; going on would let the end of the stream
            // replace it.
            if (m_phase.kind == Phase::Kind::failed)
                co_return;
        }
    } catch (const Cancelled &) {
        co_return;
    } catch (const std::exception &e) {
        if (self && !cancel.isCancelled())
            setPhase(Phase::failed(sentence(e)));
        co_return;
    }
    // The stream ended normally, but an answer of nothing but white space still counts as a
    // failure.
    setPhase(m_answer.trimmed().isEmpty() ? Phase::failed(couldNotAnswer()) : Phase::done());
}

void SpotterStore::apply(const ServerEvent &event)
{
    if (event.name == u"delta") {
        setAnswer(m_answer + event.data);
        setPhase(Phase::writing());
    } else if (event.name == u"tool_call") {
        // Once text has come the phase stays at writing, so a later tool call does not hide it.
        if (m_answer.isEmpty())
            setPhase(Phase::checkingNotes());
    } else if (event.name == u"chat_error") {
        setPhase(Phase::failed(event.data.isEmpty() ? couldNotAnswer() : event.data));
    }
}

void SpotterStore::stop()
{
    m_task = TaskHandle();
    // A cancelled askNow() returns without setting a phase, so the busy one is settled here.
    // Phases that are not busy, such as failed, stay.
    if (m_phase.busy())
        setPhase(m_answer.isEmpty() ? Phase::idle() : Phase::done());
}

void SpotterStore::newChat()
{
    stop();
    setInput({});
    setQuestion({});
    setAnswer({});
    setPhase(Phase::idle());
    setUsed(false, false, std::nullopt);
    // Worked on as a copy: setForgotten() compares with m_forgotten and would emit nothing if that
    // had been changed in place.
    QSet<QString> forgotten = m_forgotten;
    for (const Turn &t : m_sources->transcript())
        forgotten.insert(t.id);
    setForgotten(forgotten);
    // With nothing seen, the new chat's first question carries no marker for new turns.
    m_seen.clear();
}

void SpotterStore::setQuestion(const QString &question)
{
    if (m_question == question)
        return;
    m_question = question;
    emit questionChanged();
}

void SpotterStore::setAnswer(const QString &answer)
{
    if (m_answer == answer)
        return;
    m_answer = answer;
    emit answerChanged();
}

void SpotterStore::setPhase(const Phase &phase)
{
    if (m_phase == phase)
        return;
    m_phase = phase;
    emit phaseChanged();
}

void SpotterStore::setUsed(bool screen, bool meeting, std::optional<QString> app)
{
    // The three values share one signal, so they are compared and set together.
    if (m_usedScreen == screen && m_usedMeeting == meeting && m_screenApp == app)
        return;
    m_usedScreen = screen;
    m_usedMeeting = meeting;
    m_screenApp = std::move(app);
    emit usedChanged();
}

} // namespace Velto

#include "moc_SpotterStore.cpp"
