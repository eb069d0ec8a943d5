// The typing steps and direct inserts of the dictation script on a scripted
// host and a fake clock: each verdict against the fault it is there to
// catch, with nothing else failing.

#include "Features/Dictation/SelfTest/SelfTestTyping.h"
#include "SelfTestPhaseRun.h"
#include "Support/CaseName.h"

#include <gtest/gtest.h>

namespace TypingTest {

using namespace Velto;
using Testing::PhaseHost;
using Outcome = DictationSelfTest::Outcome;

// These phrases are the keys of `lands`, looked up by the exact sentence the script dictates. If
// one differed from the script's wording, the lookup would miss, the default typing would run and
// the row's fault would never happen.
const QString first = QStringLiteral("send the notes after the call");
const QString second = QStringLiteral("I will review it tonight");
const QString paragraph = QStringLiteral("new paragraph");
const QString escape = QStringLiteral("this should never land");
const QString handsFree = QStringLiteral("hands free works as well");

// The typing phases over a document that behaves: every dictation types its
// sentence (or what a case makes land instead), writes its history with the
// draft first, and the HUD's Undo takes the last one back out.
class TypingRun : public Testing::SelfTestPhaseRun {
public:
    TypingRun()
    {
        // Routes every dictation of the script through dictation() below, where a case can change
        // what lands and which history is written.
        host.onDictate = [this](PhaseHost::Dictation d) { return dictation(std::move(d)); };
        // Undo cuts by length and does not compare the text, so it relies on the last dictation
        // still being the end of the document. After the hands-free sentence, 83 characters lose
        // the 25 of "Hands free works as well." and 58 remain.
        host.onUndo = [this] {
            setDocument(host.document().chopped(lastTyped.size()));
            return true;
        };
    }

    void runTyping()
    {
        runPhases([](SelfTestScript &s) -> QCoro::Task<> { co_await typingPhases(s); });
    }

