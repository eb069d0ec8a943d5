/*
 * Turns connection and catalogue records into the texts, flags and block choices that the list
 * page and the detail page show. The functions keep no state, so the views call them again
 * whenever the store changes. Absent optional values fall back to a fixed text or to off, and the
 * order of the tests decides which rule wins.
 */
#include "Features/Integrations/Page/IntegrationRules.h"

#include "Features/Integrations/IntegrationsStore.h"
#include "Models/Integrations/IntegrationMeta.h"

namespace Velto::IntegrationRules {

namespace {
// Google's scopes arrive as full addresses; the chip shows the short name.
const QString kGoogleScopePrefix = QStringLiteral("https://www.googleapis.com/auth/");
} // namespace

QString rowLine(const Connection &connection, bool autoJoin)
{
    // A connection that lapsed neither joins meetings nor is "Connected".
    if (!connection.isActive())
        return connection.accountLabel.value_or(QStringLiteral("Not connected"));
    if (autoJoin && calendarProvider(connection.provider))
        return QStringLiteral("Auto-join on");
    return connection.accountLabel.value_or(QStringLiteral("Connected"));
}

RowStatus rowStatus(const Connection &connection)
{
    if (connection.status == u"active")
        return {connection.statusLabel(), true, false};
    if (connection.status == u"expired")
        return {std::nullopt, false, true};
    // Catches every status other than the two above: its own label, unlit, with "Reconnect".
    return {connection.statusLabel(), false, true};
}

bool calendarProvider(const QString &provider)
{
    return provider == u"google" || provider == u"microsoft";
}

bool featureOn(const Connection &connection, const QString &feature)
{
    if (!connection.features)
        return false;
    const auto state = connection.features->constFind(feature);
    // An absent feature map, a feature missing from it and an unset `enabled` all count as off.
    return state != connection.features->constEnd() && state->enabled.value_or(false);
}

QString valueText(const CatalogEntry &entry)
{
    return IntegrationCopy::cleaned(entry.valueProp.value_or(entry.blurb));
}

BrowseCard browseCard(const CatalogEntry &entry, bool pending)
{
    // Filled by position, so the values must keep the order of BrowseCard's fields. Five points
    // become the first three; a shorter list passes whole.
    return {entry.provider,
            IntegrationCopy::cleaned(entry.name),
            valueText(entry),
            entry.category,
            IntegrationMeta::categorySymbol(entry.category),
            IntegrationCopy::points(entry.features).mid(0, 3),
            entry.availability == QStringLiteral("coming_soon"),
            pending};
}

Browse browse(const IntegrationsStore &store)
{
    // Loading and error show only while there is no catalogue to fall back on, so a failed reload
    // does not take the grid away.
    if (!store.loaded() && store.catalog().isEmpty())
        return store.error() ? Browse::error : Browse::loading;
    if (!store.available().isEmpty())
        return Browse::grid;
    if (!store.connections().isEmpty())
        return Browse::allConnected;
    return Browse::empty;
}

QString browseName(Browse browse)
{
    switch (browse) {
    case Browse::loading: return QStringLiteral("loading");
    case Browse::error: return QStringLiteral("error");
    case Browse::grid: return QStringLiteral("grid");
    case Browse::allConnected: return QStringLiteral("allConnected");
    case Browse::empty: return QStringLiteral("empty");
    }
    return {};
}

QString scopeText(const QString &scope)
{
    // remove() edits in place, hence the copy. The prefix followed by "calendar.readonly" shows as
    // "calendar.readonly"; a scope without the prefix is unchanged.
    return QString(scope).remove(kGoogleScopePrefix, Qt::CaseSensitive);
}

QString configuredCalendar(const Connection &connection)
{
    if (connection.config) {
        const auto entry = connection.config->constFind(QStringLiteral("calendarId"));
        // An entry that holds no text falls through to "primary", just like a missing one.
        if (entry != connection.config->constEnd() && entry->text)
            return *entry->text;
    }
    return QStringLiteral("primary");
}

QString datesLine(const Connection &connection, const DateLabels::Context &context)
{
    QString line = QStringLiteral("Connected");
    // Each date is added on its own, and an absent or invalid one is left out; with neither the
    // line is just "Connected".
    if (connection.createdAt && connection.createdAt->isValid())
        line += u' ' + DateLabels::stampLabel(connection.createdAt->date(), context);
    if (connection.expiresAt && connection.expiresAt->isValid())
        line +=
            QString::fromUtf8(" \u00b7 token expires ") + DateLabels::stampLabel(connection.expiresAt->date(), context);
    return line;
}

} // namespace Velto::IntegrationRules
