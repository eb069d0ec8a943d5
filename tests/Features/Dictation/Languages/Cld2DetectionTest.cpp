/*
 * Checks which language code, if any, LanguageDetector::language gives for whole sentences when
 * the guesses come from CLD2 itself and not from a scripted recogniser.
 */
#include "Features/Dictation/Languages/LanguageDetector.h"
#include "Platform/Language/Cld2LanguageRecognizer.h"

#include <gtest/gtest.h>

using namespace Velto;

// The detector over the real recogniser, on plain sentences.
TEST(LanguageDetectorOnCld2, AnswersPlainSentencesButNeverEnglish)
{
    const Platform::Language::Cld2LanguageRecognizer recognizer;
    // A row with nullopt expects no answer at all, which is a different result from a wrong code.
    const struct {
        const char *text;
        std::optional<QString> code;
    } cases[] = {
        {"Mañana vamos a la playa con mis amigos del trabajo.", QStringLiteral("es")},
        {"Ich habe heute keine Zeit, weil ich arbeiten muss.", QStringLiteral("de")},
        {"Je voudrais réserver une table pour deux personnes ce soir.", QStringLiteral("fr")},
        {"I will send you the report after the meeting tomorrow.", std::nullopt},
        {"我們明天去海邊和同事一起玩。", QStringLiteral("zh")},
        {"مرحبا كيف حالك اليوم يا صديقي", QStringLiteral("ar")},
        {"آپ کیسے ہیں میں ٹھیک ہوں شکریہ", QStringLiteral("ur")},
        // Vietnamese without its letters is not believed.
        {"Toi se gui cho ban bao cao sau cuoc hop ngay mai.", std::nullopt},
    };
    // One recogniser serves all rows. A row that fails prints its text and the rest still run.
    for (const auto &c : cases)
        EXPECT_EQ(LanguageDetector::language(QString::fromUtf8(c.text), recognizer), c.code) << c.text;
}
