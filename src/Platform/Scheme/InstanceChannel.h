#pragma once

#include <QtCore/QObject>
#include <QtCore/QStringList>
#include <QtCore/QUrl>

#include <optional>

class QLocalServer;

namespace Velto::Platform {

/// Keeps one Velto per user. The browser hands a velto://auth link to a new
/// `velto` process; that process forwards it here to the running app and
/// exits, because only the running app knows the sign-in it waits for.
/// Starting Velto again without a link asks the running one to come forward.
///
/// The channel is a local socket in $XDG_RUNTIME_DIR, which only the user
/// can open, and each end checks that the other runs as the same user.
/// Nothing that passes through it is logged.
class InstanceChannel : public QObject {
    Q_OBJECT
public:
    explicit InstanceChannel(QString name = defaultName(), QObject *parent = nullptr);
    ~InstanceChannel() override;

    /// $XDG_RUNTIME_DIR/velto-instance (Qt's private runtime folder when the
    /// variable is unset).
    static QString defaultName();
    /// The first velto: URL among `arguments` (the program's own name skipped).
    static std::optional<QUrl> linkIn(const QStringList &arguments);

    /// Run by a starting process before it builds anything: hands the link in
    /// `arguments` (or a request to come forward when there is none) to a
    /// running instance. True when one took it; the process should then exit.
    /// Blocks for at most about two seconds.
    static bool forward(const QStringList &arguments, const QString &name = defaultName());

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

private:
    void accept();
    QString m_name;
    QLocalServer *m_server = nullptr;
};

} // namespace Velto::Platform
