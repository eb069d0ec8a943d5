#include "Features/Dictation/Languages/LanguageDetector.h"
#include "Platform/Sim/SimLanguageRecognizer.h"
#include "Support/Utf8.h"

#include <gtest/gtest.h>

using namespace Velto;
using Platform::Sim::SimLanguageRecognizer;
using F = ScriptFamily;

namespace {

using Velto::Testing::u8;

std::string shown(const std::optional<QString> &code)
{
    return code ? code->toStdString() : "(nothing)";
}

class LanguageDetection : public ::testing::Test {
protected:
    // The recogniser's best guess for a Latin text, at a probability.
    void guess(const char *text, const char *language, double probability)
    {
        recognizer.teach(u8(text), {std::nullopt, {{u8(language), probability}}});
    }
    void dominant(const char *text, const char *language) { recognizer.teach(u8(text), {u8(language), {}}); }

    std::optional<QString> detect(const char *text) { return LanguageDetector::language(u8(text), recognizer); }

    SimLanguageRecognizer recognizer;
};

} // namespace

TEST(ScriptFamilies, AlphabeticIsUnicodesProperty)
{
    // Values as Unicode's Alphabetic property has them; Qt's categories get
    // the nukta, the virama and the Greek subscript wrong.
    const struct {
        char32_t scalar;
        bool alphabetic;
        std::optional<ScriptFamily> family;
    } cases[] = {
        {0x093E, true, F::devanagari},  // vowel sign aa
        {0x0940, true, F::devanagari},  // vowel sign ii
        {0x0902, true, F::devanagari},  // anusvara
        {0x093C, false, F::devanagari}, // nukta
        {0x094D, false, F::devanagari}, // virama
        {0x0966, false, F::devanagari}, // digit zero
        {0x0301, false, std::nullopt},  // combining acute
        {0x0308, false, std::nullopt},  // combining diaeresis
        {0x0345, true, F::other},       // combining Greek ypogegrammeni
        {0x10D0, true, F::other},       // Georgian an
        {0x1200, true, F::other},       // Ethiopic ha
        {0x0E31, true, F::thai},        // Thai mai han-akat
        {0x00D7, false, F::latin},      // multiplication sign
        {U'7', false, std::nullopt},    {0x1F600, false, std::nullopt},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ScriptFamilies::isAlphabetic(c.scalar), c.alphabetic) << std::hex << uint32_t(c.scalar);
        EXPECT_EQ(ScriptFamilies::of(c.scalar), c.family) << std::hex << uint32_t(c.scalar);
    }
}

