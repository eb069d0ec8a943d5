/*
 * Checks the two halves of splitting long speech: finding a quiet sample to cut at, and joining
 * the texts of the pieces again. The cut is tested on made-up sound whose word positions follow
 * from arithmetic, so no recording or model is needed. The joining is tested with a table of text
 * pairs, a pause and the expected sentence.
 */
#include "Platform/Speech/SpeechStretches.h"

#include "Support/QStringPrint.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace Velto::Platform;

namespace {

constexpr qsizetype kRate = 16000;

/// Speech-like sound: `words` bursts of a 200 Hz tone, each `wordMs` long,
/// with `gapMs` of near quiet between them (a breath, not a pause).
std::vector<float> burbling(int words, int wordMs, int gapMs)
{
    std::vector<float> out;
    for (int w = 0; w < words; ++w) {
        for (qsizetype i = 0; i < wordMs * kRate / 1000; ++i)
            out.push_back(0.3f * float(std::sin(2 * M_PI * 200 * double(i) / kRate)));
        // The gap carries a faint 90 Hz hum instead of plain zeros, so the cut has to be found by
        // comparing levels.
        for (qsizetype i = 0; i < gapMs * kRate / 1000; ++i)
            out.push_back(0.004f * float(std::sin(2 * M_PI * 90 * double(i) / kRate)));
    }
    return out;
}

} // namespace

// A forced cut lands in the gap between two words, never in one, wherever
// the search starts and ends.
TEST(SpeechStretches, AForcedCutFallsBetweenWords)
{
    const int wordMs = 330;
    const int gapMs = 70;
    const std::vector<float> audio = burbling(60, wordMs, gapMs);
    // One word and its gap take 6400 samples: 5280 of tone, then 1120 of near quiet. A cut is in a
    // gap when its remainder is 5280 or more; 198000, for example, leaves 6000 and passes.
    const qsizetype period = (wordMs + gapMs) * kRate / 1000;
    // These starts lie 0, 1234 and 3200 samples into a word, so a search that merely returned its
    // start would fail.
    for (const qsizetype from : {qsizetype(0), 12 * kRate + 1234, 15 * kRate}) {
        const qsizetype cut = Stretches::quietestPoint(audio, from, qsizetype(audio.size()) - 777);
        const qsizetype intoWord = cut % period;
        EXPECT_GE(intoWord, wordMs * kRate / 1000) << "from " << from << ": cut at " << cut << " is inside a word";
        EXPECT_GE(cut, from);
    }
    // A range too short to judge gives its end.
    EXPECT_EQ(Stretches::quietestPoint(audio, 100, 500), 500);
    // A range past the audio is held to it.
    EXPECT_LE(Stretches::quietestPoint(audio, 0, qsizetype(audio.size()) + 99999), qsizetype(audio.size()));
}

// The stretches of one utterance read as one text.
TEST(SpeechStretches, JoinedStretchesReadAsOneUtterance)
{
    struct Case {
        const char *name;
        const char *before;
        const char *after;
        double pause;
        const char *joined;
    };
    // The words at the seam matter as well as the pause: after "to the." a pause of 0.5 still
    // joins the sentence on, while "Mr." keeps its full stop at 0.1.
    const Case cases[] = {
        {"a sentence ended at a pause", "We met at noon.", "Then we left.", 0.6, "We met at noon. Then we left."},
        {"a question ended", "Can you come?", "We start at ten.", 0.6, "Can you come? We start at ten."},
        {"a forced cut between two words", "Please send the report to.", "The whole team today.", 0.05,
         "Please send the report to the whole team today."},
        {"a stretch ending on a word no sentence ends with", "I went to the.", "Store and bought milk.", 0.5,
         "I went to the store and bought milk."},
        {"a stretch opening with a word that carries the sentence on", "I called the bank.",
         "Because the card was blocked.", 0.5, "I called the bank because the card was blocked."},
        {"no full stop before", "so the plan is", "Ready now.", 0.5, "so the plan is ready now."},
        {"a comma before", "First of all,", "Thanks for coming.", 0.5, "First of all, thanks for coming."},
        {"the word I keeps its capital", "Yesterday and.", "I think it works.", 0.5, "Yesterday and I think it works."},
        {"an acronym keeps its capitals", "We moved it to.", "NASA last week.", 0.1, "We moved it to NASA last week."},
        {"a name with an inner capital keeps it", "He spoke with.", "McCarthy later.", 0.1,
         "He spoke with McCarthy later."},
        {"an abbreviation keeps its full stop", "Please ask Mr.", "Jones to call.", 0.1,
         "Please ask Mr. Jones to call."},
        {"spaces are one", "  Hello there.  ", "  How are you?", 0.8, "Hello there. How are you?"},
        {"nothing before", "", "Hello.", 0.0, "Hello."},
        {"nothing after", "Hello.", "", 0.0, "Hello."},
    };
    for (const Case &c : cases) {
        // EXPECT carries on after a mismatch, so one run names each failing row.
        EXPECT_EQ(Stretches::join(QString::fromUtf8(c.before), QString::fromUtf8(c.after), c.pause),
                  QString::fromUtf8(c.joined))
            << c.name;
    }
}
