#pragma once

#include <QtCore/QAbstractListModel>
#include <QtCore/QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace Velto {

class NoteDetailPage;

/// The reading column's rows: header, state block, player bar, tabs, then
/// the tab's items (one per transcript turn; a placeholder for the notes).
/// One list keeps the page a single scroll area that builds only the rows
/// in view, and lets the transcript centre a turn by its row.
class NotePageRows : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
public:
    enum Role {
        KindRole = Qt::UserRole + 1,
        TurnRole,
        NameRole,
        WordsRole,
        StartMsRole,
        StartTextRole,
        HasStartRole,
        BodyRole, ///< what a notes-tab row shows
        LeadRole, ///< space above the row, in logical pixels
    };
    explicit NotePageRows(NoteDetailPage *page);
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    /// Rebuilds the kinds; keeps rows whose kinds did not change.
    void rebuild();
    QStringList kinds() const;
    /// The row of transcript turn `turn`, or -1.
    int rowOfTurn(int turn) const;
    /// The space above row `row`.
    int leadOf(int row) const;
    /// The space between the player bar (or the header) and the ready
    /// note's tabs and tab content.
    static constexpr int stackLead = 26;

private:
    struct Row {
        QString kind;
        int turn = -1;
        QVariantMap body;
        int lead = 0;
        bool operator==(const Row &) const = default;
    };
    NoteDetailPage *m_page;
    QList<Row> m_rows;
};

} // namespace Velto
