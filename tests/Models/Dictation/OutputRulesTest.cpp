// Output rules: the choice per destination, the letters a user's edit shows,
// and the store's votes, offers and edits read back over the same defaults.

#include "Models/Dictation/OutputRuleStore.h"
#include "Platform/UserDefaults.h"

#include <gtest/gtest.h>

#include <QtCore/QJsonDocument>

using namespace Velto;
using DictationLanguages::Writing;
using Style = OutputRule::Style;

namespace {

// One destination for each kind of rule key. Without a host the key is app:org.gnome.Evolution;
// with one it is site:mail.example.com, and the app id no longer shows in it. The app id of kSite
// still matters, because choice also looks at rules for the app. Expectations further down spell
// out both keys, so changing a field here breaks them.
const Destination kMail{QStringLiteral("org.gnome.Evolution"), QStringLiteral("Mail"), std::nullopt};
const Destination kSite{QStringLiteral("org.mozilla.firefox"), QStringLiteral("Firefox"),
                        QStringLiteral("mail.example.com")};

TEST(OutputRules, HostIsLowerCaseWithoutOneWww)
{
    EXPECT_EQ(OutputRules::host(QUrl(QStringLiteral("https://WWW.Example.COM/path"))), QStringLiteral("example.com"));
    // Stripping www in a loop would give a.org here, and rules for two different hosts could then
    // meet.
    EXPECT_EQ(OutputRules::host(QUrl(QStringLiteral("https://www.www.a.org"))), QStringLiteral("www.a.org"));
    // A local file has no host, so it gives nullopt just as a missing URL does, not an empty
    // string.
    EXPECT_EQ(OutputRules::host(QUrl(QStringLiteral("file:///tmp/x"))), std::nullopt);
    EXPECT_EQ(OutputRules::host(std::nullopt), std::nullopt);
}

// Each field is looked up on its own: first in the site rule, then in the app rule, and last in
// the defaults passed as the final two arguments, here latin and true. A field left unset falls
// through without giving up the one that is set.
TEST(OutputRules, ChoiceTakesSiteThenAppFieldByField)
{
    const OutputRule siteStyle{QStringLiteral("site"), QStringLiteral("mail.example.com"),
                               QStringLiteral("mail.example.com"), std::nullopt, Style::asSaid};
    const OutputRule appLetters{QStringLiteral("app"), QStringLiteral("org.mozilla.firefox"), QStringLiteral("Firefox"),
                                Writing::native, std::nullopt};
    // Matches kMail but sets neither field. The result must equal the one for an empty rule list,
    // with no rule text and a false last flag.
    const OutputRule empty{QStringLiteral("app"), QStringLiteral("org.gnome.Evolution"), QStringLiteral("Mail"),
                           std::nullopt, std::nullopt};
    const OutputRule siteBoth{QStringLiteral("site"), QStringLiteral("mail.example.com"), QStringLiteral("x"),
                              Writing::latin, Style::polished};
    struct Case {
        Destination at;
        QList<OutputRule> rules;
        OutputChoice choice;
    };
    // In the first case the site rule gives asSaid, hence false, and the app rule fills in native.
    // The app rule stands first in that list, so precedence comes from the place and not from list
    // order. In the second case siteBoth settles both fields, yet the app rule is still named
    // after the > sign. The last case has the host other.org, so the rule for mail.example.com
    // must not apply.
    const Case cases[] = {
        {kSite,
         {appLetters, siteStyle},
         {Writing::native, false, QStringLiteral("site:mail.example.com > app:org.mozilla.firefox"), true}},
        {kSite,
         {siteBoth, appLetters},
         {Writing::latin, true, QStringLiteral("site:mail.example.com > app:org.mozilla.firefox"), true}},
        {kMail, {siteStyle, empty}, {Writing::latin, true, std::nullopt, false}},
        {kMail, {}, {Writing::latin, true, std::nullopt, false}},
        {Destination{kMail.appId, {}, QStringLiteral("other.org")},
         {siteStyle},
         {Writing::latin, true, std::nullopt, false}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(OutputRules::choice(c.at, c.rules, Writing::latin, true), c.choice) << c.at.ruleKey().toStdString();
}

// A result needs typed text in one kind of letters and kept text wholly in the other.
// Half-converted text gives nothing, and neither do digits, which have no letters to change from.
// The third argument can also block a result: when the earlier text already holds native letters,
// keeping native text is no longer a change worth counting.
TEST(OutputRules, LettersChangedNeedsTheNewLettersInTheKeptText)
{
    struct Case {
        const char *typed;
        const char *kept;
        std::optional<const char *> before;
        std::optional<Writing> letters;
    };
    const Case cases[] = {
        {"नमस्ते दोस्त", "namaste dost", std::nullopt, Writing::latin},
        {"नमस्ते दोस्त", "नमस्ते dost", std::nullopt, std::nullopt},
        {"नमस्ते दोस्त", "", std::nullopt, std::nullopt},    // deleted: no vote
        {"नमस्ते दोस्त", " . ", std::nullopt, std::nullopt}, // only punctuation kept
        {"namaste dost", "नमस्ते दोस्त", std::nullopt, Writing::native},
        {"namaste dost", "नमस्ते दोस्त", "पहले", std::nullopt},
        {"123 456", "नमस्ते", std::nullopt, std::nullopt},
        {"namaste", "namaste!", std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        // A missing earlier text stays nullopt here, so the cases don't pass it off as an empty
        // string.
        const auto before = c.before ? std::optional(QString::fromUtf8(*c.before)) : std::nullopt;
        EXPECT_EQ(OutputRules::lettersChanged(QString::fromUtf8(c.typed), QString::fromUtf8(c.kept), before), c.letters)
            << c.typed << " -> " << c.kept;
    }
}

TEST(OutputRuleStore, VotesOfferOnceAndEverythingReadsBack)
{
    // The defaults outlive the first store, which is destroyed at the end of the inner block. The
    // second store can therefore only know what was written to them.
    Platform::UserDefaults defaults;
    {
        OutputRuleStore store(&defaults);
        // The second vote for the same letters brings the offer: native 1, latin 1, then native 2,
        // which returns true. The latin vote in between doesn't reset the native count.
        EXPECT_FALSE(store.vote(Writing::native, kMail));
        EXPECT_FALSE(store.vote(Writing::latin, kMail));
        EXPECT_TRUE(store.vote(Writing::native, kMail));
        EXPECT_EQ(store.offer(kMail), Writing::native);
        // Until this call the offer stays open. Afterwards vote returns false and offer is empty,
        // but votes are still counted, which is why native reads 3 further down.
        store.offered(kMail);
        EXPECT_FALSE(store.vote(Writing::native, kMail));
        EXPECT_EQ(store.offer(kMail), std::nullopt);

        // Accepting on a site makes a site rule named by its host, even beside an app rule.
        store.addApp(kSite.appId, QStringLiteral("Firefox"), Writing::latin, Style::polished);
        store.vote(Writing::native, kSite);
        store.vote(Writing::native, kSite);
        // Nothing calls offered for kSite, yet its key is in the asked list below: accepting
        // letters for a destination settles the question there too. The new rule leaves its style
        // unset, and the Firefox app rule keeps latin and polished.
        store.setLetters(Writing::native, kSite);
        store.addApp(QStringLiteral("com.example.chat"), QStringLiteral("Chat"), std::nullopt, Style::asSaid);
        // A nullopt clears a field. The chat rule loses asSaid here and gains latin on the next
        // line, each edit leaving the other field alone.
        store.setStyle(std::nullopt, QStringLiteral("app:com.example.chat"));
        store.setLetters(std::optional(Writing::latin), QStringLiteral("app:com.example.chat"));
    }
    OutputRuleStore fresh(&defaults);
    // List equality includes position, so this also requires the rules to come back in the order
    // they were added.
    const QList<OutputRule> rules{
        {QStringLiteral("app"), kSite.appId, QStringLiteral("Firefox"), Writing::latin, Style::polished},
        {QStringLiteral("site"), QStringLiteral("mail.example.com"), QStringLiteral("mail.example.com"),
         Writing::native, std::nullopt},
        {QStringLiteral("app"), QStringLiteral("com.example.chat"), QStringLiteral("Chat"), Writing::latin,
         std::nullopt},
    };
    EXPECT_EQ(fresh.rules(), rules);
    EXPECT_EQ(fresh.votes().value(kMail.ruleKey()),
              (QMap<QString, int>{{QStringLiteral("latin"), 1}, {QStringLiteral("native"), 3}}));
    EXPECT_EQ(defaults.stringListValue(QStringLiteral("dictationRuleAsked")),
              (QStringList{QStringLiteral("app:org.gnome.Evolution"), QStringLiteral("site:mail.example.com")}));
    EXPECT_EQ(fresh.asked(), (QSet<QString>{kMail.ruleKey(), kSite.ruleKey()}));

    // Removing a rule keeps votes and the asked set: still no offer.
    fresh.remove(QStringLiteral("site:mail.example.com"));
    EXPECT_EQ(fresh.offer(kSite), std::nullopt);
    EXPECT_FALSE(fresh.vote(Writing::native, kSite));
}

// Two native votes are enough for an offer unless the app rule already says native, when accepting
// would change nothing. A rule with latin, or with no letters set, still gets one.
TEST(OutputRuleStore, OffersDependOnTheRuleAlreadyThere)
{
    const std::pair<std::optional<Writing>, bool> cases[] = {{Writing::native, false},
                                                             {Writing::latin, true},
                                                             {std::nullopt, true}};
    for (const auto &[letters, offered] : cases) {
        // New defaults for each case start the votes at zero, so the second native vote is the
        // deciding one.
        Platform::UserDefaults defaults;
        OutputRuleStore store(&defaults);
        store.addApp(kMail.appId, kMail.appName, letters, std::nullopt);
        store.vote(Writing::native, kMail);
        EXPECT_EQ(store.vote(Writing::native, kMail), offered);
        EXPECT_EQ(store.offer(kMail).has_value(), offered);
    }
}

TEST(OutputRuleStore, EditsByIdAndAddingKeepTheirRules)
{
    Platform::UserDefaults defaults;
    OutputRuleStore store(&defaults);
    int changes = 0;
    QObject::connect(&store, &OutputRuleStore::rulesChanged, [&] { ++changes; });
    store.addApp(QStringLiteral("a.b"), QStringLiteral("AB"), Writing::latin, Style::asSaid);
    // Adding an app that already has a rule is ignored: name, letters and style stay, and no
    // signal is sent. Setting an equal list is silent too, so the count stays at 1 from the first
    // add.
    store.addApp(QStringLiteral("a.b"), QStringLiteral("Other"), Writing::native, std::nullopt);
    store.setRules(store.rules());
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(store.rules().size(), 1);
    EXPECT_EQ(store.rules().first().name, QStringLiteral("AB"));

    // A site rule with the same key text is no app rule.
    store.setRules(
        {{QStringLiteral("site"), QStringLiteral("x.y"), QStringLiteral("x.y"), std::nullopt, std::nullopt}});
    // The place is part of a rule's identity, so site:x.y and app:x.y stand side by side. The size
    // is 2 and not 3 because setRules replaced the whole list, a.b included.
    store.addApp(QStringLiteral("x.y"), QStringLiteral("XY"), std::nullopt, std::nullopt);
    EXPECT_EQ(store.rules().size(), 2);

    // Editing an unknown id writes nothing; removing one still rewrites the same list.
    defaults.set(QStringLiteral("dictationRules"), QByteArray("[]"));
    store.setStyle(Style::polished, QStringLiteral("app:nope"));
    EXPECT_EQ(defaults.dataValue(QStringLiteral("dictationRules")), QByteArray("[]"));
    store.remove(QStringLiteral("app:nope"));
    EXPECT_EQ(OutputRule::decode(defaults.dataValue(QStringLiteral("dictationRules")).value_or(QByteArray())),
              store.rules());
}

TEST(OutputRuleStore, MalformedValuesLoadAsEmpty)
{
    struct Case {
        const char *name;
        std::function<void(Platform::UserDefaults &)> seed;
    };
    const Case cases[] = {
        {"rules not json", [](auto &d) { d.set(QStringLiteral("dictationRules"), QByteArray("{oops")); }},
        {"rule without name",
         [](auto &d) { d.set(QStringLiteral("dictationRules"), QByteArray(R"([{"place":"app","key":"k"}])")); }},
        {"unknown letters",
         [](auto &d) {
             // A rule with unknown letters is not kept with its letters unset; it doesn't load at
             // all.
             d.set(QStringLiteral("dictationRules"),
                   QByteArray(R"([{"place":"app","key":"k","name":"n","letters":"greek"}])"));
         }},
        {"rules as a string", [](auto &d) { d.set(QStringLiteral("dictationRules"), QStringLiteral("[]")); }},
        {"votes of the wrong shape",
         [](auto &d) {
             // The text is valid JSON, but the votes under a key must be an object from letters to
             // counts.
             d.set(QStringLiteral("dictationRuleVotes"),
                   Platform::StringMap{{QStringLiteral("app:k"), QStringLiteral("[1]")}});
         }},
        {"a fractional count",
         [](auto &d) {
             // Counts must be whole numbers, so 1.5 is not rounded to 1 or 2.
             d.set(QStringLiteral("dictationRuleVotes"),
                   Platform::StringMap{{QStringLiteral("app:k"), QStringLiteral(R"({"latin":1.5})")}});
         }},
        {"asked as a string", [](auto &d) { d.set(QStringLiteral("dictationRuleAsked"), QStringLiteral("app:k")); }},
    };
    for (const Case &c : cases) {
        Platform::UserDefaults defaults;
        // Seeding has to come before the store is built, so that the store meets the bad value
        // when it loads.
        c.seed(defaults);
        OutputRuleStore store(&defaults);
        EXPECT_TRUE(store.rules().isEmpty()) << c.name;
        EXPECT_TRUE(store.votes().isEmpty()) << c.name;
        EXPECT_TRUE(store.asked().isEmpty()) << c.name;
    }
}

} // namespace
