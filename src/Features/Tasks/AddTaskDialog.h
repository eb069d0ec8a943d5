#pragma once

#include "Features/Tasks/TasksStore.h"

#include <QtCore/QPointer>
#include <QtCore/QVariant>
#include <QtCore/QVariantList>
#include <QtQml/qqmlregistration.h>

namespace Velto {

class TasksPageHost;

/// The add-task dialog's state: what is typed and picked, the meeting
/// options, whether it can be sent, and the send. Made afresh each time the
/// dialog opens. A create it sent finishes even when the dialog has gone;
/// only the dialog's own "Adding" and closing end with it.
class AddTaskDialogModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject *store READ storeObject WRITE setStoreObject NOTIFY storeChanged)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY inputChanged)
    Q_PROPERTY(QString noteId READ noteId WRITE setNoteId NOTIFY inputChanged)
    Q_PROPERTY(QString noteFilter READ noteFilter WRITE setNoteFilter NOTIFY inputChanged)
    Q_PROPERTY(QString assignee READ assignee WRITE setAssignee NOTIFY inputChanged)
    /// "yyyy-MM-dd", or null for none.
    Q_PROPERTY(QVariant dueDate READ dueDateValue WRITE setDueDateValue NOTIFY inputChanged)
    Q_PROPERTY(QString priority READ priority WRITE setPriority NOTIFY inputChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY savingChanged)
    Q_PROPERTY(bool canSubmit READ canSubmit NOTIFY stateChanged)
    Q_PROPERTY(QVariantList noteOptions READ noteOptions NOTIFY stateChanged)
    Q_PROPERTY(bool showsFilter READ showsFilter NOTIFY stateChanged)
    /// The picker takes clicks only with meetings to offer.
    Q_PROPERTY(bool pickerEnabled READ pickerEnabled NOTIFY stateChanged)
    /// "No processed meetings yet. Record one first."
    Q_PROPERTY(bool noMeetings READ noMeetings NOTIFY stateChanged)
    Q_PROPERTY(QString dueText READ dueText NOTIFY inputChanged)
    /// A due day is chosen: the button's text is bright.
    Q_PROPERTY(bool hasDue READ hasDue NOTIFY inputChanged)
    Q_PROPERTY(QVariantList priorityOptions READ priorityOptions CONSTANT)
    Q_PROPERTY(QString submitText READ submitText NOTIFY savingChanged)
public:
    explicit AddTaskDialogModel(QObject *parent = nullptr);

    QObject *storeObject() const;
    void setStoreObject(QObject *store);
    void setStore(TasksStore *store);

    QString text() const { return m_text; }
    void setText(const QString &text);
    QString noteId() const { return m_noteId; }
    void setNoteId(const QString &noteId);
    QString noteFilter() const { return m_noteFilter; }
    void setNoteFilter(const QString &filter);
    QString assignee() const { return m_assignee; }
    void setAssignee(const QString &assignee);
    std::optional<QString> dueDate() const { return m_dueDate; }
    QVariant dueDateValue() const;
    void setDueDateValue(const QVariant &day);
    QString priority() const { return m_priority; }
    void setPriority(const QString &priority);
    bool saving() const { return m_saving; }

    bool canSubmit() const;
    QVariantList noteOptions() const;
    bool showsFilter() const;
    bool pickerEnabled() const;
    bool noMeetings() const;
    QString dueText() const;
    bool hasDue() const { return m_dueDate.has_value(); }
    static QVariantList priorityOptions();
    QString submitText() const;

    /// Fetches the meetings (once per sign-in; the store remembers).
    Q_INVOKABLE void start();
    /// Sends the task unless it can't be sent; closes on success.
    Q_INVOKABLE void submit();

signals:
    void storeChanged();
    void inputChanged();
    void savingChanged();
    void stateChanged();
    /// The service took the task: the dialog closes.
    void added();

private:
    QCoro::Task<> send(NewTaskBody body);
    void setSaving(bool saving);

    QPointer<TasksStore> m_store;
    QString m_text;
    QString m_noteId;
    QString m_noteFilter;
    QString m_assignee;
    std::optional<QString> m_dueDate;
    QString m_priority = QStringLiteral("none");
    bool m_saving = false;
};

} // namespace Velto
