#pragma once

#include "Features/Spotter/ProactiveLoop.h"

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>

namespace Velto {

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

private:
    void setProblem(const QString &problem);
    void setOnState(bool on);

    bool m_on = false;
    QList<ProactiveCard> m_cards;
    QString m_problem;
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
