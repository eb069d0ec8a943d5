#pragma once

#include "Backend/APIClient.h"
#include "Core/Async/Tasks.h"
#include "Features/Capture/Turn.h"
#include "Features/Spotter/SpotterScreen.h"

#include <QCoro/QCoroTask>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtCore/QString>

#include <memory>
#include <optional>

namespace Velto {

class SpotterModeStore;

/// What a Spotter question reads besides its mode. The defaults hear
/// nothing, allow the screen and read nothing from it; the controller puts
/// in its own.
class SpotterSources {
public:
    virtual ~SpotterSources() = default;
    /// The heard turns, in order.
    virtual QList<Turn> transcript() const { return {}; }
    /// Whether the settings let questions read the front window.
    virtual bool screenAllowed() const { return true; }
    /// The front window's text; nothing when it can't be read. Never fails
    /// the question: any error counts as nothing read.
    virtual QCoro::Task<std::optional<SpotterScreen::Read>> readScreen(CancelToken cancel);
    /// Why the last readScreen() read nothing, as a clause; empty when it
    /// can't say.
    virtual QString screenMiss() const { return {}; }
};

/// One Spotter exchange at a time: the typed text, the question as asked,
/// the answer as it streams, and where the exchange stands. It remembers
/// which heard turns earlier questions of this chat sent (`seen`) and which
/// a new chat set aside (`forgotten`).
class SpotterStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString input READ input WRITE setInput NOTIFY inputChanged)
    Q_PROPERTY(QString question READ question NOTIFY questionChanged)
    Q_PROPERTY(QString answer READ answer NOTIFY answerChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY phaseChanged)
    Q_PROPERTY(bool usedScreen READ usedScreen NOTIFY usedChanged)
    Q_PROPERTY(bool usedMeeting READ usedMeeting NOTIFY usedChanged)
public:
    /// Where an exchange stands; readingScreen, thinking, checkingNotes and
    /// writing are the busy ones.
    struct Phase {
        enum class Kind { failed, idle, readingScreen, thinking, checkingNotes, writing, done };
        Kind kind = Kind::idle;
        QString sentence; ///< what failed shows

        static Phase failed(QString sentence) { return {Kind::failed, std::move(sentence)}; }
        static Phase idle() { return {}; }
        static Phase readingScreen() { return {Kind::readingScreen, {}}; }
        static Phase thinking() { return {Kind::thinking, {}}; }
        static Phase checkingNotes() { return {Kind::checkingNotes, {}}; }
        static Phase writing() { return {Kind::writing, {}}; }
        static Phase done() { return {Kind::done, {}}; }
        bool busy() const
        {
            return kind == Kind::readingScreen || kind == Kind::thinking || kind == Kind::checkingNotes
                   || kind == Kind::writing;
        }
        bool operator==(const Phase &) const = default;
    };

    /// The sentence of a failure nobody explains better.
    static QString couldNotAnswer();
    /// The sentence shown for an error of the answer stream.
    static QString sentence(const std::exception &error);

    SpotterStore(APIClient api, SpotterModeStore *modes, QObject *parent = nullptr);

    /// Replaces where questions read the heard turns and the screen.
    void setSources(std::shared_ptr<SpotterSources> sources);

    QString input() const { return m_input; }
    void setInput(const QString &input);
    QString question() const { return m_question; }
    QString answer() const { return m_answer; }
    Phase phase() const { return m_phase; }
    bool busy() const { return m_phase.busy(); }
    bool usedScreen() const { return m_usedScreen; }
    bool usedMeeting() const { return m_usedMeeting; }
    std::optional<QString> screenApp() const { return m_screenApp; }

    /// The heard turns a new chat did not set aside, in order.
    QList<Turn> turns() const;
    /// Ids of heard turns already sent in this chat.
    QSet<QString> seen() const { return m_seen; }
    void setSeen(const QSet<QString> &seen) { m_seen = seen; }
    /// Ids of heard turns a new chat set aside.
    QSet<QString> forgotten() const { return m_forgotten; }
    void setForgotten(const QSet<QString> &forgotten);

    /// Cancels the running exchange and asks `input` anew (an empty input
    /// asks the standing request). Returns at once.
    Q_INVOKABLE void ask();
    /// Cancels the running exchange; a busy one ends done with the text that
    /// came, idle without any.
    Q_INVOKABLE void stop();
    /// Stops, empties the exchange and sets every turn heard so far aside.
    Q_INVOKABLE void newChat();
    /// Folds one event of the answer stream into the answer and the phase.
    void apply(const ServerEvent &event);

signals:
    void inputChanged();
    void questionChanged();
    void answerChanged();
    void phaseChanged();
    void usedChanged();
    void forgottenChanged();

private:
    QCoro::Task<> askNow(CancelToken cancel);
    void setQuestion(const QString &question);
    void setAnswer(const QString &answer);
    void setPhase(const Phase &phase);
    void setUsed(bool screen, bool meeting, std::optional<QString> app);

    APIClient m_api;
    QPointer<SpotterModeStore> m_modes;
    std::shared_ptr<SpotterSources> m_sources = std::make_shared<SpotterSources>();
    QString m_input;
    QString m_question;
    QString m_answer;
    Phase m_phase;
    bool m_usedScreen = false;
    bool m_usedMeeting = false;
    std::optional<QString> m_screenApp;
    QSet<QString> m_seen;
    QSet<QString> m_forgotten;
    TaskHandle m_task;
};

} // namespace Velto
