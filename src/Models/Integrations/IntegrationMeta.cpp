/*
 * Answers questions about integration providers from constant data and rewrites catalogue texts
 * for display. The tables are function-local statics, built on the first call, shared by later
 * calls and never changed afterwards. Lookups depend on each other in one place: tileName reads
 * the Google feature list and then the provider names, so an edit to either can change a tile. On
 * the catalogue side, points filters the feature lines and sends those it keeps through cleaned.
 */
#include "Models/Integrations/IntegrationMeta.h"

#include <QtCore/QHash>

namespace Velto {

namespace IntegrationMeta {

namespace {
QString s(const char *text)
{
    return QString::fromUtf8(text);
}
} // namespace

const QList<GoogleFeature> &googleFeatures()
{
    // The keys "gmail" and "drive" are also used by icon() and matched by tileName, so renaming
    // one here means renaming it there too.
    static const QList<GoogleFeature> features{
        {s("gmail"),
         s("Gmail"),
         s("envelope"),
         s("Ask Velto can search and read your email, and send or draft emails after you confirm"),
         {s("Ask what someone emailed you about"), s("Send follow-ups from your meeting notes"),
          s("Save drafts to review in Gmail")}},
        {s("drive"),
         s("Google Drive, Docs and Sheets"),
         s("externaldrive"),
         s("Ask Velto can find and read your files, and create or edit Docs and Sheets after you confirm"),
         {s("Find and summarise any doc, sheet or PDF"), s("Turn meeting notes into a Google Doc"),
          s("Add action items to a tracker sheet")}},
    };
    return features;
}

const QSet<QString> &hiddenFromBrowse()
{
    static const QSet<QString> hidden{s("microsoft")};
    return hidden;
}

QString name(const QString &provider)
{
    static const QHash<QString, QString> names{
        {s("atlassian"), s("Jira")},
        {s("google"), s("Google Calendar")},
        {s("microsoft"), s("Microsoft Teams & Outlook")},
        {s("calendly"), s("Calendly")},
        {s("calcom"), s("Cal.com")},
        {s("custom"), s("Custom MCP")},
        {s("slack"), s("Slack")},
    };
    // tileName compares its result with this exact fallback to recognise an unknown provider, so
    // the two literals must change together.
    return names.value(provider, s("the integration"));
}

QString icon(const QString &key)
{
    // Providers and Google features share this one table, so a feature key must not equal a
    // provider key.
    static const QHash<QString, QString> icons{
        {s("atlassian"), s("jira")},    {s("google"), s("gcal")},   {s("microsoft"), s("teams")},
        {s("calendly"), s("calendly")}, {s("calcom"), s("calcom")}, {s("slack"), s("slack")},
        {s("gmail"), s("gmail")},       {s("drive"), s("gdrive")},
    };
    return icons.value(key);
}

QString tileName(const QString &key)
{
    // Feature labels are tried before provider names: "drive" gives "Google Drive, Docs and
    // Sheets" and never reaches name().
    for (const GoogleFeature &feature : googleFeatures())
        if (feature.feature == key)
            return feature.label;
    const QString known = name(key);
    // An empty key stops here with "the integration"; going on would index the first character of
    // an empty string.
    if (known != s("the integration") || key.isEmpty())
        return known;
    // The key is const, so the capital goes into a copy: "tracker" becomes "Tracker".
    QString own = key;
    own[0] = own[0].toUpper();
    return own;
}

QStringList capabilities(const QString &provider)
{
    static const QHash<QString, QStringList> lines{
        {s("google"),
         {s("Auto-join and record your calendar meetings"), s("Create a calendar event with a Meet link from a note")}},
        {s("microsoft"),
         {s("Auto-join and record your Teams calendar meetings"), s("Remember every attendee across meetings")}},
        {s("atlassian"), {s("Create a Jira issue for each action item")}},
        {s("calendly"),
         {s("Auto-create a note when a meeting is booked"), s("Share a single-use scheduling link from a note")}},
        {s("calcom"), {s("Auto-create a note when a meeting is booked"), s("Check your availability")}},
        {s("custom"), {s("Use any tool your MCP server exposes")}},
    };
    // A provider without a row, such as "slack", gets an empty list.
    return lines.value(provider);
}

std::optional<HelpLink> help(const QString &provider)
{
    if (provider == u"calcom")
        return HelpLink{s("Where do I find my API key?"),
                        QUrl(s("https://cal.com/docs/api-reference/v2/introduction"))};
    if (provider == u"custom")
        return HelpLink{s("What is an MCP server?"), QUrl(s("https://modelcontextprotocol.io/introduction"))};
    return std::nullopt;
}

QString problem(const std::optional<QString> &code)
{
    static const QHash<QString, QString> sentences{
        {s("invalid_state"), s("That connection link expired. Try connecting again.")},
        {s("access_denied"), s("Connection cancelled.")},
        {s("oauth_not_configured"), s("This integration isn't available right now.")},
        {s("account_email_mismatch"),
         s("That account doesn't match your email. Pick the account that matches the email you signed in with.")},
    };
    const QString fallback = s("Couldn't finish connecting. Try again.");
    // An absent code and an unlisted one give the same sentence, so a raw code never reaches the
    // result.
    return code ? sentences.value(*code, fallback) : fallback;
}

QString categorySymbol(const QString &category)
{
    static const QHash<QString, QString> symbols{
        {s("Meetings"), s("video")},
        {s("Scheduling"), s("calendar.badge.clock")},
        {s("Project tracking"), s("rectangle.split.3x1")},
        {s("Advanced"), s("terminal")},
    };
    return symbols.value(category, s("square.grid.2x2"));
}

} // namespace IntegrationMeta

namespace IntegrationCopy {

QString cleaned(QString text)
{
    text.replace(QStringLiteral("Quorlan"), QStringLiteral("Velto"));
    text.replace(QString::fromUtf8(" \u2014 "), QStringLiteral(", "));
    text.replace(QString::fromUtf8("\u2014"), QStringLiteral(", "));
    return text;
}

QStringList points(const std::optional<QStringList> &features)
{
    QStringList out;
    // Absent features count as an empty list. The test runs on a lower-cased copy of the line as
    // received, so "Daily Briefings" is dropped, while a kept line retains its capitals.
    for (const QString &line : features.value_or(QStringList{}))
        if (!line.toLower().contains(u"briefing"))
            out << cleaned(line);
    return out;
}

} // namespace IntegrationCopy

} // namespace Velto
