#pragma once

#include "Core/Rows/RowsModel.h"
#include "Features/Integrations/IntegrationsStore.h"
#include "Features/Integrations/Page/IntegrationRules.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QStringList>
#include <QtCore/QVariant>
#include <QtQml/qqml.h>

namespace Velto {

/// One connection row of the integrations page.
struct ConnectionLine {
    QString connectionId;
    QString provider;
    QString name;
    QString line;
    /// The status chip; empty for none.
    QString chip;
    bool lit = false;
    /// "Reconnect" in place of the chevron.
    bool needsReconnect = false;
    bool reconnecting = false;
    QString tooltip;
    bool operator==(const ConnectionLine &) const = default;
};

/// One Google feature card of the integrations page.
struct GoogleFeatureLine {
    QString feature;
    QString label;
    QString hint;
    QStringList points;
    bool switchedOn = false;
    bool busy = false;
    /// "Turn off" or "Connect".
    QString button;
    bool operator==(const GoogleFeatureLine &) const = default;
};

/// One Slack workspace the account is linked to.
struct SlackLine {
    QString identityId;
    /// "Linked as <who> to <workspace>".
    QString line;
    /// Its unlink is under way.
    bool busy = false;
    bool operator==(const SlackLine &) const = default;
};

/// What the integrations page shows and does over the shared store: its
/// route (the list, a connection's detail page or the connect form), the
/// list's sections, the Slack card, the rows and cards, and the notice
/// line. Built with the page, so the route starts at the list each time
/// the page is shown. The view only draws these and calls these slots.
/// The store as the page's views know it (the app makes it).
struct IntegrationsStoreForeign {
    Q_GADGET
    QML_FOREIGN(Velto::IntegrationsStore)
    QML_NAMED_ELEMENT(IntegrationsStore)
    QML_UNCREATABLE("The app makes the integrations store.")
};

class IntegrationsView : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Velto::IntegrationsStore *store READ store WRITE setStore NOTIFY changed)
    /// The application; each time it becomes active the store looks for
    /// connections finished in the browser.
    Q_PROPERTY(QObject *host READ host WRITE setHost NOTIFY hostChanged)
    /// "list", "detail" or "connect".
    Q_PROPERTY(QString route READ route NOTIFY routeChanged)
    /// The connection id (detail) or provider key (connect) of the route.
    Q_PROPERTY(QString routeKey READ routeKey NOTIFY routeChanged)
    /// "<n> connected", active connections only; empty when none (no pill).
    Q_PROPERTY(QString countLabel READ countLabel NOTIFY changed)
    Q_PROPERTY(bool connectedShown READ connectedShown NOTIFY changed)
    Q_PROPERTY(bool googleShown READ googleShown NOTIFY changed)
    /// "loading", "error", "grid", "allConnected" or "empty".
    Q_PROPERTY(QString browse READ browse NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    /// The active connections, under "Connected" (roles connectionId,
    /// provider, name, line, chip (empty for none), lit, needsReconnect,
    /// reconnecting, tooltip).
    Q_PROPERTY(QAbstractListModel *rows READ rowsModel CONSTANT)
    /// Connections that are not active (expired, disconnected, failed), the
    /// same rows, under "Needs reconnecting".
    Q_PROPERTY(QAbstractListModel *attentionRows READ attentionRowsModel CONSTANT)
    Q_PROPERTY(bool attentionShown READ attentionShown NOTIFY changed)
    /// Why a consent page waits to be opened by hand, and its address;
    /// empty while a browser opened it.
    Q_PROPERTY(QString unopenedLine READ unopenedLine NOTIFY changed)
    Q_PROPERTY(QString unopenedAddress READ unopenedAddress NOTIFY changed)
    /// The address went to the clipboard ("Copied" on the button).
    Q_PROPERTY(bool addressCopied READ addressCopied NOTIFY changed)
    /// The Google feature cards, while the Google connection has features
    /// (roles feature, label, hint, points, switchedOn, busy,
    /// button).
    Q_PROPERTY(QAbstractListModel *features READ featuresModel CONSTANT)
    /// The browse grid, IntegrationRules::browseCard for each available
    /// entry while the grid shows (roles provider, name, value, category,
    /// symbol, points, comingSoon, pending).
    Q_PROPERTY(QAbstractListModel *cards READ cardsModel CONSTANT)
    /// The linked Slack workspaces (roles identityId, line, busy).
    Q_PROPERTY(QAbstractListModel *slackRows READ slackRowsModel CONSTANT)
    Q_PROPERTY(QString slackButton READ slackButton NOTIFY changed)
    Q_PROPERTY(bool slackLoading READ slackLoading NOTIFY changed)
    Q_PROPERTY(bool slackEnabled READ slackEnabled NOTIFY changed)
    /// The last error, else the last notice; null for none.
    Q_PROPERTY(QVariant noticeLine READ noticeLine NOTIFY changed)
    Q_PROPERTY(bool noticeIsError READ noticeIsError NOTIFY changed)
public:
    explicit IntegrationsView(QObject *parent = nullptr);

    IntegrationsStore *store() const { return m_store; }
    void setStore(IntegrationsStore *store);
    QObject *host() const { return m_host; }
    void setHost(QObject *host);

    QString route() const { return m_route; }
    QString routeKey() const { return m_routeKey; }
    QString countLabel() const;
    bool connectedShown() const;
    bool googleShown() const;
    QString browse() const;
    QString errorText() const;
    QAbstractListModel *rowsModel() { return &m_rows; }
    QAbstractListModel *attentionRowsModel() { return &m_attentionRows; }
    bool attentionShown() const;
    QString unopenedLine() const;
    QString unopenedAddress() const;
    bool addressCopied() const { return !m_copiedAddress.isEmpty() && m_copiedAddress == unopenedAddress(); }
    QAbstractListModel *featuresModel() { return &m_features; }
    QAbstractListModel *cardsModel() { return &m_cards; }
    QAbstractListModel *slackRowsModel() { return &m_slackRows; }
    QString slackButton() const;
    bool slackLoading() const;
    bool slackEnabled() const;
    QVariant noticeLine() const;
    bool noticeIsError() const;

    /// The page came on screen: one refresh.
    Q_INVOKABLE void show();
    /// "Try again" under the first load's error.
    Q_INVOKABLE void retry();
    /// A connection row (or its chevron) was clicked.
    Q_INVOKABLE void openDetail(const QString &connectionId);
    /// A row's "Reconnect".
    Q_INVOKABLE void reconnect(const QString &provider);
    /// A browse card's "Connect": the browser for an oauth entry, else the form.
    Q_INVOKABLE void connectEntry(const QString &provider);
    /// The detail page's or the form's back (button, Ctrl+[ or success).
    Q_INVOKABLE void back();
    /// A Google feature card's button: switches the feature to the
    /// opposite of what the card showed.
    Q_INVOKABLE void switchFeature(const QString &feature);
    Q_INVOKABLE void addToSlack();
    Q_INVOKABLE void unlink(const QString &identityId);
    /// The notice line was dismissed: clears the error, then the notice.
    Q_INVOKABLE void dismissNotice();
    /// "Copy" beside the address no browser could open.
    Q_INVOKABLE void copyAddress();
    /// The address box's close button.
    Q_INVOKABLE void dismissAddress();

signals:
    void changed();
    void routeChanged();
    void hostChanged();

private:
    void go(const QString &route, const QString &key);
    QList<ConnectionLine> connectionRows(bool active) const;
    QList<GoogleFeatureLine> featureLines() const;
    QList<IntegrationRules::BrowseCard> cardLines() const;
    QList<SlackLine> slackLines() const;

    QPointer<IntegrationsStore> m_store;
    QPointer<QObject> m_host;
    QString m_route = QStringLiteral("list");
    QString m_routeKey;
    QString m_copiedAddress;
    struct Lines : RowsModel<ConnectionLine> {
        Lines();
    };
    Lines m_rows;
    Lines m_attentionRows;
    RowsModel<GoogleFeatureLine> m_features{{
        {"feature", [](const GoogleFeatureLine &f) { return QVariant(f.feature); }},
        {"label", [](const GoogleFeatureLine &f) { return QVariant(f.label); }},
        {"hint", [](const GoogleFeatureLine &f) { return QVariant(f.hint); }},
        {"points", [](const GoogleFeatureLine &f) { return QVariant(f.points); }},
        {"switchedOn", [](const GoogleFeatureLine &f) { return QVariant(f.switchedOn); }},
        {"busy", [](const GoogleFeatureLine &f) { return QVariant(f.busy); }},
        {"button", [](const GoogleFeatureLine &f) { return QVariant(f.button); }},
    }};
    RowsModel<IntegrationRules::BrowseCard> m_cards{{
        {"provider", [](const IntegrationRules::BrowseCard &c) { return QVariant(c.provider); }},
        {"name", [](const IntegrationRules::BrowseCard &c) { return QVariant(c.name); }},
        {"value", [](const IntegrationRules::BrowseCard &c) { return QVariant(c.value); }},
        {"category", [](const IntegrationRules::BrowseCard &c) { return QVariant(c.category); }},
        {"symbol", [](const IntegrationRules::BrowseCard &c) { return QVariant(c.symbol); }},
        {"points", [](const IntegrationRules::BrowseCard &c) { return QVariant(c.points); }},
        {"comingSoon", [](const IntegrationRules::BrowseCard &c) { return QVariant(c.comingSoon); }},
        {"pending", [](const IntegrationRules::BrowseCard &c) { return QVariant(c.pending); }},
    }};
    RowsModel<SlackLine> m_slackRows{{
        {"identityId", [](const SlackLine &s) { return QVariant(s.identityId); }},
        {"line", [](const SlackLine &s) { return QVariant(s.line); }},
        {"busy", [](const SlackLine &s) { return QVariant(s.busy); }},
    }};
};

} // namespace Velto
