/*
 * Checks the dictation modes from their JSON form to the choice of one for an application. Rules
 * and modes are decoded with defaults and encoded in a fixed key order, merged() joins the modes
 * sent by the service with the built-in ones, and select() picks from the joined list by
 * application id. The order of that list carries meaning, since sent modes come first, so many
 * checks compare whole key lists.
 */
#include "Core/Json/JsonDecode.h"
#include "Models/Dictation/DictationModes.h"

#include <gtest/gtest.h>

using namespace Velto;

namespace {
QStringList keys(const QList<DictationMode> &modes)
{
    QStringList k;
    for (const DictationMode &m : modes)
        k.push_back(m.key);
    return k;
}

// Returns a reference into the given list, so the list has to outlive it. An unknown key records a
// failure and gives a static empty mode, which lets the test go on without a dangling reference.
const DictationMode &byKey(const QList<DictationMode> &modes, const char *key)
{
    for (const DictationMode &m : modes)
        if (m.key == QLatin1String(key))
            return m;
    static const DictationMode none;
    ADD_FAILURE() << "no mode " << key;
    return none;
}

DictationMode sent(const char *json)
{
    return DictationMode::fromJson(Json::parse(json).toObject());
}

// In the order of the seeded list, which the tests below also rely on when they index it: 1 is
// chat, 3 is code.
const QStringList builtInKeys{QStringLiteral("default"), QStringLiteral("chat"), QStringLiteral("email"),
                              QStringLiteral("code"), QStringLiteral("notes")};
} // namespace

TEST(ModeRules, EmptyObjectDecodesToDefaultsAndEncodesInServiceOrder)
{
    const ModeRules rules = ModeRules::fromJson(QJsonObject());
    EXPECT_EQ(rules, ModeRules());
    EXPECT_TRUE(rules.greeting);
    EXPECT_EQ(rules.fillers, QStringLiteral("remove"));
    EXPECT_EQ(rules.textCase, QStringLiteral("sentence"));
    EXPECT_EQ(rules.dictionaryWeight, 1);
    EXPECT_FALSE(rules.signOff);
    EXPECT_FALSE(rules.maxParagraphs);
    // Compared as text, so key order counts. The unset sign-off and paragraph limit are left out,
    // not written as null.
    EXPECT_EQ(rules.toJson().toJson(),
              R"({"greeting":true,"fillers":"remove","punctuation":"infer","rewrite":false,"structure":"prose",)"
              R"("emoji":false,"commands":true,"case":"sentence","dictionary_weight":1})");

    // The keys come in shuffled and all values differ from the defaults, so neither the order of
    // the input nor a fallback can produce the expected text.
    const ModeRules full = ModeRules::fromJson(
        Json::parse(
            R"({"commands":false,"dictionary_weight":2,"max_paragraphs":3,"emoji":true,"structure":"bullets",)"
            R"("rewrite":true,"case":"lower","punctuation":"spoken","fillers":"keep","sign_off":"Best,","greeting":false})")
            .toObject());
    EXPECT_EQ(full.toJson().toJson(),
              R"({"greeting":false,"fillers":"keep","punctuation":"spoken","rewrite":true,"structure":"bullets",)"
              R"("emoji":true,"commands":false,"sign_off":"Best,","case":"lower","max_paragraphs":3,)"
              R"("dictionary_weight":2})");
    EXPECT_EQ(ModeRules::fromJson(Json::parse(full.toJson().toJson()).toObject()), full);

    // Null reads as absent; a wrong type fails the whole decode.
    EXPECT_EQ(ModeRules::fromJson(Json::parse(R"({"greeting":null,"sign_off":null})").toObject()), ModeRules());
    // A word for a flag, a fraction for a whole number and a number for a text: none is converted
    // or replaced by the default.
    for (const char *bad : {R"({"greeting":"yes"})", R"({"max_paragraphs":1.5})", R"({"case":1})"})
        EXPECT_THROW(ModeRules::fromJson(Json::parse(bad).toObject()), Json::DecodingError) << bad;
}