    /// What lands for a sentence in place of the host's own typing.
    QHash<QString, QString> lands;
    // History kinds in the order they are written, for each dictation whose outcome has a client
    // key. A case that drops "draft" breaks the order the script checks.
    QStringList kinds{QStringLiteral("draft"), QStringLiteral("inserted")};
    /// Whether hands-free was on while each dictation ran.
    QList<bool> handsFreeDuring;
    // What the latest dictation added to the document, a joining blank included; empty when
    // nothing landed, and then Undo removes nothing.
    QString lastTyped;

private:
    // Stands in for the host's dictation: either delivers the text a case prescribes or lets the
    // host type, then notes what was added and writes the history before the script gets the
    // outcome to judge.
    QCoro::Task<Outcome> dictation(PhaseHost::Dictation d)
    {
        // Read before the first wait, so the list holds the setting each dictation started with.
        handsFreeDuring << host.hands;
        const QString before = host.document();
        Outcome outcome;
        // Asks for the key and not for a non-empty value, because an empty entry is a fault of its
        // own: nothing lands, yet the outcome still reports success.
        if (lands.contains(d.sentence)) {
            co_await clock.sleep(std::chrono::milliseconds(PhaseHost::dictationMs));
            // Delivered exactly as given, with no capital, period or joining blank added, so a row
            // must spell out its own leading blank. The row's text also lands when the dictation
            // was meant to be cancelled by Escape.
            host.desktop.deliver(lands.value(d.sentence));
            outcome = landedOutcome(d);
        } else {
            auto typing = host.typeSentence(d);
            outcome = co_await std::move(typing);
        }
        lastTyped = host.document().mid(before.size());
        if (!outcome.clientKey.isEmpty())
            writeHistory(outcome.clientKey, kinds);
        co_return outcome;
    }
    // Reports a typed dictation whatever really landed. The verdicts therefore have to look at the
    // field: an empty first sentence fails although its outcome says done(typed).
    static Outcome landedOutcome(const PhaseHost::Dictation &d)
    {
        return Outcome{QStringLiteral("typed-") + d.label, QStringLiteral("done"), QStringLiteral("done(typed)"), 0};
    }
};

// One row of the table: a change to the run and the exact verdicts it must turn bad. An empty
// `failing` means that the run still has to pass in full.
struct TypingFault {
    const char *name;
    std::function<void(TypingRun &)> setUp;
    /// Every verdict that does not pass, "<word> <name>  [<detail>]".
    QStringList failing;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TypingFault. Without it a failing case would be printed as raw bytes.
void PrintTo(const TypingFault &fault, std::ostream *os)
{
    *os << fault.name;
}

class TypingFaults : public TypingRun, public ::testing::WithParamInterface<TypingFault> {};

// A tap that types: the key-down and key-up reached a field anyway.
QCoro::Task<> typingTap(TypingRun *run, qint64 holdMs)
{
    // Waits out the hold first, so the blank arrives when the key would come up and the tap takes
    // its normal time.
    co_await run->clock.sleep(std::chrono::milliseconds(holdMs));
    run->host.desktop.deliver(QString::fromUtf8(" "));
}

// Details are part of the expectation, with U+23CE shown for each line feed. The tails of the
// paragraph rows are the last 12 characters of the field: "tonight." is 8, plus two line feeds and
// two blanks. One fault may fail several verdicts, as a missing first sentence also spoils the
// capital and the join. The lambdas keep references to the fixture, which outlives the run.
const QList<TypingFault> faults{
    {"everything lands as said", [](TypingRun &) {}, {}},
    {"two blanks between the sentences",
     [](TypingRun &r) { r.lands[second] = QStringLiteral("  I will review it tonight."); },
     {QStringLiteral("FAIL joined with one space  [field=Send the notes after the call.  I will review it tonight.]")}},
    {"a doubled period",
     [](TypingRun &r) { r.lands[second] = QStringLiteral(". I will review it tonight."); },
     {QStringLiteral("FAIL joined with one space  [field=Send the notes after the call.. I will review it tonight.]")}},
    {"the first sentence never landed",
     [](TypingRun &r) { r.lands[first] = QString(); },
     {QStringLiteral("FAIL first sentence landed  [field= outcome=phase=done widget=done(typed) captures=0]"),
      QStringLiteral("FAIL sentence case and a period  [field=]"),
      QStringLiteral("FAIL joined with one space  [field=I will review it tonight.]")}},
    {"no capital and no period",
     [](TypingRun &r) { r.lands[first] = QStringLiteral("send the notes after the call"); },
     {QStringLiteral("FAIL sentence case and a period  [field=send the notes after the call]"),
      QStringLiteral("FAIL joined with one space  [field=send the notes after the call I will review it tonight.]")}},
    {"the final was typed without a draft first",
     [](TypingRun &r) { r.kinds = QStringList{QStringLiteral("inserted")}; },
     {QStringLiteral("FAIL history: draft before inserted  [kinds=[\"inserted\"]]")}},
    {"a new paragraph followed by two blanks",
     [](TypingRun &r) { r.lands[paragraph] = QStringLiteral("\n\n  "); },
     {QStringLiteral("FAIL new paragraph made a blank line  [tail=tonight.\u23CE\u23CE  ]")}},
    {"a new paragraph followed by one blank", [](TypingRun &r) { r.lands[paragraph] = QStringLiteral("\n\n "); }, {}},
    {"a new paragraph that only broke the line",
     [](TypingRun &r) { r.lands[paragraph] = QStringLiteral("\n"); },
     {QStringLiteral("FAIL new paragraph made a blank line  [tail=it tonight.\u23CE]")}},
    {"a tap that types",
     [](TypingRun &r) { r.host.onPress = [&r](qint64 ms) { return typingTap(&r, ms); }; },
     {QStringLiteral("FAIL a tap types nothing  [phase=armed]")}},
    {"Escape that leaves the words typed",
     [](TypingRun &r) { r.lands[escape] = QStringLiteral("This should never land."); },
     {QStringLiteral("FAIL esc cancelled the session  [outcome=phase=done widget=done(typed) captures=0 "
                     "field=Send the notes after the call. I will review it tonight.\u23CE\u23CEThis should never "
                     "land.]")}},
    {"an undo that removes nothing",
     [](TypingRun &r) { r.host.onUndo = [] { return true; }; },
     {QStringLiteral("FAIL undo removed the last sentence  [field=Send the notes after the call. I will review it "
                     "tonight.\u23CE\u23CEHands free works as well.]")}},
    {"a HUD without Undo",
     [](TypingRun &r) { r.host.onUndo = nullptr; },
     {QStringLiteral("FAIL undo removed the last sentence  [field=Send the notes after the call. I will review it "
                     "tonight.\u23CE\u23CEHands free works as well.]")}},
    {"hands-free never typed, so Undo had nothing to take",
     [](TypingRun &r) { r.lands[handsFree] = QString(); },
     {QStringLiteral("FAIL hands-free landed and ended on silence  [outcome=phase=done widget=done(typed) "
                     "captures=0 field=Send the notes after the call. I will review it tonight.\u23CE\u23CE]"),
      QStringLiteral("FAIL undo removed the last sentence  [field=Send the notes after the call. I will review it "
                     "tonight.\u23CE\u23CE]")}},
    {"a field that splits the family emoji",
     [](TypingRun &r) {
         // U+200D is the joiner that binds several emoji into one visible character. Without it
         // the family counts as four characters instead of one, so removing the expected number
         // leaves three behind: 61 after, against 58 before.
         r.host.only = QList{InsertStrategy::accessible};
         r.host.mangle = [](const QString &text) { return QString(text).remove(QChar(0x200D)); };
     },
     // The field took the text but showed other characters; taking back the
     // row's characters then leaves the three the family fell apart into.
     {QStringLiteral("FAIL an emoji insert landed whole  [outcome=landed(ax, false) tail=tonight.\u23CE\u23CEThumbs "
                     "up \U0001F44D\U0001F3FD family \U0001F468\U0001F469\U0001F467\U0001F466 flag "
                     "\U0001F1EE\U0001F1F3]"),
      QStringLiteral("FAIL an emoji insert was removed and nothing else  [removal=replaced(ax, true) before=58 "
                     "after=61]")}},
};

TEST_P(TypingFaults, EachVerdictCatchesItsFaultAndNothingElseFails)
{
    // The fault has to be in place before the run, since the script reads the hooks and `lands`
    // while it goes.
    GetParam().setUp(*this);
    runTyping();
    // Comparing the joined lists checks the number, order and details of the failures at once, so
    // an additional failure is caught as well as a missing one. Plain strings keep the printed
    // difference readable.
    EXPECT_EQ(failures().join(u'\n').toStdString(), GetParam().failing.join(u'\n').toStdString());
}

// ValuesIn copies the table during static initialisation, so `faults` has to be defined above this
// line in the same file.
INSTANTIATE_TEST_SUITE_P(Cases, TypingFaults, ::testing::ValuesIn(faults), Testing::spelledCaseName<TypingFault>);

// The tests below take no parameter, so they need a fixture apart from TypingFaults.
class TypingSteps : public TypingRun {};

TEST_F(TypingSteps, WriteTheirVerdictsInOrderAndLeaveTheDocumentAsAfterTheUndo)
{
    // Starts with the setting off, so that finding it off at the end shows the script undid its
    // own switch to on.
    host.hands = false;
    runTyping();
    EXPECT_EQ(names(), (QStringList{
                           QStringLiteral("first sentence landed"),
                           QStringLiteral("sentence case and a period"),
                           QStringLiteral("history: draft before inserted"),
                           QStringLiteral("second sentence appended"),
                           QStringLiteral("joined with one space"),
                           QStringLiteral("new paragraph made a blank line"),
                           QStringLiteral("a tap types nothing"),
                           QStringLiteral("esc cancelled the session"),
                           QStringLiteral("hands-free landed and ended on silence"),
                           QStringLiteral("undo removed the last sentence"),
                           QStringLiteral("a multi-line insert landed whole"),
                           QStringLiteral("a multi-line insert was removed and nothing else"),
                           QStringLiteral("an emoji insert landed whole"),
                           QStringLiteral("an emoji insert was removed and nothing else"),
                       }));
    EXPECT_EQ(failures().join(u'\n').toStdString(), "");
    // The two sentences and the blank line are all that stays: Undo took the hands-free sentence
    // and both inserts were removed again.
    EXPECT_EQ(host.document(), QStringLiteral("Send the notes after the call. I will review it tonight.\n\n"));
    // Hands-free was on for its own dictation only, and is the user's again.
    EXPECT_EQ(handsFreeDuring, (QList<bool>{false, false, false, false, true}));
    EXPECT_FALSE(host.hands);
    // The Escape came 900 ms into the words; only the hands-free one was locked.
    ASSERT_EQ(host.dictations.size(), 5);
    // The dictations run as first, second, paragraph, Escape and hands-free, which makes index 3
    // the cancelled one and index 4 the locked one. The fatal size check has to come first,
    // because a shorter list must not be indexed.
    EXPECT_EQ(host.dictations[3].escapeAfterMs, std::optional<qint64>(900));
    EXPECT_TRUE(host.dictations[4].handsFree);
}

TEST_F(TypingSteps, KeepTheUsersHandsFreeSettingWhenItWasOn)
{
    // The counterpart of starting with it off: a script that simply switched hands-free off at the
    // end would pass the test above and fail here.
    host.hands = true;
    runTyping();
    EXPECT_TRUE(host.hands);
}

TEST_F(TypingSteps, AnInsertThatCannotLandIsNotTakenBack)
{
    host.only = QList{InsertStrategy::accessible};
    // Whatever is inserted shows up as nothing, so neither insert can be found in the field.
    host.mangle = [](const QString &) { return QString(); };
    runTyping();
    // Skips the ten verdicts of the dictated steps, from the first sentence to Undo. A good run
    // has four more; here the two about removal must be absent, since there is nothing to take
    // back.
    const QStringList inserts = names().mid(10);
    EXPECT_EQ(inserts, (QStringList{QStringLiteral("a multi-line insert landed whole"),
                                    QStringLiteral("an emoji insert landed whole")}));
    EXPECT_EQ(word(inserts[0]), QStringLiteral("FAIL"));
    EXPECT_EQ(word(inserts[1]), QStringLiteral("FAIL"));
    // Nothing the phase typed stayed behind.
    EXPECT_EQ(host.document(), QStringLiteral("Send the notes after the call. I will review it tonight.\n\n"));
}

} // namespace TypingTest
