/*
 * Checks the fixed tables that turn provider keys, categories and error codes into display text,
 * icons and help, and the clean-up of feature bullet points. The table lookups are plain calls
 * with no state between them, so their order doesn't matter. Known keys are tested next to keys
 * that have no row, because callers depend on getting a fallback text, an empty value or nullopt
 * for those.
 */
#include "Models/Integrations/IntegrationMeta.h"

#include <gtest/gtest.h>

using namespace Velto;

TEST(IntegrationMeta, EveryTableWithItsFallbackRow)
{
    using Row = std::pair<QString, QString>;
    // Keys are compared with case, so Google gets the generic name while google gets its own.
    for (const auto &[key, name] : QList<Row>{{"atlassian", "Jira"},
                                              {"google", "Google Calendar"},
                                              {"microsoft", "Microsoft Teams & Outlook"},
                                              {"calendly", "Calendly"},
                                              {"calcom", "Cal.com"},
                                              {"custom", "Custom MCP"},
                                              {"slack", "Slack"},
                                              {"Google", "the integration"}})
        EXPECT_EQ(IntegrationMeta::name(key), name) << key.toStdString();
    // The custom provider has a name but no icon. It gives the same empty string as an unknown
    // key, so an empty icon doesn't mean the provider is unknown.
    for (const auto &[key, icon] : QList<Row>{{"atlassian", "jira"},
                                              {"google", "gcal"},
                                              {"microsoft", "teams"},
                                              {"calendly", "calendly"},
                                              {"calcom", "calcom"},
                                              {"slack", "slack"},
                                              {"gmail", "gmail"},
                                              {"drive", "gdrive"},
                                              {"custom", ""},
                                              {"other", ""}})
        EXPECT_EQ(IntegrationMeta::icon(key), icon) << key.toStdString();
    for (const auto &[category, symbol] : QList<Row>{{"Meetings", "video"},
                                                     {"Scheduling", "calendar.badge.clock"},
                                                     {"Project tracking", "rectangle.split.3x1"},
                                                     {"Advanced", "terminal"},
                                                     {"meetings", "square.grid.2x2"}})
        EXPECT_EQ(IntegrationMeta::categorySymbol(category), symbol) << category.toStdString();
    const QString fallback = "Couldn't finish connecting. Try again.";
    // A missing code and an unknown one share the general message, so a raw code is not shown as
    // text.
    EXPECT_EQ(IntegrationMeta::problem(std::nullopt), fallback);
    EXPECT_EQ(IntegrationMeta::problem(QString("nope")), fallback);
    EXPECT_EQ(IntegrationMeta::problem(QString("access_denied")), "Connection cancelled.");
    EXPECT_EQ(IntegrationMeta::problem(QString("invalid_state")),
              "That connection link expired. Try connecting again.");
    EXPECT_EQ(IntegrationMeta::problem(QString("oauth_not_configured")), "This integration isn't available right now.");
    // Only the opening words are fixed here; the rest of the sentence can change without breaking
    // the test.
    EXPECT_TRUE(IntegrationMeta::problem(QString("account_email_mismatch")).startsWith("That account doesn't match"));

    EXPECT_EQ(IntegrationMeta::capabilities("google").size(), 2);
    EXPECT_EQ(IntegrationMeta::capabilities("atlassian"), QStringList{"Create a Jira issue for each action item"});
    EXPECT_EQ(IntegrationMeta::capabilities("custom"), QStringList{"Use any tool your MCP server exposes"});
    // A provider can have a name and an icon and still list no capabilities. The answer is then an
    // empty list, not a generic line.
    EXPECT_TRUE(IntegrationMeta::capabilities("slack").isEmpty());
    // Help is optional, and the assertion stops the test before the lines below would dereference
    // an empty value.
    ASSERT_TRUE(IntegrationMeta::help("calcom"));
    EXPECT_EQ(IntegrationMeta::help("calcom")->label, "Where do I find my API key?");
    EXPECT_EQ(IntegrationMeta::help("calcom")->address.scheme(), "https");
    ASSERT_TRUE(IntegrationMeta::help("custom"));
    EXPECT_EQ(IntegrationMeta::help("custom")->label, "What is an MCP server?");
    EXPECT_FALSE(IntegrationMeta::help("google"));
    // Hidden from browsing doesn't mean removed: microsoft still has its name and icon in the
    // tables above.
    EXPECT_EQ(IntegrationMeta::hiddenFromBrowse(), QSet<QString>{"microsoft"});
    ASSERT_EQ(IntegrationMeta::googleFeatures().size(), 2);
    EXPECT_EQ(IntegrationMeta::googleFeatures().at(0).feature, "gmail");
    EXPECT_EQ(IntegrationMeta::googleFeatures().at(1).label, "Google Drive, Docs and Sheets");
    EXPECT_EQ(IntegrationMeta::googleFeatures().at(1).points.size(), 3);
}

TEST(IntegrationCopy, PointsDropBriefingsAndCleanTheWording)
{
    EXPECT_TRUE(IntegrationCopy::points(std::nullopt).isEmpty());
    const QStringList in{QString::fromUtf8("Quorlan joins \u2014 on time"), "Your daily BRIEFING",
                         "Meet links\u2014fast", QString::fromUtf8("Plain")};
    // Four points go in and three come out, in the same order. The briefing line is dropped
    // whatever its case. A long dash becomes a comma and one space, whether it had spaces around
    // it or not, so no double space is left behind.
    EXPECT_EQ(IntegrationCopy::points(in),
              (QStringList{"Velto joins, on time", QString::fromUtf8("Meet links, fast"), "Plain"}));
    // The name is replaced only in its capitalised form, unlike the briefing test, which ignores
    // case.
    EXPECT_EQ(IntegrationCopy::points(QStringList{"quorlan stays"}), QStringList{"quorlan stays"});
}
