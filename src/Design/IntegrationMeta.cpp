/*
 * Looks up a provider's picture name and display name in two fixed tables, each built once on
 * first use and then only read.
 */
#include "Design/IntegrationMeta.h"

#include <QtCore/QHash>

namespace Velto::Design::IntegrationMeta {

QString icon(const QString &provider)
{
    static const QHash<QString, QString> icons{
        {QStringLiteral("atlassian"), QStringLiteral("jira")},
        {QStringLiteral("google"), QStringLiteral("gcal")},
        {QStringLiteral("microsoft"), QStringLiteral("teams")},
        {QStringLiteral("calendly"), QStringLiteral("calendly")},
        {QStringLiteral("calcom"), QStringLiteral("calcom")},
        {QStringLiteral("slack"), QStringLiteral("slack")},
        {QStringLiteral("gmail"), QStringLiteral("gmail")},
        {QStringLiteral("drive"), QStringLiteral("gdrive")},
    };
    // An unknown provider gives an empty string. The two tables do not share all their keys:
    // "custom" has a display name below but no picture here, so callers have to handle an empty
    // result even for a provider that has a name.
    return icons.value(provider);
}

QString name(const QString &provider)
{
    static const QHash<QString, QString> names{
        {QStringLiteral("atlassian"), QStringLiteral("Jira")},
        {QStringLiteral("google"), QStringLiteral("Google Calendar")},
        {QStringLiteral("microsoft"), QStringLiteral("Microsoft Teams")},
        {QStringLiteral("calendly"), QStringLiteral("Calendly")},
        {QStringLiteral("calcom"), QStringLiteral("Cal.com")},
        {QStringLiteral("custom"), QStringLiteral("Custom")},
        {QStringLiteral("slack"), QStringLiteral("Slack")},
    };
    // The fallback is worded to fit inside a sentence, so a caller can insert the result without
    // testing it.
    return names.value(provider, QStringLiteral("the integration"));
}

} // namespace Velto::Design::IntegrationMeta
