#pragma once

#include "Backend/APIClient.h"
#include "Core/Async/Tasks.h"
#include "Features/Ask/AskConversation.h"
#include "Models/Chat/ChatRecords.h"

#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QUrl>
#include <QtCore/QUuid>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace Velto {

class NoteTaskTicks;
namespace Platform {
class FilePut;
}

/// Which conversation a note's Ask column means: a note's ("note:" + id) or
/// the one without a note ("all"). Only the id takes part in the key.
struct AskScope {
    std::optional<QString> noteId;
    QString noteTitle;
    static AskScope note(const QString &id, const QString &title = {}) { return {id, title}; }
    static AskScope all() { return {}; }
    QString key() const { return noteId ? QStringLiteral("note:") + *noteId : QStringLiteral("all"); }
};

/// A file being attached in the Ask page's composer.
struct AskUpload {
    struct State {
        enum class Kind { uploading, ready, failed };
        Kind kind = Kind::uploading;
        QString text; ///< failed: the sentence on the chip
        static State uploading() { return {Kind::uploading, {}}; }
        static State ready() { return {Kind::ready, {}}; }
        static State failed(QString text) { return {Kind::failed, std::move(text)}; }
        bool operator==(const State &) const = default;
    };
    QUuid id = QUuid::createUuid();
    QString name;
    qint64 size = 0;
    std::optional<QString> serverID;
    State state;
    bool operator==(const AskUpload &) const = default;
};

/// The state of the list of saved conversations.
struct AskThreadsState {
    enum class Kind { idle, loading, loaded, failed };
    Kind kind = Kind::idle;
    QString text; ///< failed: shown in place of the list
    static AskThreadsState failed(QString text) { return {Kind::failed, std::move(text)}; }
    bool operator==(const AskThreadsState &) const = default;
};

/// The one store of the Ask chats: every conversation shown (the Ask
/// page's under "page", each note column's under "note:" + the note id),
/// their answer streams, the saved conversations, the composer's uploads,
/// proposed actions and task ticks. Main thread.
class AskStore : public QObject {
    Q_OBJECT
    /// Each new value asks the open note's Ask box to take the focus; null
    /// until the first request.
    Q_PROPERTY(QUuid focusRequest READ focusRequest WRITE setFocusRequest NOTIFY focusRequestChanged)
    /// Each new value asks the Ask page's composer to take the focus.
    Q_PROPERTY(QUuid composerFocusRequest READ composerFocusRequest WRITE setComposerFocusRequest NOTIFY
                   composerFocusRequestChanged)
    /// True while an opened note's Ask question box has the keyboard focus
    /// (set by that box); the notes page leaves it the keys it types with.
    Q_PROPERTY(bool noteBoxFocused READ noteBoxFocused WRITE setNoteBoxFocused NOTIFY noteBoxFocusedChanged)
    Q_PROPERTY(bool pageAsking READ pageAsking NOTIFY conversationsChanged)
    Q_PROPERTY(bool uploading READ uploading NOTIFY pendingChanged)
    /// The one-line notice of the Ask page; empty for none.
    Q_PROPERTY(QString notice READ noticeText WRITE setNoticeText NOTIFY noticeChanged)
public:
    /// The file types that can be attached: lower-cased extension to the
    /// content type declared for the upload.
    static const QHash<QString, QString> &fileTypes();
    static constexpr int maxFiles = 5;
    static constexpr qint64 maxFileBytes = 10'485'760;

    explicit AskStore(APIClient api, QObject *parent = nullptr);
    ~AskStore() override;

    bool noteBoxFocused() const { return m_noteBoxFocused; }
    void setNoteBoxFocused(bool focused)
    {
        if (m_noteBoxFocused == focused)
            return;
        m_noteBoxFocused = focused;
        emit noteBoxFocusedChanged();
    }

    /// The notes store a task tick goes through when it holds the note.
    void setNotes(NoteTaskTicks *notes);

    QUuid focusRequest() const { return m_focusRequest; }
    void setFocusRequest(const QUuid &request);
    QUuid composerFocusRequest() const { return m_composerFocusRequest; }
    void setComposerFocusRequest(const QUuid &request);

    // ---- conversations and answers ----

    const QHash<QString, AskConversation> &conversations() const { return m_conversations; }
    /// The Ask page's conversation, or an empty one.
    AskConversation page() const { return conversation(QStringLiteral("page")); }
    bool pageAsking() const { return isAsking(QStringLiteral("page")); }
    AskConversation conversation(const AskScope &scope) const { return conversation(scope.key()); }
    AskConversation conversation(const QString &key) const { return m_conversations.value(key); }
    /// Whether that conversation's last turn is reading or writing.
    bool isAsking(const AskScope &scope) const { return isAsking(scope.key()); }
    bool isAsking(const QString &key) const;
    /// Whether an answer task runs under `key`.
    bool streaming(const QString &key) const { return m_streams.count(key) > 0; }

