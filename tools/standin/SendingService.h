#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace Velto::Standin {

class IntegrationsService;
class NotesBook;
class StandinServer;
struct RecordedRequest;
struct Reply;

/// Sending a note elsewhere, kept per note (in memory; between runs in the
/// state folder when one keeps them):
/// - GET /v1/notes/{id}/participants: {"participants": [{name,
///   suggestedEmails}]}, the note's own list or the demo one (one person
///   with one address, one with none, one with two);
/// - POST /v1/notes/{id}/send-summary {"emails"}: records the addresses and
///   answers {"sent": n}, or {} after answerWithoutCount();
/// - GET /v1/integrations/notes/{id}/actions: {"items"} of the note's
///   sends; each read moves every unsettled send one step on, pending to
///   running to success;
/// - POST /v1/integrations/notes/{id}/jira {"projectKey", "issueType"}:
///   400 "jira_not_connected" without an active Jira connection, else
///   {"count"} (the note's action items; {} after answerWithoutCount())
///   and a new pending send.
/// Ids are read from the path one percent-decoded segment each; 401 without
/// an account's token; a note of another account (or none) 404 when a
/// notes book is given.
class SendingService {
public:
    using Owner = std::function<std::optional<QString>(const RecordedRequest &)>;

    enum class Route { participants, sendSummary, actions, jira };
    /// One scripted answer of the next request on a route.
    struct Fault {
        /// The status to answer instead of the real answer; 0 keeps it.
        int status = 0;
        /// The error body's "detail"; none sends an empty body.
        std::optional<QString> message;
        /// Wait before answering (the real answer too, when status is 0).
        int delayMs = 0;
    };

    /// `book` and `integrations` may be null: every note is then the
    /// caller's, with 3 action items, and Jira is connected.
    SendingService(std::shared_ptr<NotesBook> book, std::shared_ptr<IntegrationsService> integrations, Owner owner);

    void fail(Route route, Fault fault) { m_faults[route].push_back(std::move(fault)); }
    /// The next successful send-summary or Jira send answers {} (no count).
    void answerWithoutCount() { m_withoutCount = true; }

    void setParticipants(const QString &note, const QJsonArray &people) { m_participants[note] = people; }
    void addAction(const QString &note, const QJsonObject &action) { m_actions[note].append(action); }
    QJsonArray actions(const QString &note) const { return m_actions.value(note); }
    /// Every send-summary's addresses, in order.
    QList<QStringList> summaries() const { return m_summaries; }
    /// The body of every Jira request, in order.
    QList<QJsonObject> jiraBodies() const { return m_jiraBodies; }

    static QJsonArray demoParticipants();
    /// The note's earlier sends: one to Jira that worked (with its issue's
    /// page), one that failed with the service's words, one whose address
    /// is a file on the server's disk.
    void seedDemo(const QString &note, const QDateTime &now);

    Reply answer(Route route, const RecordedRequest &request);

    /// Every note's sends, to keep between runs; restore() takes them back
    /// in place of the seeded ones.
    QJsonObject toJson() const;
    void restore(const QJsonObject &kept);
    /// Told after every change of the sends (a new one, one a step further).
    std::function<void()> changed;

private:
    Reply real(Route route, const QString &owner, const RecordedRequest &request);
    int actionItemCount(const QString &owner, const QString &note) const;
    bool jiraConnected(const QString &owner) const;

    std::shared_ptr<NotesBook> m_book;
    std::shared_ptr<IntegrationsService> m_integrations;
    Owner m_owner;
    QHash<QString, QJsonArray> m_participants;
    QHash<QString, QJsonArray> m_actions;
    QList<QStringList> m_summaries;
    QList<QJsonObject> m_jiraBodies;
    std::map<Route, std::deque<Fault>> m_faults;
    bool m_withoutCount = false;
    int m_serial = 0;
};

/// Installs the sending routes on `server`.
std::shared_ptr<SendingService> installSending(StandinServer &server, std::shared_ptr<NotesBook> book,
                                               std::shared_ptr<IntegrationsService> integrations,
                                               SendingService::Owner owner);

} // namespace Velto::Standin
