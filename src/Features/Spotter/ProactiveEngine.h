#pragma once

#include "Features/Spotter/ProactiveLoop.h"

#include <QCoro/QCoroTask>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <functional>
#include <optional>

namespace Velto {

struct SpotterBody;

/// What a proactive engine reads of its owner. Each hook may be empty; an
/// empty hook gives the default noted beside it.
struct ProactiveHooks {
    /// The heard turns, oldest first (none).
    std::function<QList<Turn>()> transcript;
    /// Whether the user is speaking now (false).
    std::function<bool()> userIsSpeaking;
    /// Whether a question the user asked Spotter is under way (false).
    std::function<bool()> askedBefore;
    /// The body of a Spotter question with this message (none).
    std::function<QCoro::Task<std::optional<SpotterBody>>(QString message)> makeBody;
    /// An answer card was put up (nothing).
    std::function<void()> onAnswerCard;
};

/// Spotter's proactive mode for the current meeting ("Speak up on its
/// own"): whether it is on, the cards it shows (newest last, at most 3) and
/// its last failure in words. Switching holds one rule for every engine;
/// watching the meeting is the engine's own. Main thread.
class ProactiveEngine : public QObject {
    Q_OBJECT
public:
    /// The problem a failed switch-on shows when the engine gives no reason.
    static QString fallbackProblem();

    using QObject::QObject;

    bool isOn() const { return m_on; }
    const QList<ProactiveCard> &cards() const { return m_cards; }
    /// Empty when there is none.
    QString problem() const { return m_problem; }

    /// On: shows the mode on at once, clears an earlier problem and starts
    /// watching; watching that can't start turns the mode off again with its
    /// reason. Off: stops watching and drops the cards and the problem. The
    /// value the engine already has does nothing.
    void setOn(bool on);

    /// The heard turns changed. Cheap; called on every change. The base
    /// engine posts nothing.
    virtual void heard() {}
    /// Every heard turn counts as new again (the ears hear a new source).
    virtual void forgetSent() {}
    void setHooks(ProactiveHooks hooks) { m_hooks = std::move(hooks); }
    /// The user opened the offer `id`: it is shown as an answer from now on
    /// and no longer expires. An id no card has does nothing.
    Q_INVOKABLE virtual void open(const QString &id);
    /// The user used (`actedOn` true) or dismissed the card `id`: it leaves
    /// the list. An id no card has does nothing.
    Q_INVOKABLE virtual void close(const QString &id, bool actedOn);

signals:
    void isOnChanged();
    void cardsChanged();
    void problemChanged();

protected:
    /// Starts watching the meeting; calls failed() when it can't.
    virtual void startWatching() = 0;
    /// Stops watching and forgets the pending work.
    virtual void stopWatching() = 0;
    /// Watching failed: the mode goes off with `reason` (the fallback when
    /// empty) as its problem. Nothing happens while the mode is off.
    void failed(const QString &reason);
    void setCards(const QList<ProactiveCard> &cards);
    /// Changes the first card with `id` in place, as one change of the
    /// list; nothing when no card has it.
    template <typename Change>
    void update(const QString &id, Change &&change)
    {
        for (qsizetype i = 0; i < m_cards.size(); ++i) {
            if (m_cards.at(i).id != id)
                continue;
            ProactiveCard card = m_cards.at(i);
            change(card);
            if (card == m_cards.at(i))
                return;
            m_cards[i] = std::move(card);
            emit cardsChanged();
            return;
        }
    }
    /// The first card with `id`, or nothing.
    std::optional<ProactiveCard> card(const QString &id) const;

    const ProactiveHooks &hooks() const { return m_hooks; }

private:
    void setProblem(const QString &problem);
    void setOnState(bool on);

    bool m_on = false;
    QList<ProactiveCard> m_cards;
    QString m_problem;
    ProactiveHooks m_hooks;
};

/// The engine of a build that can't watch a meeting: it stays off, holds no
/// cards, and a switch-on says why it turned off again.
class UnavailableProactiveEngine final : public ProactiveEngine {
    Q_OBJECT
public:
    static QString reason();
    using ProactiveEngine::ProactiveEngine;

protected:
    void startWatching() override { failed(reason()); }
    void stopWatching() override {}
};

} // namespace Velto