    /// Asks on the Ask page, with the composer's ready uploads; nothing while
    /// the page answers or an upload is still on its way.
    Q_INVOKABLE void send(const QString &question);
    /// Asks in the conversation under `key` and streams the answer into it.
    /// `accepted` runs once, before the first event is applied.
    void start(const QString &question, const QString &key, const std::optional<QString> &noteID,
               const QStringList &attachmentIDs, std::function<void()> accepted = {});
    /// Stops the answer running under `key`; its turn ends stopped, with
    /// the text it had.
    Q_INVOKABLE void stop(const QString &key);
    /// Forgets a note column's conversation.
    void clear(const AskScope &scope);
    /// A fresh chat on the Ask page; focuses the composer.
    Q_INVOKABLE void newChat();
    /// Drops the composer's uploads, deleting those the service holds.
    void discardPending();
    /// Everything back to how it started, every task cancelled (sign-out).
    void reset();

    // ---- saved conversations ----

    const QList<ChatThreadSummary> &threads() const { return m_threads; }
    AskThreadsState threadsState() const { return m_threadsState; }
    /// Loads the list; never throws. Of overlapping loads the newest wins.
    QCoro::Task<> loadThreads();
    /// Opens a saved conversation on the Ask page.
    Q_INVOKABLE void openThread(const QString &id);
    Q_INVOKABLE void rename(const QString &id, const QString &title);
    Q_INVOKABLE void deleteThread(const QString &id);

    // ---- attachments ----

    const QList<AskUpload> &pending() const { return m_pending; }
    /// True while any pending upload is still uploading.
    bool uploading() const;
    /// How many more files the page conversation takes.
    int room() const;
    /// Checks and accepts files (local paths or file URLs) for the next
    /// question; each accepted one uploads on its own.
    Q_INVOKABLE void attach(const QList<QUrl> &files);
    void remove(const AskUpload &upload);
    Q_INVOKABLE void removeUpload(const QUuid &id);

    // ---- proposed actions and tasks ----

    void confirm(const AskAction &action, const QUuid &turn, const QString &key);
    void dismiss(const AskAction &action, const QUuid &turn, const QString &key);
    void toggle(const AskTask &task, const QUuid &turn, const QString &key);

    std::optional<QString> notice() const { return m_notice; }
    void setNotice(const std::optional<QString> &notice);
    QString noticeText() const { return m_notice.value_or(QString()); }
    void setNoticeText(const QString &text) { setNotice(text.isEmpty() ? std::nullopt : std::optional(text)); }

signals:
    void focusRequestChanged();
    void composerFocusRequestChanged();
    void noteBoxFocusedChanged();
    /// Every write of a conversation.
    void conversationsChanged();
    void threadsChanged();
    void threadsStateChanged();
    void pendingChanged();
    void noticeChanged();

private:
    struct Stream {
        quint64 id = 0;
        QUuid turn;
        TaskHandle handle;
        std::function<void()> accepted;
        /// What was asked, to ask it again in a new conversation.
        QString question;
        std::optional<QString> noteID;
        QStringList attachmentIDs;
    };

    void dropStream(std::map<QString, Stream>::iterator it);
    QCoro::Task<> answer(QString key, quint64 id, QUuid turn, Endpoint<EventStream> endpoint, CancelToken cancel);
    void acceptOnce(const QString &key, quint64 id);
    void endAnswer(const QString &key, quint64 id, const QUuid &turn, const AskTurn::State &state);
    void closeTurn(const QString &key, const QUuid &turn, const AskTurn::State &state);
    /// The conversation the question continued is gone from the service:
    /// asks it again in a new one and says so. False when a newer question
    /// took the key meanwhile.
    bool askInNewConversation(const QString &key, quint64 id, const QUuid &turn);
    QCoro::Task<> loadThread(QString id, CancelToken cancel);
    void setThreads(const QList<ChatThreadSummary> &threads);
    void setThreadsState(const AskThreadsState &state);
    void deleteAttachment(const QString &serverID);
    QCoro::Task<> upload(QString path, QString type, QUuid local, CancelToken cancel);
    AskUpload *pendingUpload(const QUuid &local);
    void setPending(const QList<AskUpload> &pending);
    void changeUpload(const QUuid &local, const std::function<void(AskUpload &)> &change);
    AskTurn *turnOf(const QString &key, const QUuid &turn);
    void setAction(const QString &action, const QUuid &turn, const QString &key,
                   const std::function<void(AskAction &)> &change);
    void setTask(const AskTask &task, const QUuid &turn, const QString &key, const QString &status);
    QCoro::Task<> saveTask(AskTask task, QUuid turn, QString key, bool done, CancelToken cancel);
    QCoro::Task<> runAction(AskAction action, QUuid turn, QString key, CancelToken cancel);

    APIClient m_api;
    QPointer<NoteTaskTicks> m_notes;
    QHash<QString, AskConversation> m_conversations;
    QUuid m_focusRequest;
    QUuid m_composerFocusRequest;
    bool m_noteBoxFocused = false;
    QList<ChatThreadSummary> m_threads;
    AskThreadsState m_threadsState;
    QList<AskUpload> m_pending;
    std::optional<QString> m_notice;
    std::map<QString, Stream> m_streams;
    quint64 m_lastStream = 0;
    TaskHandle m_threadLoad;
    /// Loads of the list are numbered; an answer older than the newest one
    /// applied is dropped.
    quint64 m_lastThreadsLoad = 0;
    quint64 m_appliedThreadsLoad = 0;
    /// The store's other work (list loads, rename, delete, uploads, actions
    /// and ticks): cancelled as a whole by reset() and by the destructor.
    TaskHandle m_work;
    /// Shared with running uploads, so a PUT outlives nothing it uses.
    std::shared_ptr<Platform::FilePut> m_put;
};

} // namespace Velto
