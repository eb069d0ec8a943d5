#pragma once

#include "Core/Async/Tasks.h"
#include "Core/Rows/RowsModel.h"
#include "Features/Integrations/IntegrationsStore.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace Velto {

/// One Google feature switch of a connection's page.
struct FeatureSwitchLine {
    QString feature;
    QString label;
    QString hint;
    bool on = false;
    /// False while the feature's switch is under way.
    bool switchEnabled = true;
    /// The last row, with no hairline under it.
    bool last = false;
    bool operator==(const FeatureSwitchLine &) const = default;
};

/// One tool of a connection, as the technical details list it.
struct ToolLine {
    QString name;
    /// It changes things ("write" chip).
    bool write = false;
    bool operator==(const ToolLine &) const = default;
};

/// One connection's page: which of its three states shows, the header and
/// banner, the meeting settings and the watched calendar, the Google
/// feature switches, what the integration can do, the dates line, the
/// technical details, Refresh and the disconnect question. Built afresh
/// each time the page opens; the calendar load is the page's own and ends
/// with it, the actions it starts run to their end.
class IntegrationDetailView : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Velto::IntegrationsStore *store READ store WRITE setStore NOTIFY changed)
    Q_PROPERTY(QString connectionId READ connectionId WRITE setConnectionId NOTIFY changed)
    /// "loading", "missing" or "shown".
    Q_PROPERTY(QString state READ state NOTIFY changed)
    Q_PROPERTY(QString provider READ provider NOTIFY changed)
    Q_PROPERTY(QString name READ name NOTIFY changed)
    /// Empty for none.
    Q_PROPERTY(QString account READ account NOTIFY changed)
    Q_PROPERTY(QString statusLabel READ statusLabel NOTIFY changed)
    Q_PROPERTY(bool statusLit READ statusLit NOTIFY changed)
    Q_PROPERTY(bool banner READ banner NOTIFY changed)
    Q_PROPERTY(bool reconnecting READ reconnecting NOTIFY changed)
    Q_PROPERTY(bool meetingsShown READ meetingsShown NOTIFY changed)
    Q_PROPERTY(bool askShown READ askShown NOTIFY changed)
    Q_PROPERTY(bool autoJoin READ autoJoin NOTIFY changed)
    Q_PROPERTY(QString calendar READ calendar NOTIFY changed)
    /// [{id, label}]
    Q_PROPERTY(QVariantList calendarChoices READ calendarChoices NOTIFY changed)
    Q_PROPERTY(bool calendarEnabled READ calendarEnabled NOTIFY changed)
    /// The Google feature switches while askShown (roles feature, label,
    /// hint, on, switchEnabled, last).
    Q_PROPERTY(QAbstractListModel *featureRows READ featureRowsModel CONSTANT)
    Q_PROPERTY(QStringList capabilities READ capabilities NOTIFY changed)
    Q_PROPERTY(QString datesLine READ datesLine NOTIFY changed)
    Q_PROPERTY(bool hasTechnical READ hasTechnical NOTIFY changed)
    Q_PROPERTY(bool technicalOpen READ technicalOpen NOTIFY changed)
    /// The connection's tools (roles name, write).
    Q_PROPERTY(QAbstractListModel *tools READ toolsModel CONSTANT)
    Q_PROPERTY(QStringList scopes READ scopes NOTIFY changed)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY changed)
    Q_PROPERTY(bool disconnecting READ disconnecting NOTIFY changed)
    /// The disconnect question {id, title, line, confirm}; empty while none.
    Q_PROPERTY(QVariantMap confirm READ confirm NOTIFY changed)
public:
    explicit IntegrationDetailView(QObject *parent = nullptr);

    IntegrationsStore *store() const { return m_store; }
    void setStore(IntegrationsStore *store);
    QString connectionId() const { return m_connectionId; }
    /// A new id starts a new calendar load (the earlier one is dropped).
    void setConnectionId(const QString &id);

    QString state() const;
    QString provider() const;
    QString name() const;
    QString account() const;
    QString statusLabel() const;
    bool statusLit() const;
    bool banner() const;
    bool reconnecting() const;
    bool meetingsShown() const;
    bool askShown() const;
    bool autoJoin() const;
    QString calendar() const;
    QVariantList calendarChoices() const;
    bool calendarEnabled() const;
    QAbstractListModel *featureRowsModel() { return &m_featureRows; }
    QStringList capabilities() const;
    QString datesLine() const;
    bool hasTechnical() const;
    bool technicalOpen() const { return m_technicalOpen; }
    QAbstractListModel *toolsModel() { return &m_tools; }
    QStringList scopes() const;
    bool refreshing() const;
    bool disconnecting() const;
    QVariantMap confirm() const;
    const QList<ResourceOption> &calendars() const { return m_calendars; }

    /// The page came on screen: loads the calendars it offers.
    Q_INVOKABLE void show();
    Q_INVOKABLE void reconnect();
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void setAutoJoin(bool on);
    Q_INVOKABLE void pickCalendar(const QString &id);
    Q_INVOKABLE void switchFeature(const QString &feature, bool on);
    Q_INVOKABLE void toggleTechnical();
    /// "Disconnect": asks first.
    Q_INVOKABLE void askDisconnect();
    /// The question closed (either button).
    Q_INVOKABLE void closeConfirm();
    /// The question's confirm button: disconnects the connection it named,
    /// once; `disconnected` follows a success.
    Q_INVOKABLE void confirmDisconnect(int questionId);

signals:
    void changed();
    void disconnected();

private:
    std::optional<Connection> current() const;
    void loadCalendars();
    void calendarsLoaded(const QList<ResourceOption> &items);
    QList<FeatureSwitchLine> featureLines() const;
    QList<ToolLine> toolLines() const;

    struct Question {
        int id = 0;
        Connection connection;
    };

    QPointer<IntegrationsStore> m_store;
    QString m_connectionId;
    bool m_technicalOpen = false;
    QList<ResourceOption> m_calendars;
    std::optional<Question> m_question;
    /// The question last closed, until its confirm runs or another is asked.
    std::optional<Question> m_answered;
    int m_questions = 0;
    bool m_shown = false;
    TaskHandle m_calendarLoad;
    RowsModel<FeatureSwitchLine> m_featureRows{{
        {"feature", [](const FeatureSwitchLine &f) { return QVariant(f.feature); }},
        {"label", [](const FeatureSwitchLine &f) { return QVariant(f.label); }},
        {"hint", [](const FeatureSwitchLine &f) { return QVariant(f.hint); }},
        {"on", [](const FeatureSwitchLine &f) { return QVariant(f.on); }},
        {"switchEnabled", [](const FeatureSwitchLine &f) { return QVariant(f.switchEnabled); }},
        {"last", [](const FeatureSwitchLine &f) { return QVariant(f.last); }},
    }};
    RowsModel<ToolLine> m_tools{{
        {"name", [](const ToolLine &t) { return QVariant(t.name); }},
        {"write", [](const ToolLine &t) { return QVariant(t.write); }},
    }};
};

} // namespace Velto
