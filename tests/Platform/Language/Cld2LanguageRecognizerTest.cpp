/*
 * Checks which language the recogniser names for a text when it may choose only from a list of
 * candidates. The tests feed UTF-8 literals through `u8` to `dominantLanguage`, which gives one
 * language or nothing, and to `hypotheses`, which gives up to a limit of languages with
 * probabilities. Both are asked about the same text wherever possible, so that the two answers
 * cannot drift apart. The candidate lists and mixed texts at the top are shared by the tests.
 */
#include "Platform/Language/Cld2LanguageRecognizer.h"
#include "Support/Utf8.h"

#include <gtest/gtest.h>

#include <numeric>

using namespace Velto::Platform::Language;

namespace {

using Velto::Testing::u8;

// Holds close relatives on purpose, such as Norwegian beside Danish and Swedish, so a right answer
// means telling them apart.
const QStringList latin{Identifier::english, Identifier::spanish,  Identifier::portuguese, Identifier::german,
                        Identifier::french,  Identifier::italian,  Identifier::dutch,      Identifier::swedish,
                        Identifier::polish,  Identifier::croatian, Identifier::turkish,    Identifier::norwegian,
                        Identifier::danish,  Identifier::finnish,  Identifier::vietnamese};
// Both Chinese scripts are candidates, so the same sentence in each script has to get a different
// answer.
const QStringList han{Identifier::japanese, Identifier::simplifiedChinese, Identifier::traditionalChinese};

// Says the same thing once in Spanish and once in German, so neither language is a mere trace. The
// German half comes out ahead in the expected order.
const char spanishAndGerman[] =
    "Mañana por la mañana vamos a ir a la playa con todos mis amigos del trabajo y después comeremos en un "
    "restaurante cerca del puerto. Morgen früh gehen wir mit allen meinen Freunden von der Arbeit an den Strand und "
    "danach essen wir in einem Restaurant in der Nähe des Hafens.";
const char catalanAndSpanish[] =
    "Demà al matí anirem a la platja amb tots els meus amics de la feina i després dinarem en un restaurant a prop "
    "del port. Mañana por la mañana vamos a ir a la playa con todos mis amigos del trabajo y después comeremos en un "
    "restaurante cerca del puerto.";

} // namespace

TEST(Cld2LanguageRecognizer, NamesTheCandidateAPlainSentenceIsWrittenIn)
{
    const Cld2LanguageRecognizer recognizer;
    const struct {
        const char *text;
        QStringList candidates;
        QString language;
    } cases[] = {
        {"Ich habe heute keine Zeit, weil ich arbeiten muss.", latin, Identifier::german},
        {"Jeg sender deg rapporten etter møtet i morgen.", latin, Identifier::norwegian},
        {"Tôi sẽ gửi cho bạn báo cáo sau cuộc họp ngày mai.", latin, Identifier::vietnamese},
        {"آپ کیسے ہیں میں ٹھیک ہوں شکریہ", {Identifier::arabic, Identifier::urdu}, Identifier::urdu},
        {"我们明天去海边和同事一起玩。", han, Identifier::simplifiedChinese},
        {"我們明天去海邊和同事一起玩。", han, Identifier::traditionalChinese},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(recognizer.dominantLanguage(u8(c.text), c.candidates), c.language) << c.text;
        // With a limit of 1 the single language left must carry exactly 1.0, not the raw share the
        // detector gave it.
        EXPECT_EQ(recognizer.hypotheses(u8(c.text), c.candidates, 1), (QList<Hypothesis>{{c.language, 1.0}})) << c.text;
    }
}

TEST(Cld2LanguageRecognizer, KeepsOnlyTheCandidatesAndRenormalisesThem)
{
    const Cld2LanguageRecognizer recognizer;

    // Two candidates share the text: both are named, most likely first, and
    // their probabilities add up to one.
    const QList<Hypothesis> both = recognizer.hypotheses(u8(spanishAndGerman), latin, 3);
    // Stops the test here on a wrong size, since the next lines index both entries.
    ASSERT_EQ(both.size(), 2);
    EXPECT_EQ(both[0].language, Identifier::german);
    EXPECT_EQ(both[1].language, Identifier::spanish);
    EXPECT_GT(both[0].probability, both[1].probability);
    EXPECT_LT(both[0].probability, 0.95);
    EXPECT_DOUBLE_EQ(both[0].probability + both[1].probability, 1.0);
    // The limit cuts the list after the shares are scaled: German keeps its value below 0.95 here
    // and is not raised to 1.0.
    EXPECT_EQ(recognizer.hypotheses(u8(spanishAndGerman), latin, 1), both.mid(0, 1));
    EXPECT_EQ(recognizer.hypotheses(u8(spanishAndGerman), latin, 0), QList<Hypothesis>{});

    // Without German among the candidates Spanish has the whole share.
    const QStringList noGerman{Identifier::english, Identifier::spanish};
    // Scaling runs over the candidates alone, so Spanish goes from the smaller share to 1.0 once
    // German is not allowed.
    EXPECT_EQ(recognizer.hypotheses(u8(spanishAndGerman), noGerman, 3),
              (QList<Hypothesis>{{Identifier::spanish, 1.0}}));
    // Catalan is no candidate: its share is dropped, not given to anyone.
    EXPECT_EQ(recognizer.hypotheses(u8(catalanAndSpanish), latin, 3), (QList<Hypothesis>{{Identifier::spanish, 1.0}}));
    EXPECT_EQ(recognizer.dominantLanguage(u8(catalanAndSpanish), latin), Identifier::spanish);

    // A text of none of the candidates gets nothing.
    const char *german = "Ich habe heute keine Zeit, weil ich arbeiten muss.";
    EXPECT_EQ(recognizer.dominantLanguage(u8(german), noGerman), std::nullopt);
    EXPECT_EQ(recognizer.hypotheses(u8(german), noGerman, 3), QList<Hypothesis>{});
}

TEST(Cld2LanguageRecognizer, UnreliableOrEmptyTextGetsNothing)
{
    const Cld2LanguageRecognizer recognizer;
    // Several of these are real words of a candidate language, but too short to be reliable; the
    // others are empty, blank or without letters.
    for (const char *text : {"", "   ", "ok", "hola", "vamos a la playa", "Je viens demain matin", "12 34 !!"}) {
        EXPECT_EQ(recognizer.dominantLanguage(u8(text), latin), std::nullopt) << text;
        EXPECT_EQ(recognizer.hypotheses(u8(text), latin, 3), QList<Hypothesis>{}) << text;
    }
    // The sentence is recognised as German in the first test, so it is the empty candidate list
    // that leads to no answer.
    EXPECT_EQ(recognizer.dominantLanguage(u8("Ich habe heute keine Zeit, weil ich arbeiten muss."), {}), std::nullopt);
}
