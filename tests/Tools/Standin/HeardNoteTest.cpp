// The rules that write a note from its transcript.

#include "HeardNote.h"

#include <QtCore/QJsonArray>

#include <gtest/gtest.h>

using namespace Velto::Standin;

namespace {

// Feeds short lists of turns to heardNote and compares the JSON note it answers. The parameterised
// test puts the case's sentence second, after a greeting, and expects either no action item or
// exactly one with the given text, assignee and due hint. The plain test covers the abstract, the
// joined transcript, the utterances and the speaker count. No server, audio or recogniser takes
// part, so a failure points at the text rules.
struct Case {
    const char *speaker;
    const char *said;
    const char *item; ///< nullptr: none
    const char *assignee;
    const char *due;
};

class HeardNoteRules : public ::testing::TestWithParam<Case> {};

TEST_P(HeardNoteRules, ASentenceThatAsksOrPromisesIsAnActionItem)
{
    const Case c = GetParam();
    // The greeting starts at 0 and the case's sentence at 1000, so the start_ms check below shows
    // which turn the item came from.
    const QList<HeardTurn> turns{{QStringLiteral("A"), QStringLiteral("Good morning."), 0, 900},
                                 {QLatin1String(c.speaker), QLatin1String(c.said), 1000, 3000}};
    const QJsonArray items = heardNote(turns).value("actionItems").toArray();
    // A null item ends the case here, and its assignee and due strings are not compared.
    if (!c.item) {
        EXPECT_TRUE(items.isEmpty());
        return;
    }
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0]["text"].toString(), QLatin1String(c.item));
    EXPECT_EQ(items[0]["assignee"].toString(), QLatin1String(c.assignee));
    EXPECT_EQ(items[0]["due_hint"].toString(), QLatin1String(c.due));
    EXPECT_EQ(items[0]["start_ms"].toInteger(), 1000);
    EXPECT_EQ(items[0]["status"].toString(), "open");
}

INSTANTIATE_TEST_SUITE_P(
    Sentences, HeardNoteRules,
    ::testing::Values(Case{"You", "Please send the report by Friday.", "Send the report by Friday", "Speaker A",
                           "Friday"},
                      Case{"A", "Can you review the draft tomorrow?", "Review the draft tomorrow", "You", "Tomorrow"},
                      Case{"A", "I'll book the room.", "Book the room", "Speaker A", ""},
                      Case{"You", "Okay, I will call Mary on Monday.", "Call Mary on Monday", "You", "Monday"},
                      Case{"You", "Send it over, please.", "Send it over", "Speaker A", ""},
                      Case{"You", "The numbers look fine.", nullptr, "", ""},
                      Case{"You", "The numbers look fine, i will call Mary", "Call Mary", "You", ""},
                      Case{"A", "Please.", nullptr, "", ""}));

TEST(HeardNote, TheTranscriptAndOverviewFollowTheTurns)
{
    const QList<HeardTurn> turns{{"You", "Hello there. Shall we start? The agenda is short.", 500, 4000},
                                 {"A", "Yes.", 4500, 5000}};
    const QJsonObject note = heardNote(turns);
    // The first turn has three sentences; the abstract stops after the second.
    EXPECT_EQ(note["abstract"].toString(), "Hello there. Shall we start?");
    EXPECT_EQ(heardNote({{"A", "we moved it, please send the report", 0, 100}})["abstract"].toString(),
              "We moved it. Please send the report.")
        << "sentences run together are told apart";
    const QJsonObject transcript = note["transcriptJson"].toObject();
    EXPECT_EQ(transcript["text"].toString(), "You: Hello there. Shall we start? The agenda is short.\nSpeaker A: Yes.");
    const QJsonArray utterances = transcript["utterances"].toArray();
    ASSERT_EQ(utterances.size(), 2);
    // Utterances keep the raw label "A", while the joined text above spells it "Speaker A".
    EXPECT_EQ(utterances[1].toObject(), (QJsonObject{{"speaker", "A"}, {"text", "Yes."}, {"start", 4500}}));
    EXPECT_EQ(note["speakerCount"].toInteger(), 2);
}

} // namespace
