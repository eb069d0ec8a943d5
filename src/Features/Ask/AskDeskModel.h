#pragma once

#include "Features/Ask/AskConversation.h"
#include "Features/Ask/AskKeyedRows.h"
#include "Models/DateLabels.h"

#include <QtCore/QObject>
#include <QtCore/QUrl>
#include <QtCore/QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace Velto {

namespace Platform {
class UrlOpener;
}

/// The evidence desk beside the Ask page's chat: one turn's sources, tasks
/// and people under three tabs, the tab and the lit citation (shared with
/// the answer views), and what its cards ask for handed to the host.
class AskDeskModel : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QStringList tabs READ tabs CONSTANT)
    Q_PROPERTY(QString tab READ tab WRITE setTab NOTIFY tabChanged)
    /// The lit citation number; -1 for none.
    Q_PROPERTY(int focus READ focus WRITE setFocus NOTIFY focusChanged)
    Q_PROPERTY(QVariantMap counts READ counts NOTIFY listsChanged)
    /// Which list the tab shows: "sources", "tasks" or "people".
    Q_PROPERTY(QString list READ list NOTIFY tabChanged)
    /// Sources still coming: two pulsing blocks in their place.
    Q_PROPERTY(bool placeholders READ placeholders NOTIFY listsChanged)
    /// The empty row of the shown tab; empty when it lists something.
    Q_PROPERTY(QVariantMap empty READ empty NOTIFY listsChanged)
    Q_PROPERTY(Velto::AskKeyedRows *sources READ sources CONSTANT)
    Q_PROPERTY(Velto::AskKeyedRows *links READ links CONSTANT)
    Q_PROPERTY(Velto::AskKeyedRows *actions READ actions CONSTANT)
    Q_PROPERTY(Velto::AskKeyedRows *tasks READ tasks CONSTANT)
    Q_PROPERTY(Velto::AskKeyedRows *people READ people CONSTANT)
    Q_PROPERTY(QString boardTitle READ boardTitle CONSTANT)
public:
    struct Deps {
        Platform::UrlOpener *opener = nullptr;
        /// The web app's tasks board.
        QUrl board;
        /// Now, the user's zone and locale, read whenever the lists are made.
        std::function<DateLabels::Context()> context;
        std::function<void(const QString &noteId, std::optional<qint64> moment)> onOpenNote;
        std::function<void(const AskAction &)> onConfirm;
        std::function<void(const AskAction &)> onDismiss;
        std::function<void(const AskTask &)> onToggle;
        std::function<void()> onCollapse;
    };
    explicit AskDeskModel(Deps deps, QObject *parent = nullptr);

    /// The turn shown; none for no turn.
    void setTurn(const std::optional<AskTurn> &turn);
    const std::optional<AskTurn> &turn() const { return m_turn; }

    QStringList tabs() const;
    QString tab() const { return m_tab; }
    void setTab(const QString &tab);
    int focus() const { return m_focus; }
    void setFocus(int focus);
    QVariantMap counts() const;
    QString list() const;
    bool placeholders() const;
    QVariantMap empty() const;
    AskKeyedRows *sources() { return &m_sources; }
    AskKeyedRows *links() { return &m_links; }
    AskKeyedRows *actions() { return &m_actions; }
    AskKeyedRows *tasks() { return &m_tasks; }
    AskKeyedRows *people() { return &m_people; }
    QString boardTitle() const;

    /// The pointer entered or left the card of the source numbered `index`
    /// (-1: a source without a number).
    Q_INVOKABLE void enter(int index);
    Q_INVOKABLE void leave(int index);
    /// A source card or a person's source row: the note at the moment
    /// (-1: none).
    Q_INVOKABLE void openNote(const QString &noteId, double moment);
    Q_INVOKABLE void openLink(int row);
    Q_INVOKABLE void confirm(const QString &actionId);
    Q_INVOKABLE void dismiss(const QString &actionId);
    Q_INVOKABLE void openActionLink(const QString &actionId);
    Q_INVOKABLE void toggle(int row);
    Q_INVOKABLE void openTask(int row);
    Q_INVOKABLE void openBoard();
    Q_INVOKABLE void collapse();

signals:
    void tabChanged();
    void focusChanged();
    void listsChanged();
    /// Bring the card "source-<n>" to the middle of the desk.
    void centre(int number);
    /// The hide button: the page hides the desk.
    void collapseAsked();

private:
    void refresh();
    const AskAction *action(const QString &id) const;
    Deps m_deps;
    std::optional<AskTurn> m_turn;
    QString m_tab = QStringLiteral("Sources");
    int m_focus = -1;
    AskKeyedRows m_sources{QStringLiteral("noteId")};
    AskKeyedRows m_links{QStringLiteral("key")};
    AskKeyedRows m_actions{QStringLiteral("id")};
    AskKeyedRows m_tasks{QStringLiteral("key")};
    AskKeyedRows m_people{QStringLiteral("name")};
};

} // namespace Velto
