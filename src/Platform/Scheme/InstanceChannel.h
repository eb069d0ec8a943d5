#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QStringList>
#include <QtCore/QUrl>

#include <optional>

class QLocalServer;
class QFileSystemWatcher;
class QTimer;
class QLocalSocket;

namespace Velto::Platform {

/// Keeps one Velto per user. The browser hands a velto://auth link to a new
/// `velto` process; that process forwards it here to the running app and
/// exits, because only the running app knows the sign-in it waits for.
/// Starting Velto again without a link asks the running one to come forward;
/// with `--dictate` (the desktop's keyboard shortcut runs that) it starts
/// or finishes a dictation in the running one.
///
/// The channel is a local socket in $XDG_RUNTIME_DIR, which only the user
/// can open, and each end checks that the other runs as the same user.
/// Nothing that passes through it is logged. Idle or stuck clients can't
/// switch it off: each connection has a deadline, few are open at once, and
/// a listener that fails (Qt closes it and removes its socket file when
/// accepting fails, say at the file descriptor limit) or whose socket file is
/// removed is brought back as soon as the file system says the file went.
class InstanceChannel : public QObject {
    Q_OBJECT
public:
    explicit InstanceChannel(QString name = defaultName(), QObject *parent = nullptr);
    ~InstanceChannel() override;

    /// $XDG_RUNTIME_DIR/velto-instance (Qt's private runtime folder when the
    /// variable is unset).
    static QString defaultName();
    /// The argument a desktop shortcut starts Velto with to dictate.
    static constexpr const char *dictateArgument = "--dictate";
    /// Whether `arguments` (the program's own name skipped) ask to dictate.
    static bool asksToDictate(const QStringList &arguments);
    /// The first velto: URL among `arguments` (the program's own name skipped).
    static std::optional<QUrl> linkIn(const QStringList &arguments);

    /// The longest message the channel carries ("open <link>\n").
    static constexpr qsizetype kMaxMessage = 16 * 1024;
    /// How long one connection may take to send its message.
    static constexpr int kConnectionDeadlineMs = 1500;
    /// Connections open at once; a new one beyond it closes the oldest.
    static constexpr int kMaxConnections = 32;

    enum class Forwarded {
        /// The running instance took it: this process exits.
        Taken,
        /// Nobody took it (no instance, or it did not answer in time): this
        /// process is the app.
        NoInstance,
        /// An instance runs but the message can't go through (a link longer
        /// than the channel carries): this process exits with a message,
        /// never starting a second app.
        Refused,
    };

    /// Run by a starting process before it builds anything: hands the link in
    /// `arguments` (or the request to dictate, or else to come forward) to a
    /// running instance. Blocks for at most about two seconds.
    static Forwarded forward(const QStringList &arguments, const QString &name = defaultName());

    /// What the start of a connection's bytes asks for. Only a whole line
    /// of at most kMaxMessage bytes counts; a longer one is refused, never
    /// read cut off.
    struct Message {
        enum class Kind { Incomplete, Reopen, Open, Dictate, Refused } kind = Kind::Incomplete;
        QUrl url;
    };
    static Message parseMessage(const QByteArray &bytes);

    /// Starts taking messages; false when another instance already listens
    /// or the socket cannot be made.
    bool listen();
    bool isListening() const;
    QString name() const { return m_name; }

signals:
    /// A velto: link another process was started with.
    void urlReceived(const QUrl &url);
    /// Velto was started again without a link: show the main window.
    void reopenRequested();
    /// Velto was started again to dictate: start a dictation, or finish the
    /// one running.
    void dictateRequested();

private:
    void accept();
    void take(QLocalSocket *socket);
    void watch();
    void watchFile();
    QString m_name;
    QLocalServer *m_server = nullptr;
    /// Tells when the socket file changes or goes; nothing wakes otherwise.
    QFileSystemWatcher *m_fileWatch = nullptr;
    QTimer *m_poll = nullptr; ///< only when the socket file can't be watched
    /// A listen that failed is tried again after this, doubling to a minute.
    int m_retryMs = 0;
    /// Open connections, oldest first.
    QList<QPointer<QLocalSocket>> m_open;
};

} // namespace Velto::Platform
