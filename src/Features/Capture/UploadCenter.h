#pragma once

#include <QCoro/QCoroTask>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <functional>
#include <memory>
#include <optional>

namespace Velto {

class UploadGate;
class UploadQueue;
class UploadTransport;

/// One recording on its way to becoming a note.
struct UploadItem {
    enum class Status { waiting, uploading, failed, uploaded };
    QString id;
    QString title;
    Status status = Status::waiting;
    double fraction = 0; ///< share sent while uploading, 0 to 1
    bool operator==(const UploadItem &) const = default;
};

/// The upload queue as the app sees it: its items, the gate the root object
/// opens on sign-in, and the one-line state the menu shows.
///
/// No recordings are saved in this build, so the rescan at launch finds no
/// items, and neither the network monitor nor the periodic ticker is started.
class UploadCenter : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool online READ online NOTIFY onlineChanged)
    /// The menu's uploads line; empty when there is nothing to say.
    Q_PROPERTY(QString menuLine READ menuLineText NOTIFY itemsChanged)
public:
    /// Retry delays 2 s and 6 s; the gate starts online and signed out.
    UploadCenter(QString root, std::shared_ptr<UploadTransport> transport, QObject *parent = nullptr);
    ~UploadCenter() override;

    UploadGate &gate() const { return *m_gate; }
    UploadQueue &queue() const { return *m_queue; }
    QString root() const { return m_root; }

    bool online() const { return m_online; }
    QList<UploadItem> items() const { return m_items; }

    /// Runs the queue in a task of its own; returns at once.
    void kick();
    /// At launch: runs the queue once. `keepDays` is how long uploaded
    /// recordings are to be kept; no recordings are saved in this build, so
    /// there is nothing to rescan or prune and it is not used yet.
    QCoro::Task<> launch(int keepDays);

    /// Called on the main thread with the id of the note made from an
    /// uploaded recording.
    std::function<void(const QString &)> onUploaded;

    std::optional<QString> menuLine() const { return menuLine(m_items); }
    QString menuLineText() const { return menuLine().value_or(QString()); }
    /// The uploads line for `items`: the first uploading item's progress,
    /// else the failed count, else the waiting count, else nullopt.
    static std::optional<QString> menuLine(const QList<UploadItem> &items);

signals:
    void onlineChanged();
    void itemsChanged();

private:
    QString m_root;
    std::shared_ptr<UploadGate> m_gate;
    std::unique_ptr<UploadQueue> m_queue;
    QList<UploadItem> m_items;
    bool m_online = true;
};

} // namespace Velto
