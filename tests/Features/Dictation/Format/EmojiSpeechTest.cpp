// Spoken emoji: names before or after the trigger, Hinglish "wala", skin
// tones, mentions left as words, and full stops around a lone emoji.

#include "Features/Dictation/Format/EmojiSpeech.h"

#include "FormatTestSupport.h"

using namespace Velto;

// Checks how spoken emoji names are replaced and spot-checks the table behind them. The first test
// passes phrases through EmojiSpeech::apply and compares both the text and the list of emoji used,
// which holds the complete character sequence with any skin tone. The second reads entries and
// byName directly to pin the table's size, its longest name and a few lookups. A change to the
// table can therefore affect both tests.
TEST(EmojiSpeech, Phrases)
{
    struct Case {
        const char *in;
        const char *out;
        QStringList used;
    };
    const QString fire = QStringLiteral("\U0001F525"), rocket = QStringLiteral("\U0001F680");
    const QString thumbs = QStringLiteral("\U0001F44D");
    const Case cases[] = {
        {"fire emoji", "\U0001F525", {fire}},
        {"emoji fire", "\U0001F525", {fire}},
        {"Fire Emoji", "\U0001F525", {fire}},
        {"smiley wala emoji", "\U0001F60A", {QStringLiteral("\U0001F60A")}},
        {"thumbs up emoji medium skin tone", "\U0001F44D\U0001F3FD", {thumbs + QStringLiteral("\U0001F3FD")}},
        {"emoji thumbs up dark skin tone", "\U0001F44D\U0001F3FF", {thumbs + QStringLiteral("\U0001F3FF")}},
        {"peace emoji light skin tone", "\u270C\U0001F3FB", {QStringLiteral("\u270C\U0001F3FB")}},
        {"peace emoji medium light skin tone", "\u270C\U0001F3FC", {QStringLiteral("\u270C\U0001F3FC")}},
        {"fire emoji dark skin tone", "\U0001F525 dark skin tone", {fire}},
        {"the fire emoji is amazing", "the fire emoji is amazing", {}},
        {"I love the fire emoji", "I love the \U0001F525", {fire}},
        {"rolling on the floor emoji", "\U0001F923", {QStringLiteral("\U0001F923")}},
        {"fire emoji rocket emoji", "\U0001F525\U0001F680", {fire, rocket}},
        {"fire emoji, rocket emoji", "\U0001F525, \U0001F680", {fire, rocket}},
        {"Fire emoji.", "\U0001F525", {fire}},
        {"That is fire emoji.", "That is \U0001F525.", {fire}},
        {"Great. Fire emoji. Thanks.", "Great. \U0001F525 Thanks.", {fire}},
        {"Great emoji", "Great emoji", {}},
        {"fire emoji emoji", "\U0001F525 emoji", {fire}},
        {"thumbs-up emoji", "\U0001F44D", {thumbs}},
        {"don't fire emoji", "don't \U0001F525", {fire}},
        {"india flag emoji", "\U0001F1EE\U0001F1F3", {QStringLiteral("\U0001F1EE\U0001F1F3")}},
        {"heart emoji heart emoji",
         "\u2764\uFE0F\u2764\uFE0F",
         {QStringLiteral("\u2764\uFE0F"), QStringLiteral("\u2764\uFE0F")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.in);
        const EmojiSpeech::Applied a = EmojiSpeech::apply(QString::fromUtf8(c.in), true);
        EXPECT_EQ(a.text, QString::fromUtf8(c.out));
        EXPECT_EQ(a.used, c.used);
    }
    // Switched off, the same phrase stays as words and nothing is reported as used.
    const EmojiSpeech::Applied off = EmojiSpeech::apply(QStringLiteral("fire emoji"), false);
    EXPECT_EQ(off.text, QStringLiteral("fire emoji"));
    EXPECT_TRUE(off.used.isEmpty());
}

TEST(EmojiSpeech, TableSpotChecks)
{
    // An exact count, so adding or removing an entry means updating it here.
    EXPECT_EQ(EmojiSpeech::entries().size(), 169);
    // The four words are those of names such as "rolling on the floor", which the phrase table
    // above also covers. A longer name in the table would change this limit.
    EXPECT_EQ(EmojiSpeech::maxNameWords(), 4);
    EXPECT_EQ(EmojiSpeech::byName().value(QStringLiteral("dimaag kharab")).emoji, QStringLiteral("\U0001F92F"));
    EXPECT_EQ(EmojiSpeech::byName().value(QStringLiteral("cell phone")).emoji, QStringLiteral("\U0001F4F1"));
    // Whether an entry takes a tone is stored with the entry: salute does, fire does not.
    const EmojiSpeech::Entry salute = EmojiSpeech::byName().value(QStringLiteral("salute"));
    EXPECT_TRUE(salute.tones);
    EXPECT_FALSE(EmojiSpeech::byName().value(QStringLiteral("fire")).tones);
    // One entry can carry several names. Reading the last one also pins the end of the table's
    // order.
    EXPECT_EQ(EmojiSpeech::entries().last().names,
              (QStringList{QStringLiteral("china flag"), QStringLiteral("chinese flag")}));
}
