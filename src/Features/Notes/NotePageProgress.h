#pragma once

#include "Core/Rows/RowsModel.h"
#include "Features/Notes/NotePageRules.h"

#include <QtCore/QObject>
#include <QtCore/QVariantList>
#include <QtQml/qqmlregistration.h>

namespace Velto {

class NoteDetailPage;

/// The note page's state block while the note is not ready: the uploading
/// and writing ladder, the failed note with its buttons and its retry, and
/// the note that could not be loaded.
class NotePageProgress : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QString processingTitle READ processingTitle NOTIFY changed)
    Q_PROPERTY(QString processingLine READ processingLine NOTIFY changed)
    Q_PROPERTY(int ladderStep READ ladderStep NOTIFY changed)
    Q_PROPERTY(QStringList ladderLabels READ ladderLabels NOTIFY changed)
    Q_PROPERTY(QString failedTitle READ failedTitle NOTIFY changed)
    Q_PROPERTY(QString failedLine READ failedLine NOTIFY changed)
    /// The failed note's buttons (roles key, title, ghost).
    Q_PROPERTY(QAbstractListModel *failedButtons READ failedButtonsModel CONSTANT)
    Q_PROPERTY(bool retrying READ retrying NOTIFY changed)
    Q_PROPERTY(QString loadError READ loadError NOTIFY changed)
public:
    explicit NotePageProgress(NoteDetailPage *page);

    QString processingTitle() const;
    QString processingLine() const;
    int ladderStep() const;
    QStringList ladderLabels() const;
    NotePage::FailedState failed() const;
    QString failedTitle() const { return failed().title; }
    QString failedLine() const { return failed().line; }
    QAbstractListModel *failedButtonsModel();
    /// The notes are being written again.
    bool retrying() const;
    /// Why the note could not be loaded; empty when it could.
    QString loadError() const;

    /// A failed note's button: play, retry, or a menu action.
    Q_INVOKABLE void failedAction(const QString &key);
    /// Loads the note again after a load error.
    Q_INVOKABLE void retryLoad();

signals:
    void changed();

private:
    NoteDetailPage *m_page;
    bool m_buttonsRead = false;
    RowsModel<NotePage::FailedButton> m_failedButtons{{
        {"key", [](const NotePage::FailedButton &b) { return QVariant(b.key); }},
        {"title", [](const NotePage::FailedButton &b) { return QVariant(b.title); }},
        {"ghost", [](const NotePage::FailedButton &b) { return QVariant(b.ghost); }},
    }};
};

} // namespace Velto
