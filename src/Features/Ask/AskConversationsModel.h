#pragma once

#include "Features/Ask/AskKeyedRows.h"
#include "Models/Chat/ChatRecords.h"

#include <QtCore/QDateTime>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QTimeZone>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace Velto {

class AskStore;

/// The sheet of saved conversations: the list by date, the search once the
/// list is long, the rename editor; opening, starting, deleting and closing
/// are the host's.
class AskConversationsModel : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    /// The id of the conversation being renamed; empty for none.
    Q_PROPERTY(QString renaming READ renaming NOTIFY renamingChanged)
    Q_PROPERTY(QString newTitle READ newTitle WRITE setNewTitle NOTIFY newTitleChanged)
    Q_PROPERTY(bool searchable READ searchable NOTIFY listChanged)
    /// "skeleton", "failure", "empty", "noMatch" or "groups".
    Q_PROPERTY(QString content READ content NOTIFY listChanged)
    Q_PROPERTY(QString contentText READ contentText NOTIFY listChanged)
    /// Group labels ({kind: "label", text}) and rows ({kind: "row", ...}).
    Q_PROPERTY(Velto::AskKeyedRows *rows READ rows CONSTANT)
public:
    struct Deps {
        AskStore *store = nullptr;
        /// The current time, read whenever the list is made.
        std::function<QDateTime()> now;
        QTimeZone zone = QTimeZone::systemTimeZone();
        std::function<void(const QString &id)> onPick;
        std::function<void()> onNew;
        std::function<void(const ChatThreadSummary &)> onDelete;
        std::function<void()> onClose;
    };
    explicit AskConversationsModel(Deps deps, QObject *parent = nullptr);

    QString query() const { return m_query; }
    void setQuery(const QString &query);
    QString renaming() const { return m_renaming; }
    QString newTitle() const { return m_newTitle; }
    void setNewTitle(const QString &title);
    bool searchable() const;
    QString content() const { return m_content; }
    QString contentText() const { return m_contentText; }
    AskKeyedRows *rows() { return &m_rows; }

    Q_INVOKABLE void pick(const QString &id);
    Q_INVOKABLE void startNew();
    Q_INVOKABLE void startRename(const QString &id);
    /// Return in the editor: the store gets the title as typed.
    Q_INVOKABLE void commitRename();
    /// Escape in the editor: the store is not called.
    Q_INVOKABLE void cancelRename();
    Q_INVOKABLE void remove(const QString &id);
    Q_INVOKABLE void close();
    /// Back to how a fresh showing starts: no query, no editor.
    Q_INVOKABLE void reset();

signals:
    void queryChanged();
    void renamingChanged();
    void newTitleChanged();
    void listChanged();

private:
    void refresh();
    void setRenaming(const QString &id);
    Deps m_deps;
    QString m_query;
    QString m_renaming;
    QString m_newTitle;
    QString m_content;
    QString m_contentText;
    /// The conversation open on the page when the list was made.
    std::optional<QString> m_open;
    AskKeyedRows m_rows{QStringLiteral("key")};
};

} // namespace Velto