TEST(DictationMode, DecodesWithDefaultsButRequiresTheKey)
{
    const DictationMode mode = sent(R"({"key":"poetry"})");
    // Without a label the key takes its place.
    EXPECT_EQ(mode.label, QStringLiteral("poetry"));
    EXPECT_TRUE(mode.bindings.isEmpty());
    EXPECT_FALSE(mode.isFallback);
    EXPECT_EQ(mode.rules, ModeRules());
    EXPECT_EQ(mode.id(), QStringLiteral("poetry"));
    EXPECT_THROW(sent(R"({"label":"No key"})"), Json::DecodingError);
    // Null counts as absent here too, and the key has no default to fall back on.
    EXPECT_THROW(sent(R"({"key":null})"), Json::DecodingError);
    EXPECT_THROW(sent(R"({"key":"x","bindings":"com.a"})"), Json::DecodingError);

    // The start of the text pins the order of the fields, and decoding it again must give an equal
    // mode, bindings included.
    const QByteArray json = DictationMode::seeded().at(1).toJson().toJson();
    EXPECT_TRUE(json.startsWith(R"({"key":"chat","label":"Chat","bindings":["com.tinyspeck.slackmacgap",)"))
        << json.constData();
    EXPECT_TRUE(json.contains(R"("isFallback":false,"rules":{"greeting":false,)")) << json.constData();
    EXPECT_EQ(sent(json.constData()), DictationMode::seeded().at(1));
}

TEST(DictationMode, SeededModes)
{
    const auto &seeded = DictationMode::seeded();
    EXPECT_EQ(keys(seeded), builtInKeys);
    EXPECT_TRUE(seeded[0].isFallback);
    EXPECT_EQ(seeded[1].bindings.size(), 10);
    EXPECT_EQ(seeded[1].rules.maxParagraphs, 1);
    EXPECT_EQ(seeded[2].bindings.size(), 3);
    EXPECT_EQ(seeded[3].bindings.size(), 18);
    // The final dot makes this binding a prefix for a whole family of ids, unlike a full id, which
    // has to match exactly.
    EXPECT_EQ(seeded[3].bindings.last(), QStringLiteral("com.jetbrains."));
    EXPECT_EQ(seeded[3].rules.punctuation, QStringLiteral("spoken"));
    EXPECT_EQ(seeded[3].rules.textCase, QStringLiteral("asis"));
    EXPECT_EQ(seeded[3].rules.dictionaryWeight, 3);
    EXPECT_FALSE(seeded[3].rules.commands);
    EXPECT_TRUE(seeded[4].rules.rewrite);
    EXPECT_EQ(seeded[4].rules.structure, QStringLiteral("bullets"));
    for (const DictationMode &m : seeded) {
        EXPECT_FALSE(m.rules.signOff);
        EXPECT_FALSE(m.rules.emoji);
        EXPECT_EQ(m.rules.fillers, QStringLiteral("remove"));
    }
}

TEST(DictationModes, MergeKeepsSentModesFirst)
{
    // With nothing sent, the built-in modes come back unchanged.
    EXPECT_EQ(DictationModes::merged({}), DictationMode::seeded());

    // A mode of its own that claims Slack.
    const auto own = DictationModes::merged({sent(R"({"key":"team","bindings":["com.tinyspeck.slackmacgap"]})")});
    EXPECT_EQ(keys(own), QStringList{QStringLiteral("team")} + builtInKeys);
    // An application belongs to one mode. The sent mode claims Slack, so the built-in chat drops
    // from ten bindings to nine.
    EXPECT_EQ(byKey(own, "chat").bindings.size(), 9);
    EXPECT_FALSE(byKey(own, "chat").bindings.contains(QStringLiteral("com.tinyspeck.slackmacgap")));
    EXPECT_EQ(DictationModes::select(QStringLiteral("com.tinyspeck.slackmacgap"), own).key, QStringLiteral("team"));
    EXPECT_TRUE(byKey(own, "default").isFallback);

    // A sent "chat" absorbs the other built-in chat bindings after its own.
    const auto chat = DictationModes::merged(
        {sent(R"({"key":"chat","label":"Chatty","bindings":["com.hnc.Discord"],"rules":{"emoji":true}})")});
    // A sent mode with a built-in key replaces that mode and moves to the front, so there are
    // still five.
    EXPECT_EQ(keys(chat), (QStringList{QStringLiteral("chat"), QStringLiteral("default"), QStringLiteral("email"),
                                       QStringLiteral("code"), QStringLiteral("notes")}));
    const DictationMode &merged = chat.first();
    EXPECT_EQ(merged.label, QStringLiteral("Chatty"));
    EXPECT_TRUE(merged.rules.emoji);
    // Its one binding plus the nine built-in ones it lacked. Discord is in both lists and must
    // appear once, in the sent mode's first place.
    EXPECT_EQ(merged.bindings.size(), 10);
    EXPECT_EQ(merged.bindings.first(), QStringLiteral("com.hnc.Discord"));
    EXPECT_EQ(merged.bindings.at(1), QStringLiteral("com.tinyspeck.slackmacgap"));
    EXPECT_EQ(merged.bindings.count(QStringLiteral("com.hnc.Discord")), 1);
}