TEST(LanguageDetector, LetterCountsCountOnlyAlphabeticScalars)
{
    using Counts = QHash<ScriptFamily, int>;
    const struct {
        const char *text;
        Counts counts;
    } cases[] = {
        {"", {}},
        {"42, 7! ... ?", {}},
        {"१२३ । ॥", {}}, // Devanagari digits and dandas
        {"Hello, world 42!", {{F::latin, 10}}},
        {"cafe\u0301", {{F::latin, 4}}}, // the accent is no letter
        {"नमस्ते", {{F::devanagari, 5}}},  // the virama is no letter
        {"क़िला", {{F::devanagari, 4}}},  // nor is the nukta
        {"გამარჯობა", {{F::other, 9}}},
        {"ok مرحبا 東京", {{F::latin, 2}, {F::arabic, 5}, {F::cjk, 2}}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LanguageDetector::letterCounts(u8(c.text)), c.counts) << c.text;
}

TEST(LanguageDetector, WordsSplitAtAllButLettersAndApostrophes)
{
    EXPECT_EQ(LanguageDetector::words(u8("C'est l’Homme, d'AFFAIRES-là!  42x")),
              (QStringList{u8("c'est"), u8("l’homme"), u8("d'affaires"), u8("là"), u8("x")}));
    EXPECT_EQ(LanguageDetector::words(u8("cafe\u0301 नमस्ते")), (QStringList{u8("cafe\u0301"), u8("नमस्ते")}));
    EXPECT_EQ(LanguageDetector::words(u8("... 12 !")), QStringList{});
}

TEST_F(LanguageDetection, ScriptsThatNeedNoRecogniser)
{
    const struct {
        const char *text;
        std::optional<QString> code;
    } cases[] = {
        {"", std::nullopt},
        {"12:30, 1.5 ?!", std::nullopt},
        {"สวัสดีครับ", u8("th")},
        {"שלום לכולם", u8("he")},
        {"東京へ行きます", u8("ja")}, // any kana
        {"カメラ", u8("ja")},
        {"안녕하세요", std::nullopt}, // Korean
        {"韓國 사람", std::nullopt},  // Han with Hangul
        {"नमस्ते दोस्तों", std::nullopt},
        {"Привет, как дела у тебя сегодня", std::nullopt},
        {"Καλημέρα σε όλους σας εδώ", std::nullopt},
        {"გამარჯობა", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(shown(detect(c.text)), shown(c.code)) << c.text;
    EXPECT_EQ(recognizer.questions(), QList<SimLanguageRecognizer::Question>{});
}

TEST_F(LanguageDetection, ArabicAndHanAskTheRecogniserAmongTheirLanguages)
{
    dominant("آپ کیسے ہیں", "ur");
    dominant("我們明天見", "zh-Hant");
    dominant("我们明天见", "zh-Hans");
    dominant("東京都庁", "ja");
    dominant("مرحبا بك", "es"); // not a candidate: a constrained recogniser cannot say it

    EXPECT_EQ(detect("آپ کیسے ہیں"), u8("ur"));
    EXPECT_EQ(detect("مرحبا بك"), u8("ar"));
    EXPECT_EQ(detect("كيف حالك"), u8("ar")); // the recogniser cannot place it
    EXPECT_EQ(detect("我們明天見"), u8("zh"));
    EXPECT_EQ(detect("我们明天见"), u8("zh"));
    EXPECT_EQ(detect("東京都庁"), u8("ja"));
    EXPECT_EQ(detect("天气很好"), u8("zh"));

    const QStringList arabic{u8("ar"), u8("ur")};
    const QStringList han{u8("ja"), u8("zh-Hans"), u8("zh-Hant")};
    const QList<SimLanguageRecognizer::Question> asked{{u8("آپ کیسے ہیں"), arabic}, {u8("مرحبا بك"), arabic},
                                                       {u8("كيف حالك"), arabic},    {u8("我們明天見"), han},
                                                       {u8("我们明天见"), han},     {u8("東京都庁"), han},
                                                       {u8("天气很好"), han}};
    EXPECT_EQ(recognizer.questions(), asked);
}

TEST_F(LanguageDetection, NonLatinLettersDecideFromAThirdOfTheLatinOnes)
{
    // 20 Latin letters: 6 Arabic letters leave it to the Latin rules, 7 decide.
    guess("hola amigos buenos dias مرحبا ي", "es", 0.99);
    guess("hola amigos buenos dias مرحبا يا", "es", 0.99);
    EXPECT_EQ(shown(detect("hola amigos buenos dias مرحبا ي")), "es");
    EXPECT_EQ(shown(detect("hola amigos buenos dias مرحبا يا")), "ar");

    // 19 Latin letters: five Devanagari letters are below a third, ten are not.
    guess("vamos a la playa mañana नमस्ते", "es", 0.99);
    guess("vamos a la playa mañana नमस्ते नमस्ते", "es", 0.99);
    EXPECT_EQ(shown(detect("vamos a la playa mañana नमस्ते")), "es");
    EXPECT_EQ(shown(detect("vamos a la playa mañana नमस्ते नमस्ते")), "(nothing)");
}

TEST_F(LanguageDetection, LatinTextRules)
{
    const struct {
        const char *text;
        const char *language;
        double probability;
        std::optional<QString> code;
        bool asks; // whether the recogniser is asked at all
    } cases[] = {
        // Four words at least, split at anything but letters and apostrophes.
        {"hola que tal", "es", 1.0, std::nullopt, false},
        {"hola que tal amigo", "es", 0.99, u8("es"), true},
        {"hola,que-tal.amigo", "es", 0.99, u8("es"), true},
        {"c'est l'homme d'affaires", "fr", 1.0, std::nullopt, false},
        // English is never the answer.
        {"see you at the meeting", "en", 1.0, std::nullopt, true},
        // The probability threshold.
        {"vamos a la playa", "es", 0.95, u8("es"), true},
        {"vamos a la tienda", "es", 0.94, std::nullopt, true},
        {"wir gehen heute schwimmen", "de", 0.97, u8("de"), true},
        {"jeg sender rapporten nu", "nb", 0.99, u8("no"), true},
        // One Hinglish word is enough; shared words need two different ones.
        {"kya vamos a la playa", "es", 1.0, std::nullopt, false},
        {"vamos a la playa Theek", "es", 1.0, std::nullopt, false},
        {"vamos main la playa", "es", 0.99, u8("es"), true},
        {"main vamos main playa", "es", 0.99, u8("es"), true},
        {"vamos main la playa hai", "es", 1.0, std::nullopt, false},
        // Vietnamese only with its own letters.
        {"Toi se gui bao cao", "vi", 1.0, std::nullopt, true},
        {"Tôi se gui bao cao", "vi", 1.0, u8("vi"), true},
        {"Toi sẽ gui bao cao", "vi", 1.0, u8("vi"), true},
        {"To\u0302i se gui bao cao", "vi", 1.0, u8("vi"), true}, // decomposed circumflex
        {"Đi ngu di thoi", "vi", 1.0, u8("vi"), true},
        {"Ban co khoe khong", "vi", 1.0, std::nullopt, true},
    };
    for (const auto &c : cases) {
        guess(c.text, c.language, c.probability);
        const qsizetype before = recognizer.questions().size();
        EXPECT_EQ(shown(detect(c.text)), shown(c.code)) << c.text;
        const QList<SimLanguageRecognizer::Question> asked = recognizer.questions();
        ASSERT_EQ(asked.size(), before + (c.asks ? 1 : 0)) << c.text;
        // Always among the Latin candidates, English first.
        if (c.asks) {
            EXPECT_EQ(asked.last(), (SimLanguageRecognizer::Question{u8(c.text), LanguageDetector::latinCandidates()}));
        }
    }
    EXPECT_EQ(LanguageDetector::latinCandidates().first(), u8("en"));
}

TEST(LanguageDetector, WordListsAreLowerCaseAndApart)
{
    EXPECT_EQ(LanguageDetector::hindiWords().size(), 76);
    EXPECT_EQ(LanguageDetector::sharedHindiWords().size(), 31);
    EXPECT_EQ(LanguageDetector::latinCandidates().size(), 15);
    EXPECT_FALSE(LanguageDetector::hindiWords().intersects(LanguageDetector::sharedHindiWords()));
}
