/*
 * Pins down the text comparisons of SelfTestText with tables of literal cases, each row pairing
 * its input with the answer it must give. The rows for matching and containment are UTF-8 literals
 * that pass through QString::fromUtf8, so the Devanagari words arrive as real characters. A wrong
 * row prints its own text and the loop carries on, because EXPECT_EQ does not end the test.
 */
#include "Features/Dictation/SelfTest/SelfTestText.h"

#include <gtest/gtest.h>

using namespace Velto;

namespace {

TEST(SelfTestText, MatchesToleratesOneShortMissingWordAndSplitWords)
{
    struct Case {
        const char *heard;
        const char *expected;
        bool matches;
    };
    // The length limit for a missing word lies between "the", 3 characters, which may go, and
    // "send", 4 characters, which may not. The Devanagari rows hold the same limit with 2 and 4
    // characters.
    const Case cases[] = {
        {"Let's meet at the cafe tomorrow.", "lets meet at the cafe tomorrow", true}, // "let s" joined is "lets"
        {"Please send the REPORT, today!", "please send the report today", true},
        {"please send report today", "please send the report today", true}, // "the" (3) may go
        {"please the report today", "please send the report today", false}, // "send" (4) may not
        {"please report today", "please send the report today", false},     // two missing
        {"please send the report", "please send the report today", false},  // the last word missing
        {"the note book is here", "the notebook is here", true},            // joined in the heard words
        {"my favourite notebook", "my note book", true},                    // the last word ends the joined words
        {"anything", "...!?", false},                                       // no expected words
        {"", "hello", false},
        // Devanagari: vowel signs are marks inside words, not breaks.
        {"नमस्ते, आप कैसे हैं?", "नमस्ते आप कैसे हैं", true},
        {"नमस्ते कैसे हैं", "नमस्ते आप कैसे हैं", true}, // "आप" is 2 characters
        {"आप को", "सहायता आप को", false},    // "सहायता" is 4 characters
    };
    for (const Case &c : cases)
        EXPECT_EQ(SelfTestText::matches(QString::fromUtf8(c.heard), QString::fromUtf8(c.expected)), c.matches)
            << c.heard << " / " << c.expected;
}

TEST(SelfTestText, ContainsIgnoresCaseAndPunctuationButNotHyphenatedPairs)
{
    struct Case {
        const char *text;
        const char *piece;
        bool contains;
    };
    // Punctuation between words counts as a break, so "world how" is found across "World! How". A
    // hyphen joins instead: "well-known" is compared as "wellknown", and the piece "well known" is
    // not in it.
    const Case cases[] = {
        {"Hello,   World! How are you?", "world how", true},
        {"The well-known fact", "well known", false},
        {"The well-known fact", "wellknown", true},
        {"Send it to Grace", "GRACE", true},
        {"मेरा नाम आदा है।", "नाम आदा", true},
        {"abc", "abd", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SelfTestText::contains(QString::fromUtf8(c.text), QString::fromUtf8(c.piece)), c.contains)
            << c.text << " / " << c.piece;
}

TEST(SelfTestText, CountsPicturesAndSpotsLeakedCapturePaths)
{
    // U+FFFC is the Unicode object replacement character, which stands in text where an embedded
    // object sits; two of them among the words must count as 2.
    EXPECT_EQ(SelfTestText::attachments(QString("before ") + QChar(0xFFFC) + " middle " + QChar(0xFFFC) + " after"), 2);
    EXPECT_EQ(SelfTestText::attachments("plain words"), 0);

    struct Case {
        const char *text;
        bool path;
    };
    // Unlike the comparisons above, this check minds case: "shot.png" counts as a path and
    // "SHOT.PNG" does not.
    const Case cases[] = {
        {"see shot.png here", true},  {"/var/folders/xy/capture", true}, {"capture-2", true},
        {"see SHOT.PNG here", false}, {"a plain sentence", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SelfTestText::looksLikeAPath(c.text), c.path) << c.text;
}

} // namespace
