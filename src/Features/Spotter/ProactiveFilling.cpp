// How a proactive card gets its answer: the exact words to say back,
// streamed through the Spotter chat route under one deadline for the whole
// stream, then the follow-up pairs.

#include "Features/Spotter/ServiceProactiveEngine.h"

#include "Backend/Endpoints.h"
#include "Models/TextUnits.h"

#include <QtCore/QPointer>

namespace Velto {

namespace {

// The fallback where a failure brings no words of its own, and the sentence for an answer that
// came out blank.
QString cardCouldNotAnswer()
{
    return QStringLiteral("Velto could not answer.");
}

} // namespace

QString ServiceProactiveEngine::fillMessage(const QString &trigger)
{
    // Only the quoted trigger is shortened, and by graphemes, so the cut never splits what the
    // user sees as one character.
    return QStringLiteral("The other side just said: \"") + TextUnits::graphemePrefix(trigger, triggerCharacters)
           + QStringLiteral("\". Give me the exact words to say back, in one to three short sentences. No preamble, no "
                            "quotes around it.");
}

// Takes one card from its trigger to a finished answer: it has the request body made, streams the
// answer into the card, settles the phase and then waits for the follow-up pairs. The arguments
// are taken by value because the coroutine outlives the call that started it. The engine may be
// destroyed, move to another generation or cancel the token during any wait, so these are checked
// again afterwards.
QCoro::Task<> ServiceProactiveEngine::fill(QString id, QString trigger, quint64 gen, CancelToken token)
{
    QPointer<ServiceProactiveEngine> self(this);
    // Only the entry of this generation is this task's own to take out.
    const auto finish = [&] {
        if (self && m_generation == gen)
            m_cardWork.erase(id);
    };
    // Tests self first, because m_generation lives in the engine and can't be read once that is
    // gone.
    const auto stillOurs = [&] { return self && m_generation == gen && !token.isCancelled(); };

    std::optional<SpotterBody> body;
    // Without the hook the body stays empty, and the card fails just as when the hook returns
    // none.
    if (hooks().makeBody) {
        const QString message = fillMessage(trigger);
        QCoro::Task<std::optional<SpotterBody>> making = hooks().makeBody(message);
        body = co_await std::move(making);
    }
    if (!self)
        co_return;
    if (!body) {
        update(id, [](ProactiveCard &card) {
            card.phase =
                ProactiveCard::Phase::failed(QStringLiteral("Velto could not answer. Dismiss and ask yourself."));
        });
        finish();
        co_return;
    }
    if (!stillOurs()) {
        finish();
        co_return;
    }

    const APIClient api = m_api;
    const SpotterBody question = *body;
    bool cancelled = false;
    try {
        // Captures copies and the guarded pointer instead of `this`, so a read that resumes after
        // the engine is gone finds self null and stops.
        auto read = [self, api, question, id](CancelToken t) -> QCoro::Task<Empty> {
            const std::unique_ptr<ServerEventStream> stream = api.stream(Endpoints::spotter(question));
            for (;;) {
                QCoro::Task<std::optional<ServerEvent>> next = stream->next(t);
                const std::optional<ServerEvent> event = co_await std::move(next);
                // Nothing is applied once the card's task was cancelled.
                if (!self || t.isCancelled())
                    throw Cancelled();
                // Ends on the stream's own end, or when apply() says no more is wanted: the card
                // has left the list or the server reported an error.
                if (!event || !self->apply(*event, id))
                    break;
            }
            co_return Empty{};
        };
        QCoro::Task<Empty> race =
            withDeadline<ProactiveTimeout, Empty>(sleeper(), answerDeadline, std::move(read), token);
        co_await std::move(race);
    } catch (const Cancelled &) {
        // A cancellation is no failure to show, so the card keeps the phase it had.
        cancelled = true;
    } catch (const ProactiveTimeout &) {
        // The text received so far stays and counts as the answer.
        if (self)
            update(id, [](ProactiveCard &card) {
                // With "We can do Friday" received at the deadline the card becomes done with that
                // text; with nothing received it fails. An answer of blanks alone passes here and
                // is caught by the trimmed check further down.
                card.phase = card.answer.isEmpty()
                                 ? ProactiveCard::Phase::failed(QStringLiteral("Velto took too long to answer."))
                                 : ProactiveCard::Phase::done();
            });
    } catch (...) {
        // An error that surfaces after the cancellation is most likely its consequence, so it must
        // not put a failure sentence on the card.
        if (token.isCancelled()) {
            cancelled = true;
        } else if (self) {
            const QString sentence = words(std::current_exception(), cardCouldNotAnswer());
            update(id, [&](ProactiveCard &card) { card.phase = ProactiveCard::Phase::failed(sentence); });
        }
    }
    if (cancelled || !stillOurs()) {
        finish();
        co_return;
    }
    // Read back from the list, since the stream wrote there: the user may have closed the card
    // meanwhile, or a chat_error may have failed it. The copy also keeps the answer usable for
    // loadNext() after the update below.
    const std::optional<ProactiveCard> card = this->card(id);
    if (!card || card->phase.isFailed()) {
        finish();
        co_return;
    }
    if (card->answer.trimmed().isEmpty()) {
        update(id, [](ProactiveCard &c) { c.phase = ProactiveCard::Phase::failed(cardCouldNotAnswer()); });
        finish();
        co_return;
    }
    // Set before the pairs are requested, so the answer stops showing as live without waiting for
    // them. After a deadline the card is done already, and update() then emits nothing.
    update(id, [](ProactiveCard &c) { c.phase = ProactiveCard::Phase::done(); });
    QCoro::Task<> pairs = loadNext(id, card->answer, gen, token);
    co_await std::move(pairs);
    finish();
}

// Applies one event to the card and returns whether to read on. Deltas are joined as they come, so
// "Fri" and "day" make "Friday"; events with other names are skipped and reading continues.
bool ServiceProactiveEngine::apply(const ServerEvent &event, const QString &id)
{
    // update() ignores an unknown id silently, so without this check the stream would be read on
    // for a card that has been closed.
    if (!card(id))
        return false;
    if (event.name == u"delta") {
        update(id, [&](ProactiveCard &card) {
            card.answer += event.data;
            card.phase = ProactiveCard::Phase::writing();
        });
        return true;
    }
    if (event.name == u"chat_error") {
        const QString sentence = event.data.isEmpty() ? cardCouldNotAnswer() : event.data;
        update(id, [&](ProactiveCard &card) { card.phase = ProactiveCard::Phase::failed(sentence); });
        return false;
    }
    return true;
}

QCoro::Task<> ServiceProactiveEngine::loadNext(QString id, QString answer, quint64 gen, CancelToken token)
{
    QPointer<ServiceProactiveEngine> self(this);
    // The shortening concerns this request only; the card keeps its whole answer.
    const ProactiveNextBody body{ProactiveLoop::nextContext(transcript()),
                                 TextUnits::graphemePrefix(answer, answerCharacters)};
    const APIClient api = m_api;
    std::optional<QList<ProactiveNextPair>> pairs;
    try {
        auto send = [api, body](CancelToken t) -> QCoro::Task<ProactiveNext> {
            const auto endpoint = Endpoints::proactiveNext<ProactiveNext>(body);
            QCoro::Task<ProactiveNext> sending = api.send(endpoint, t);
            co_return co_await std::move(sending);
        };
        QCoro::Task<ProactiveNext> race =
            withDeadline<ProactiveTimeout, ProactiveNext>(sleeper(), nextDeadline, std::move(send), token);
        const ProactiveNext next = co_await std::move(race);
        pairs = next.pairs;
    } catch (...) {
        // Not shown: the card is complete without pairs.
    }
    // The catch above swallows cancellation too, so it has to be told apart here before the card
    // is touched.
    if (!self || m_generation != gen || token.isCancelled())
        co_return;
    // A failed request and one without usable pairs both give an empty list. nextLoaded is set
    // either way, which marks the loading as over rather than the pairs as present.
    const QList<ProactiveNextPair> kept = pairs ? ProactiveLoop::nextPairs(*pairs) : QList<ProactiveNextPair>();
    update(id, [&](ProactiveCard &card) {
        card.next = kept;
        card.nextLoaded = true;
    });
}

} // namespace Velto
