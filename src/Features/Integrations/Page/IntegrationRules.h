#pragma once

#include "Models/DateLabels.h"
#include "Models/Integrations/IntegrationRecords.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace Velto {

class IntegrationsStore;

/// What the integrations page's rows, cards and detail page show of one
/// record: plain functions of the records, so each rule is tested alone.
namespace IntegrationRules {

/// The connection row's second line: "Auto-join on" for an active calendar
/// provider while auto-join is on, else the account label, or "Connected"
/// ("Not connected" for a connection that is not active).
QString rowLine(const Connection &connection, bool autoJoin);

/// The row's status chip (none for an expired connection) and whether it
/// ends in "Reconnect" rather than the chevron.
struct RowStatus {
    std::optional<QString> chip;
    bool lit = false;
    bool reconnect = false;
};
RowStatus rowStatus(const Connection &connection);

/// "google" and "microsoft": the providers with meeting settings.
bool calendarProvider(const QString &provider);
/// Whether the connection's feature is switched on (`granted` is not read).
bool featureOn(const Connection &connection, const QString &feature);

/// A catalogue entry's value text (its value proposition, else its blurb), cleaned.
QString valueText(const CatalogEntry &entry);
/// One card of the browse grid: a catalogue entry that can still be connected.
struct BrowseCard {
    QString provider;
    QString name;
    QString value;
    QString category;
    QString symbol;
    /// At most three.
    QStringList points;
    bool comingSoon = false;
    /// Its connect is under way.
    bool pending = false;
    bool operator==(const BrowseCard &) const = default;
};
BrowseCard browseCard(const CatalogEntry &entry, bool pending);

/// What the page's browse block shows.
enum class Browse { loading, error, grid, allConnected, empty };
Browse browse(const IntegrationsStore &store);
QString browseName(Browse browse);

/// A scope as its chip shows it: Google's scope address prefix removed.
QString scopeText(const QString &scope);
/// The calendar id the connection watches: "primary" when none is set.
QString configuredCalendar(const Connection &connection);
/// "Connected", then the creation stamp, then " · token expires " and the expiry stamp.
QString datesLine(const Connection &connection, const DateLabels::Context &context = {});

} // namespace IntegrationRules

} // namespace Velto
