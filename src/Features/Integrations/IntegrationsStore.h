#pragma once

#include "Backend/APIClient.h"
#include "Models/Integrations/IntegrationRecords.h"

#include <QCoro/QCoroTask>
#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QUrl>
#include <QtCore/QVariantList>

#include <optional>

namespace Velto {

namespace Platform {
class Clipboard;
class Clock;
class UrlOpener;
} // namespace Platform

/// Everything the app knows of the user's integrations: the service's
/// catalogue, the connections, the linked Slack workspaces, meeting
/// auto-join, and the work under way (busy keys, the one connect, providers
/// being finished in the browser). Actions report a confirmation in `notice`
/// and a failure in `lastError`. Main thread only; one for the process.
class IntegrationsStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString error READ errorText NOTIFY changed)
    Q_PROPERTY(QString notice READ noticeText NOTIFY changed)
    Q_PROPERTY(QString lastError READ lastErrorText NOTIFY changed)
    Q_PROPERTY(QVariantList connectionRows READ connectionRows NOTIFY changed)
public:
    /// A consent page no browser could open: the address to open by hand
    /// and what it finishes ("connecting Jira", "adding Velto to Slack").
    struct UnopenedPage {
        QUrl address;
        QString finishes;
        bool operator==(const UnopenedPage &) const = default;
    };

    /// `clock` tells the age of cached options (the system time when none);
    /// `clipboard` takes the texts copied from the pages (none: nothing is
    /// copied).
    IntegrationsStore(APIClient api, Platform::UrlOpener *openPage, Platform::Clock *clock = nullptr,
                      Platform::Clipboard *clipboard = nullptr, QObject *parent = nullptr);

    const QList<CatalogEntry> &catalog() const { return m_catalog; }
    const QList<Connection> &connections() const { return m_connections; }
    /// Linked Slack workspaces (revoked ones left out).
    const QList<ConnectorIdentity> &slack() const { return m_slack; }
    bool autoJoin() const { return m_autoJoin; }
    bool loaded() const { return m_loaded; }
    bool loading() const { return m_loading; }
    /// Why the connections list could not load, before it ever had.
    std::optional<QString> error() const { return m_error; }
    std::optional<QString> connecting() const { return m_connecting; }
    const QSet<QString> &busy() const { return m_busy; }
    std::optional<QString> notice() const { return m_notice; }
    std::optional<QString> lastError() const { return m_lastError; }
    /// Providers whose consent page was opened and not yet seen active.
    const QSet<QString> &awaiting() const { return m_awaiting; }
    bool slackAwaited() const { return !m_slackAwaiting.isEmpty(); }
    /// The last consent page the desktop could not open, until it is
    /// confirmed, another connect starts or its own box is dismissed (the
    /// notice line timing out leaves it).
    const std::optional<UnopenedPage> &unopened() const { return m_unopened; }
    /// "Velto couldn't open your browser. Open this address in a browser to
    /// finish …."; empty while nothing is unopened.
    QString unopenedLine() const;
    /// Where the unopened address is copied to (none: Copy does nothing).
    void setClipboard(Platform::Clipboard *clipboard) { m_clipboard = clipboard; }
    /// Puts the unopened address on the clipboard; false without one.
    bool copyUnopened();
    void clearUnopened();

    /// The page's notice line was dismissed: clears both sentences.
    Q_INVOKABLE void clearMessages();

    /// The first connection with that id.
    std::optional<Connection> connection(const QString &id) const;
    /// What the browse list offers: catalogue entries of providers without a
    /// connection, hidden ones left out, by category rank then name.
    QList<CatalogEntry> available() const;
    /// The first active Google connection.
    std::optional<Connection> google() const;
    /// The first active Jira connection.
    std::optional<Connection> jira() const;
    bool isBusy(const Connection &connection, const QString &feature) const;

    /// Opens `url` in the browser.
    void openPage(const QUrl &url) const;
    /// Sign-out: forgets the account's lists and awaited providers and what
    /// work under way would have cleared; that work changes nothing when it
    /// ends. The catalogue stays.
    void reset();

    /// Loads connections, catalogue (while none is held), Slack workspaces
    /// and meeting settings at once; returns at once while one runs.
    QCoro::Task<> refresh();
    /// The app came forward: confirms providers and Slack workspaces that
    /// were finished in the browser.
    QCoro::Task<> cameForward();

    QCoro::Task<bool> connect(QString provider, QStringList features = {}, std::optional<QString> apiKey = std::nullopt,
                              std::optional<QString> serverUrl = std::nullopt);
    QCoro::Task<> refreshTools(Connection connection);
    QCoro::Task<bool> disconnect(Connection connection);
    QCoro::Task<> setAutoJoin(bool on);
    QCoro::Task<> setCalendar(Connection connection, QString calendarId);
    QCoro::Task<> setGoogleFeature(Connection connection, QString feature, bool on);
    /// A connection's options of one type, kept for 60 s; nullopt when the
    /// request failed.
    QCoro::Task<std::optional<QList<ResourceOption>>> options(Connection connection, QString type);
    QCoro::Task<> addToSlack();
    QCoro::Task<> unlink(ConnectorIdentity identity);

    /// For views: the same, started and left to run.
    Q_INVOKABLE void startRefresh();
    Q_INVOKABLE void startCameForward();

    /// Only https, or http to this computer, opens in the browser.
    static std::optional<QUrl> browserAddress(const std::optional<QString> &text);

    static constexpr qint64 kOptionsFreshSeconds = 60;

signals:
    void changed();

private:
    template <typename T>
    void set(T &member, T value);
    void setBusy(const QString &key, bool on);
    /// Opens a consent page; the notice when the desktop took it, else the
    /// address to open by hand.
    QCoro::Task<> openConsent(QUrl page, QString finishes, QString notice);
    QSet<QString> activeProviders() const;
    QDateTime now() const;
    QString errorText() const { return m_error.value_or(QString()); }
    QString noticeText() const { return m_notice.value_or(QString()); }
    QString lastErrorText() const { return m_lastError.value_or(QString()); }
    QVariantList connectionRows() const;

    APIClient m_api;
    Platform::UrlOpener *m_openPage = nullptr;
    Platform::Clock *m_clock = nullptr;
    QList<CatalogEntry> m_catalog;
    QList<Connection> m_connections;
    QList<ConnectorIdentity> m_slack;
    bool m_autoJoin = false;
    bool m_loaded = false;
    bool m_loading = false;
    std::optional<QString> m_error;
    std::optional<QString> m_connecting;
    QSet<QString> m_busy;
    QSet<QString> m_awaiting;
    std::optional<QString> m_notice;
    std::optional<QString> m_lastError;
    struct Fetched {
        QDateTime at;
        QList<ResourceOption> items;
    };
    QHash<QString, Fetched> m_resources;
    QSet<QString> m_slackAwaiting;
    Platform::Clipboard *m_clipboard = nullptr;
    std::optional<UnopenedPage> m_unopened;
    /// Bumped by reset(): work begun before it changes nothing when it ends.
    quint64 m_generation = 0;
};

} // namespace Velto
