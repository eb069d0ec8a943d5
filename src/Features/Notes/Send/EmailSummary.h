#pragma once

#include "Backend/APIClient.h"
#include "Core/Rows/RowsModel.h"
#include "Models/Sharing.h"

#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace Velto {

/// E-mailing one note's summary: who took part, the addresses chosen among
/// their suggestions, the ones added by hand, and the two requests. Owned
/// shared: a send holds the model until it ends, so a send the dialog
/// started finishes after the dialog has gone. Main thread only.
class EmailSummaryModel : public QObject, public std::enable_shared_from_this<EmailSummaryModel> {
    Q_OBJECT
public:
    static std::shared_ptr<EmailSummaryModel> create(QString noteId, APIClient api);
    ~EmailSummaryModel() override;

    QString noteId() const { return m_noteId; }
    const QList<NoteParticipants::Person> &people() const { return m_people; }
    bool loading() const { return m_loading; }
    bool sending() const { return m_sending; }
    const QSet<QString> &selected() const { return m_selected; }
    const QStringList &extras() const { return m_extras; }
    std::optional<QString> error() const { return m_error; }
    void setError(std::optional<QString> error);

    /// The chosen suggestions in code-point order, then the added addresses
    /// not among them, in the order added.
    QStringList recipients() const;
    /// A suggestion's chip: chosen or dropped for everyone it was suggested for.
    void toggle(const QString &address);
    /// Adds a checked address unless exactly that text is already added.
    void addExtra(const QString &address);
    /// Drops every added copy of `address`.
    void removeExtra(const QString &address);

    /// Reads the participants and chooses every single suggestion; a
    /// failure only ends the loading, quietly.
    QCoro::Task<> load();
    /// Sends the summary to the recipients: the count the service gives (or
    /// the recipients' when it gives none); none when nothing was sent,
    /// while a send runs, or on failure (then `error` says why).
    QCoro::Task<std::optional<int>> send();

signals:
    void changed();

private:
    EmailSummaryModel(QString noteId, APIClient api);

    const QString m_noteId;
    const APIClient m_api;
    QList<NoteParticipants::Person> m_people;
    bool m_loading = true;
    bool m_sending = false;
    QSet<QString> m_selected;
    QStringList m_extras;
    std::optional<QString> m_error;
};

/// The e-mail dialog's state over one model: the typed address and its
/// check, the people's chips, the added ones and the send button. The view
/// draws these properties and calls these slots.
class EmailSummaryDialogState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the note page")
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool sending READ sending NOTIFY changed)
    /// The people in the service's order (roles name, noEmail, addresses:
    /// their suggestions, the chips, and selectedAddresses: those of them
    /// chosen).
    Q_PROPERTY(QAbstractListModel *people READ peopleModel CONSTANT)
    Q_PROPERTY(QStringList extras READ extras NOTIFY changed)
    Q_PROPERTY(QString draft READ draft WRITE setDraft NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(QString sendLabel READ sendLabel NOTIFY changed)
    Q_PROPERTY(bool canSend READ canSend NOTIFY changed)
public:
    /// What the note page is told; each may run after the dialog has gone.
    struct Callbacks {
        std::function<void(int)> onSent;
        std::function<void()> onClose;
    };

    /// One person as the dialog lists them.
    struct Person {
        QString name;
        bool noEmail = false;
        QStringList addresses;
        QStringList selectedAddresses;
        bool operator==(const Person &) const = default;
    };

    EmailSummaryDialogState(std::shared_ptr<EmailSummaryModel> model, Callbacks callbacks, QObject *parent = nullptr);
    ~EmailSummaryDialogState() override;

    EmailSummaryModel &model() const { return *m_model; }
    bool loading() const { return m_model->loading(); }
    bool sending() const { return m_model->sending(); }
    QList<Person> people() const;
    QAbstractListModel *peopleModel() { return &m_people; }
    QStringList extras() const { return m_model->extras(); }
    QString draft() const { return m_draft; }
    void setDraft(const QString &draft);
    QString error() const { return m_model->error().value_or(QString()); }
    QString sendLabel() const;
    bool canSend() const { return !m_model->recipients().isEmpty() && !m_model->sending(); }

    /// The dialog was shown: reads the participants, once.
    Q_INVOKABLE void appear();
    /// The add button or Return in the field: adds the typed address when
    /// it passes the check, else says it does not look like one.
    Q_INVOKABLE void add();
    Q_INVOKABLE void toggle(const QString &address) { m_model->toggle(address); }
    Q_INVOKABLE void removeExtra(const QString &address) { m_model->removeExtra(address); }
    /// The send button: on success the page hears the count, then closes it.
    Q_INVOKABLE void send();
    Q_INVOKABLE void close();

signals:
    void changed();

private:
    static QCoro::Task<> runSend(std::shared_ptr<EmailSummaryModel> model, std::shared_ptr<const Callbacks> callbacks);

    // Made before the model and gone after it: a model that ends with this
    // dialog still finds the rows it changes.
    RowsModel<Person> m_people{{
        {"name", [](const Person &p) { return QVariant(p.name); }},
        {"noEmail", [](const Person &p) { return QVariant(p.noEmail); }},
        {"addresses", [](const Person &p) { return QVariant(p.addresses); }},
        {"selectedAddresses", [](const Person &p) { return QVariant(p.selectedAddresses); }},
    }};
    std::shared_ptr<EmailSummaryModel> m_model;
    std::shared_ptr<const Callbacks> m_callbacks;
    QString m_draft;
    bool m_appeared = false;
};

} // namespace Velto