TEST(DictationModes, SentFallbackTakesOverUnboundApplications)
{
    const auto modes = DictationModes::merged({sent(R"({"key":"house","isFallback":true})")});
    // Skips the sent mode and checks the built-in ones. There can be one fallback at most, so the
    // built-in default has to give up its flag.
    for (const DictationMode &m : modes.mid(1))
        EXPECT_FALSE(m.isFallback) << m.key.toStdString();
    EXPECT_EQ(DictationModes::select(QStringLiteral("org.example.app"), modes).key, QStringLiteral("house"));
}

TEST(DictationModes, SentDefaultWithoutFallbackLeavesTheBuiltInDefault)
{
    // The sent mode replaces the built-in default but does not say that it is the fallback, so the
    // merged list ends up with none.
    const auto modes = DictationModes::merged({sent(R"({"key":"default","label":"Mine","rules":{"emoji":true}})")});
    EXPECT_EQ(modes.count(byKey(modes, "default")), 1);
    for (const DictationMode &m : modes)
        EXPECT_FALSE(m.isFallback);
    const DictationMode chosen = DictationModes::select(QStringLiteral("org.example.app"), modes);
    // select() then returns the seeded default itself and not the sent mode of the same key, which
    // is why the label is "Default" and not "Mine".
    EXPECT_EQ(chosen, DictationMode::seeded().first());
    EXPECT_EQ(chosen.label, QStringLiteral("Default"));
}

TEST(DictationModes, SelectPrefersExactThenPrefixThenFallback)
{
    const auto &seeded = DictationMode::seeded();
    // The id equal to the prefix matches, and the one without its final dot is too short. Case has
    // to match. A null string and no id at all both go to the fallback.
    const std::pair<std::optional<QString>, const char *> rows[] = {
        {QStringLiteral("com.jetbrains.pycharm"), "code"},
        {QStringLiteral("com.jetbrains."), "code"},
        {QStringLiteral("com.jetbrains"), "default"},
        {QStringLiteral("com.apple.mail"), "email"},
        {QStringLiteral("md.obsidian"), "notes"},
        {QStringLiteral("COM.APPLE.MAIL"), "default"},
        {QString(), "default"},
        {std::nullopt, "default"},
    };
    for (const auto &[appId, key] : rows)
        EXPECT_EQ(DictationModes::select(appId, seeded).key, QLatin1String(key))
            << appId.value_or("(none)").toStdString();

    // An exact binding later in the list beats a prefix binding earlier.
    const QList<DictationMode> modes{sent(R"({"key":"wide","bindings":["com.acme."]})"),
                                     sent(R"({"key":"narrow","bindings":["com.acme.tool"]})"),
                                     sent(R"({"key":"other","bindings":["com.acme.t"]})")};
    // Both "wide" and "narrow" fit this id. If select() took the first match in list order, "wide"
    // would win.
    EXPECT_EQ(DictationModes::select(QStringLiteral("com.acme.tool"), modes).key, QStringLiteral("narrow"));
    EXPECT_EQ(DictationModes::select(QStringLiteral("com.acme.x"), modes).key, QStringLiteral("wide"));
    // No fallback at all: the built-in default.
    EXPECT_EQ(DictationModes::select(QStringLiteral("org.none"), modes), seeded.first());
    // An empty list is valid input and gives the same default.
    EXPECT_EQ(DictationModes::select(QStringLiteral("org.none"), {}), seeded.first());
}
