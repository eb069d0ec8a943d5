#pragma once

// A chat as shown: its turns, each a question and its answer as far as it
// has arrived, and the pure operations that build them from an answer's
// events or from a saved conversation. No requests, no state of its own.

#include "Backend/EventParser.h"
#include "Models/Chat/ChatRecords.h"

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QUuid>

#include <optional>

namespace Velto {

/// One tool step the service ran for an answer.
struct AskStep {
    QString id;
    QString name;
    QString label;
    std::optional<QString> detail;
    std::optional<QString> summary;
    bool done = false;
    /// The label, then the detail in curly quotes when there is one.
    QString line() const;
    bool operator==(const AskStep &) const = default;
};

/// An action an answer proposes for the user to confirm.
struct AskAction {
    enum class Status { pending, running, done, failed };
    QString id;
    QString kind;
    QString title;
    std::optional<QString> summary;
    JSONValue payload = JSONValue::object({});
    Status status = Status::pending;
    std::optional<QString> message;
    std::optional<QString> link;
    bool operator==(const AskAction &) const = default;
};

/// A file that belongs to a conversation.
struct AskFile {
    QString id; ///< the service's attachment id
    QString name;
    qint64 size = 0;
    bool operator==(const AskFile &) const = default;
};

struct AskTurn {
    /// Where an answer stands; `text` is the activity line of `reading` and
    /// the sentence shown for `failed`.
    struct State {
        enum class Kind { reading, writing, done, stopped, failed };
        Kind kind = Kind::reading;
        QString text;
        static State reading(QString line) { return {Kind::reading, std::move(line)}; }
        static State writing() { return {Kind::writing, {}}; }
        static State done() { return {Kind::done, {}}; }
        static State stopped() { return {Kind::stopped, {}}; }
        static State failed(QString sentence) { return {Kind::failed, std::move(sentence)}; }
        bool operator==(const State &) const = default;
    };

    QUuid id = QUuid::createUuid();
    QString question;
    QDateTime askedAt;
    std::optional<QDateTime> answeredAt;
    QString text; ///< the answer's Markdown so far
    QList<AskSource> sources;
    QList<AskLink> links;
    QList<AskTask> tasks;
    QList<AskAction> actions;
    QList<AskStep> steps;
    State state = State::reading(QStringLiteral("Reading"));
    /// A tool step started after some text: the next text is a new paragraph.
    bool resumesAfterTool = false;
    /// The first question of a new conversation, below turns of one the
    /// service no longer has: the page says where the new one begins.
    bool startsAnew = false;

    /// Reading or writing.
    bool inProgress() const { return state.kind == State::Kind::reading || state.kind == State::Kind::writing; }
    /// The citation numbers of the sources that have one.
    QSet<qint64> citedIndexes() const;
    /// The sources that have a number, in the order of `sources`.
    QList<AskSource> cited() const;
};

/// The sentences a turn can end with.
namespace AskTexts {
inline QString couldNotAnswer()
{
    return QStringLiteral("Velto could not answer. Try again.");
}
inline QString noSavedAnswer()
{
    return QStringLiteral("No answer was saved for this question.");
}
inline QString startedAnew()
{
    return QStringLiteral("The service no longer has the conversation above, so this question started a new one.");
}
inline QString couldNotAnswerThis()
{
    return QStringLiteral("Velto could not answer this one.");
}
} // namespace AskTexts

struct AskConversation {
    std::optional<QString> threadID;
    std::optional<QString> title;
    std::optional<QString> noteID;
    std::optional<QString> noteTitle;
    QList<AskTurn> turns;
    QList<AskFile> files;
    bool hidden = false;
    bool loading = false;
    std::optional<QString> loadError;

    /// Folds one event of an answer stream into the last turn ("thread" into
    /// the conversation itself). Bad frames and unknown names change nothing.
    void apply(const ServerEvent &event);
    /// Closes the last turn's answer when it is still in progress; a `done`
    /// with nothing answered becomes the could-not-answer failure.
    void finish(const AskTurn::State &state, const QDateTime &now = QDateTime::currentDateTimeUtc());
    /// Old sources then new ones, one per note (a numbered one replaces an
    /// unnumbered first), sorted stably by number, unnumbered last.
    static QList<AskSource> merge(const QList<AskSource> &old, const QList<AskSource> &received);
    /// A saved conversation as shown: its questions, each with its first
    /// answer, and its ready files.
    static AskConversation from(const ChatThreadDetail &detail, const QDateTime &now = QDateTime::currentDateTimeUtc());

    /// The turn with that id, or null.
    AskTurn *turn(const QUuid &id);
    const AskTurn *turn(const QUuid &id) const;
};

} // namespace Velto
