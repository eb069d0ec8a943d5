#pragma once

#include "Features/Dictation/Records/DictationSession.h"

#include <QtCore/QAbstractListModel>
#include <QtCore/QDateTime>
#include <QtCore/QLocale>
#include <QtCore/QObject>
#include <QtCore/QTimeZone>
#include <QtCore/QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace Velto {

class DictationStore;
class Settings;
namespace Platform {
class Clipboard;
}

/// The history list as one flat list: each day's label, then its rows.
/// Entries are keyed ("day:<yyyy-MM-dd>", "row:<session id>") and a new
/// list is applied as removals and insertions of the keys that went and
/// came, so a delete removes exactly its own row and every other row keeps
/// its view (an opened text stays open).
class DictationHistoryRows : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The dictation page's history makes its rows.")
public:
    struct Entry {
        QString key;
        bool day = false;
        QString label;            ///< day: the day's label
        double top = 0;           ///< day: the space above the label
        DictationSession session; ///< row
        QString clock;            ///< row
        QString notKept;          ///< row: the count in place of a text not kept
        QString meta;             ///< row
        bool canDelete = false;   ///< row
        bool operator==(const Entry &) const = default;
    };
    enum Role {
        KeyRole = Qt::UserRole + 1,
        DayRole,
        LabelRole,
        TopRole,
        IdRole,
        ClockRole,
        TextRole,
        TextKeptRole,
        NotKeptRole,
        MetaRole,
        CanDeleteRole
    };

    using QAbstractListModel::QAbstractListModel;

    /// The entries for the first `shown` items grouped by day (in order of
    /// first appearance, a day's rows in list order), with 18 points above
    /// every day's label but the first.
    static QList<Entry> entries(const QList<DictationSession> &items, int shown, bool canDelete, const QDateTime &now,
                                const QTimeZone &zone, const QLocale &locale);

    const QList<Entry> &current() const { return m_entries; }
    void apply(QList<Entry> entries);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QList<Entry> m_entries;
};

/// The dictation page's history section: the header (the "Sample data"
/// caption or "Delete all"), the retention line, the last delete's failure,
/// then the list with "Show more", the empty block or the fetching row;
/// and the delete-all confirmation. Each row copies its text and deletes its
/// dictation through here.
class DictationHistorySection : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The dictation page's model makes its history section.")
    Q_PROPERTY(QString caption READ caption NOTIFY changed)
    Q_PROPERTY(bool deleteAllShown READ deleteAllShown NOTIFY changed)
    Q_PROPERTY(bool deleteAllEnabled READ deleteAllEnabled NOTIFY changed)
    Q_PROPERTY(QString retention READ retention CONSTANT)
    Q_PROPERTY(QString deleteError READ deleteError NOTIFY changed)
    /// "list", "empty" or "fetching".
    Q_PROPERTY(QString content READ content NOTIFY changed)
    Q_PROPERTY(QString emptyTitle READ emptyTitle CONSTANT)
    Q_PROPERTY(QString emptyDetail READ emptyDetail NOTIFY changed)
    Q_PROPERTY(bool showMoreShown READ showMoreShown NOTIFY changed)
    Q_PROPERTY(int shown READ shown NOTIFY changed)
    Q_PROPERTY(Velto::DictationHistoryRows *rows READ rows CONSTANT)
    Q_PROPERTY(bool confirmingDeleteAll READ confirmingDeleteAll NOTIFY changed)
    /// The confirmation card: {title, line, confirm}.
    Q_PROPERTY(QVariantMap deleteAllAsk READ deleteAllAsk CONSTANT)
public:
    struct Deps {
        DictationStore *store = nullptr;          ///< required
        Settings *settings = nullptr;             ///< required: the key named in the empty block
        Platform::Clipboard *clipboard = nullptr; ///< where Copy puts a text (none: Copy does nothing)
        std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
        QLocale locale = QLocale::system();
        QTimeZone zone = QTimeZone::systemTimeZone();
    };

    /// Words on this computer are erased after this many days (word counts
    /// stay); the dictation controller erases them.
    static constexpr int keptDays = 7;
    static constexpr int page = 30;

    explicit DictationHistorySection(Deps deps, QObject *parent = nullptr);

    QString caption() const;
    bool deleteAllShown() const;
    bool deleteAllEnabled() const;
    QString retention() const;
    QString deleteError() const;
    QString content() const;
    QString emptyTitle() const { return QStringLiteral("Nothing dictated yet."); }
    QString emptyDetail() const;
    bool showMoreShown() const;
    int shown() const { return m_shown; }
    DictationHistoryRows *rows() { return &m_rows; }
    bool confirmingDeleteAll() const { return m_confirming; }
    QVariantMap deleteAllAsk() const;

    Q_INVOKABLE void showMore();
    Q_INVOKABLE void askDeleteAll();
    /// Cancel, Escape or a click beside the card.
    Q_INVOKABLE void cancelDeleteAll();
    /// The card's "Delete all" (or Return): the card closes, then the
    /// deletion starts.
    Q_INVOKABLE void confirmDeleteAll();
    /// A row's delete button (sample rows have none).
    Q_INVOKABLE void deleteRow(const QString &id);
    /// A row's copy button: the clipboard then holds the text alone.
    Q_INVOKABLE void copyRow(const QString &id);

    /// The page was created: 30 rows, no confirmation up.
    void pageShown();
    /// Something the section shows changed.
    void update();

signals:
    void changed();

private:
    std::optional<DictationSession> find(const QString &id) const;

    Deps m_deps;
    DictationHistoryRows m_rows;
    int m_shown = page;
    bool m_confirming = false;
};

} // namespace Velto
