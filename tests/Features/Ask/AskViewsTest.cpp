// What the Ask views show, decided in C++: dates and sizes, the canned
// prompts, the turn row per state, and the composer's controls.

#include "Features/Ask/AskFormat.h"
#include "Features/Ask/AskViews.h"

#include <gtest/gtest.h>

namespace Velto {
namespace {

// Kilobytes are cut to whole numbers and megabytes keep one decimal. 1536 / 1024 is 1.5 but shows
// "1 KB", and 1048575, one byte short of a megabyte, stays "1023 KB" instead of rounding up to
// 1024. A negative count falls through as plain bytes.
TEST(AskFormatTest, Bytes)
{
    const QList<std::pair<qint64, QString>> cases{{0, "0 B"},          {1023, "1023 B"},      {1024, "1 KB"},
                                                  {1536, "1 KB"},      {1048575, "1023 KB"},  {1048576, "1.0 MB"},
                                                  {1572864, "1.5 MB"}, {10485760, "10.0 MB"}, {-5, "-5 B"}};
    for (const auto &[n, text] : cases)
        EXPECT_EQ(AskFormat::bytes(n), text) << n;
}

TEST(AskFormatTest, ParsesTheThreeFormsOnly)
{
    const auto withMs = AskFormat::parse(QStringLiteral("2024-03-05T14:07:09.123Z"));
    // ASSERT rather than EXPECT, because the next line dereferences the result and must not run on
    // an empty one.
    ASSERT_TRUE(withMs && withMs->instant);
    // The remainder by 1000 isolates the fraction, so this proves that .123 survives parsing
    // without repeating the whole epoch value.
    EXPECT_EQ(withMs->instant->toMSecsSinceEpoch() % 1000, 123);
    ASSERT_TRUE(AskFormat::parse(QStringLiteral("2024-03-05T14:07:09Z")));
    const auto dateOnly = AskFormat::parse(QStringLiteral("2024-03-05"));
    // A bare date fills `day` rather than `instant`, which is what lets the label code leave it
    // alone when the zone changes.
    ASSERT_TRUE(dateOnly && dateOnly->day);
    EXPECT_EQ(*dateOnly->day, QDate(2024, 3, 5));
    // Near misses must be refused rather than repaired: a time without seconds, month 13, and a
    // leading space, which shows that the input is not trimmed first.
    for (const char *bad : {"yesterday", "", "2024-03-05T14:07", "2024-13-05", " 2024-03-05"})
        EXPECT_FALSE(AskFormat::parse(QString::fromLatin1(bad))) << bad;
}

TEST(AskFormatTest, DayLabelsAreTheUsersCalendarDay)
{
    DateLabels::Context en{QLocale(QLocale::English, QLocale::UnitedStates), QTimeZone("Europe/London"), {}};
    EXPECT_EQ(AskFormat::day(QStringLiteral("2024-03-05T14:07:09Z"), en), QStringLiteral("Mar 5"));
    // Absent and unparsable input both yield no label at all, so a caller has to handle the
    // missing value.
    EXPECT_FALSE(AskFormat::day(std::nullopt, en));
    EXPECT_FALSE(AskFormat::day(QStringLiteral("soon"), en));
    // A date-only day is that day wherever the user is: never the day
    // before west of UTC, nor the day after far east.
    for (const char *zone : {"America/Los_Angeles", "Pacific/Kiritimati", "UTC"}) {
        // The zones sit at both extremes. Read as midnight UTC, the date would slip to Mar 4 in
        // Los Angeles (UTC-8 then); read as noon UTC, it would become Mar 6 in Kiritimati
        // (UTC+14).
        DateLabels::Context c{QLocale(QLocale::English, QLocale::UnitedStates), QTimeZone(zone), {}};
        EXPECT_EQ(AskFormat::day(QStringLiteral("2024-03-05"), c), QStringLiteral("Mar 5")) << zone;
    }
    // An instant falls on the user's own day.
    DateLabels::Context la{QLocale(QLocale::English, QLocale::UnitedStates), QTimeZone("America/Los_Angeles"), {}};
    // 02:00 UTC less eight hours is 18:00 on the previous day in Los Angeles, hence Mar 4.
    EXPECT_EQ(AskFormat::day(QStringLiteral("2024-03-05T02:00:00Z"), la), QStringLiteral("Mar 4"));
    // The locale orders day and month.
    DateLabels::Context gb{QLocale(QLocale::English, QLocale::UnitedKingdom), QTimeZone("Europe/London"), {}};
    EXPECT_EQ(AskFormat::day(QStringLiteral("2024-03-05"), gb), QStringLiteral("5 Mar"));
}

TEST(AskFormatTest, PickerFiltersNameEveryAcceptedExtension)
{
    // Joining the filters keeps the check independent of how extensions are grouped. No extension
    // in the list is a prefix of another, so one pattern cannot satisfy the check for a different
    // one.
    const QString filter = AskFormat::pickerFilters().join(u' ');
    for (const char *e : {"pdf", "docx", "txt", "text", "log", "md", "markdown", "csv"})
        EXPECT_TRUE(filter.contains(QStringLiteral("*.") + QString::fromLatin1(e))) << e;
}

// ---- empty state ----

TEST(AskEmptyStateTest, GreetingBoundaries)
{
    // Each pair straddles a change: noon starts the afternoon and 18:00 the evening, which lasts
    // until midnight. From 0:00 on it is morning again.
    const QList<std::pair<QTime, QString>> cases{{QTime(11, 59), "Good morning"},   {QTime(12, 0), "Good afternoon"},
                                                 {QTime(17, 59), "Good afternoon"}, {QTime(18, 0), "Good evening"},
                                                 {QTime(23, 59), "Good evening"},   {QTime(0, 0), "Good morning"}};
    for (const auto &[time, text] : cases)
        EXPECT_EQ(AskViews::greeting(time), text) << time.toString().toStdString();
}

TEST(AskEmptyStateTest, StartersAndRecipesCarryTheirPrompts)
{
    // The size checks come first and abort on a mismatch, since the lines below index into the
    // lists. Those fixed indexes also pin the order of the entries.
    ASSERT_EQ(AskViews::pageStarters().size(), 4);
    ASSERT_EQ(AskViews::noteStarters().size(), 4);
    EXPECT_EQ(AskViews::pageStarters()[2].label, QStringLiteral("Who I met this week"));
    EXPECT_EQ(AskViews::pageStarters()[2].prompt, QStringLiteral("Who did I meet this week and about what?"));
    EXPECT_EQ(AskViews::noteStarters()[0].symbol, QStringLiteral("sparkles"));
    ASSERT_EQ(AskRecipe::all().size(), 9);
    EXPECT_EQ(AskRecipe::all()[6].label, QStringLiteral("Risks & blockers"));
    EXPECT_TRUE(AskRecipe::all()[1].prompt.endsWith(QStringLiteral("under \"Unassigned\".")));
}

// ---- turns ----

AskTurn turnIn(AskTurn::State state, QString text = {}, int steps = 0, int cited = 0)
{
    AskTurn t;
    t.question = QStringLiteral("What did we decide?");
    // A fixed UTC time keeps the turn the same on every run, whatever the machine's clock.
    t.askedAt = QDateTime(QDate(2026, 1, 15), QTime(9, 5), Qt::UTC);
    t.state = std::move(state);
    t.text = std::move(text);
    for (int i = 0; i < steps; ++i)
        t.steps << AskStep{
            QString::number(i), QStringLiteral("search_notes"), QStringLiteral("Searched"), {}, {}, true};
    for (int i = 0; i < cited; ++i) {
        AskSource s;
        s.noteId = QStringLiteral("n%1").arg(i);
        // Source indexes count from 1 while the note ids count from 0, so note "n0" carries index
        // 1.
        s.index = i + 1;
        t.sources << s;
    }
    return t;
}

// In these rows text decides the body: a failed turn shows "failure" only when nothing was
// written, otherwise the partial text with "Cut short". The toolbar needs a settled turn with
// text, while the receipt appears for done turns with steps even if the answer is empty. Try again
// is offered only on a last turn that failed without text.
TEST(AskTurnLookTest, BodyCaptionReceiptAndToolbarPerState)
{
    using S = AskTurn::State;
    struct Case {
        const char *name;
        AskTurn turn;
        bool isLast;
        // `activity` repeats the reading state's own label only once a step exists; with no steps
        // it is expected empty, even though the state says "Reading".
        QString body, caption, activity;
        bool receipt, toolbar, tryAgain, canEdit, live;
    };
    const QList<Case> cases{
        {"reading, no steps", turnIn(S::reading("Reading")), true, "activity", "", "", false, false, false, false,
         false},
        {"reading with steps", turnIn(S::reading("Searched \u201cQ3\u201d"), {}, 1), true, "activity", "",
         "Searched \u201cQ3\u201d", false, false, false, false, false},
        {"writing", turnIn(S::writing(), "Part", 1), true, "text", "", "", false, false, false, false, true},
        {"done", turnIn(S::done(), "All", 2), true, "text", "", "", true, true, false, true, false},
        {"done empty", turnIn(S::done(), "", 1), true, "text", "", "", true, false, false, true, false},
        {"stopped", turnIn(S::stopped(), "Half"), false, "text", "Stopped", "", false, true, false, true, false},
        {"failed empty, last", turnIn(S::failed("Velto could not answer. Try again.")), true, "failure", "", "", false,
         false, true, true, false},
        {"failed empty, earlier", turnIn(S::failed("No")), false, "failure", "", "", false, false, false, true, false},
        {"failed with text", turnIn(S::failed("x"), "Some"), true, "text", "Cut short", "", false, true, false, true,
         false},
    };
    for (const Case &c : cases) {
        const QVariantMap look = AskViews::turnLook(c.turn, c.isLast, true, QString());
        EXPECT_EQ(look["body"].toString(), c.body) << c.name;
        EXPECT_EQ(look["caption"].toString(), c.caption) << c.name;
        EXPECT_EQ(look["activity"].toString(), c.activity) << c.name;
        EXPECT_EQ(look["receipt"].toBool(), c.receipt) << c.name;
        EXPECT_EQ(look["toolbar"].toBool(), c.toolbar) << c.name;
        EXPECT_EQ(look["tryAgain"].toBool(), c.tryAgain) << c.name;
        EXPECT_EQ(look["canEdit"].toBool(), c.canEdit) << c.name;
        EXPECT_EQ(look["live"].toBool(), c.live) << c.name;
        // Asking again depends on position alone: it follows `isLast` in every row, including
        // turns still being read or written.
        EXPECT_EQ(look["askAgain"].toBool(), c.isLast) << c.name;
        // The rows pass empty initials, so this checks the fallback letter.
        EXPECT_EQ(look["initials"].toString(), QStringLiteral("Y")) << c.name;
    }
}

TEST(AskTurnLookTest, SourcesButtonReceiptHeaderAndSymbols)
{
    const auto one = AskViews::turnLook(turnIn(AskTurn::State::done(), "x", 1, 1), true, true, QStringLiteral("AL"));
    EXPECT_EQ(one["sources"].toString(), QStringLiteral("1 source"));
    EXPECT_EQ(one["initials"].toString(), QStringLiteral("AL"));
    EXPECT_EQ(one["receiptHeader"].toString(), QStringLiteral("Looked through your notes \u00b7 1 step"));
    const auto two = AskViews::turnLook(turnIn(AskTurn::State::done(), "x", 2, 2), true, true, {});
    EXPECT_EQ(two["sources"].toString(), QStringLiteral("2 sources"));
    EXPECT_EQ(two["receiptHeader"].toString(), QStringLiteral("Looked through your notes \u00b7 2 steps"));
    EXPECT_EQ(two["known"].toList().size(), 2);
    EXPECT_EQ(AskViews::turnLook(turnIn(AskTurn::State::done(), "x", 0, 0), true, true, {})["sources"], QString());
    // Two cited sources still give no button text here, so having sources is not enough by itself.
    EXPECT_EQ(AskViews::turnLook(turnIn(AskTurn::State::done(), "x", 0, 2), true, false, {})["sources"], QString());

    EXPECT_EQ(AskViews::toolSymbol(QStringLiteral("read_sheet_range")), QStringLiteral("folder"));
    // Tool names match case-sensitively: this spelling gets a different symbol from the lower-case
    // one on the next line.
    EXPECT_EQ(AskViews::toolSymbol(QStringLiteral("Search_Email")), QStringLiteral("magnifyingglass"));
    EXPECT_EQ(AskViews::toolSymbol(QStringLiteral("search_email")), QStringLiteral("envelope"));
    EXPECT_EQ(AskViews::activityLabel(0), QStringLiteral("Searching your notes"));
    EXPECT_EQ(AskViews::activityLabel(4), QStringLiteral("Almost there"));
    // Large counts stay on the closing label instead of wrapping round or running off the end.
    EXPECT_EQ(AskViews::activityLabel(40), QStringLiteral("Almost there"));
}

// ---- composer ----

AskUpload upload(AskUpload::State state, qint64 size = 2048)
{
    AskUpload u;
    u.name = QStringLiteral("plan.pdf");
    // The size is set in every state, so a chip that wrongly showed it while uploading or after a
    // failure would be caught.
    u.size = size;
    u.state = std::move(state);
    return u;
}

TEST(AskTurnLookTest, KeptClockLabelsMatchFreshOnesPerMinuteZoneAndLocale)
{
    // One memo across the table: a label made for one zone or locale must
    // never be handed out for another, nor for another minute.
    AskViews::ClockLabels clocks;
    // Starting at 10 seconds past matters: 40 seconds later is 14:05:50, still the same minute,
    // while 60 seconds later is 14:06:10, the next one.
    const QDateTime at(QDate(2026, 3, 9), QTime(14, 5, 10), Qt::UTC);
    struct Case {
        QDateTime at;
        const char *zone, *locale;
    };
    // The first round fills the memo. The second asks for every label again after other zones and
    // locales have used it, so a stale or overwritten entry would show.
    for (int round = 0; round < 2; ++round) {
        for (const Case &c : {Case{at, "Europe/Berlin", "de_DE"}, Case{at.addSecs(40), "Europe/Berlin", "de_DE"},
                              Case{at.addSecs(60), "Europe/Berlin", "de_DE"}, Case{at, "America/New_York", "de_DE"},
                              Case{at, "America/New_York", "en_US"}, Case{at, "Asia/Kolkata", "en_US"}}) {
            DateLabels::Context context;
            context.zone = QTimeZone(c.zone);
            context.locale = QLocale(QString::fromLatin1(c.locale));
            // The expected label is made afresh without the memo, so the test holds whatever clock
            // format a locale uses.
            EXPECT_EQ(clocks.label(c.at, context), DateLabels::clockLabel(c.at, context))
                << c.zone << ' ' << c.locale << ' ' << c.at.toString(Qt::ISODate).toStdString();
        }
    }
    AskTurn turn;
    turn.question = "q";
    turn.askedAt = at;
    turn.state = AskTurn::State::done();
    DateLabels::Context context;
    context.zone = QTimeZone("Asia/Kolkata");
    // The memo is optional for `turnLook` and may only save work: the time shown must be equal
    // with and without it.
    EXPECT_EQ(AskViews::turnLook(turn, true, true, {}, context, &clocks)["askedTime"],
              AskViews::turnLook(turn, true, true, {}, context)["askedTime"]);
}

TEST(AskComposerLogicTest, CanSend)
{
    using S = AskUpload::State;
    struct Case {
        const char *name;
        QString text;
        bool asking;
        QList<AskUpload> uploads;
        bool canSend;
    };
    // Sending needs text beyond white space, no question in progress and no upload under way. A
    // failed file does not block it, and a ready file does not stand in for text.
    const QList<Case> cases{
        {"text", "Hi", false, {}, true},
        {"white space only", " \t\n ", false, {}, false},
        {"asking", "Hi", true, {}, false},
        {"uploading", "Hi", false, {upload(S::uploading())}, false},
        {"ready file", "Hi", false, {upload(S::ready())}, true},
        {"failed file", "Hi", false, {upload(S::failed("Too big"))}, true},
        {"file without text", "", false, {upload(S::ready())}, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AskViews::canSend(c.text, c.asking, c.uploads), c.canSend) << c.name;
    EXPECT_EQ(AskViews::sendTooltip(true), QStringLiteral("Waiting for your file"));
    EXPECT_EQ(AskViews::sendTooltip(false), QStringLiteral("Send (return)"));
    // Zero switches the tooltip from the accepted file kinds to the limit.
    EXPECT_EQ(AskViews::attachTooltip(0), QStringLiteral("Up to 5 files per conversation"));
    EXPECT_EQ(AskViews::attachTooltip(3), QStringLiteral("Attach a PDF, Word (.docx), text, Markdown, or CSV"));
}

TEST(AskComposerLogicTest, HintNamesTheDictationKey)
{
    EXPECT_EQ(AskViews::keyName(std::nullopt), QString());
    // Looping over all keys means a newly added one fails here until it has a name. Names must
    // start with a side, and only `altSpace` is exempt.
    for (DictationKey key : DictationKeys::allCases()) {
        const QString name = AskViews::keyName(key);
        EXPECT_FALSE(name.isEmpty());
        EXPECT_TRUE(name.startsWith(u"right") || name.startsWith(u"left") || key == DictationKey::altSpace)
            << name.toStdString();
    }
    EXPECT_EQ(AskViews::keyName(DictationKey::rightSuper), QStringLiteral("right Super"));
}

TEST(AskComposerLogicTest, ChipsPerUploadState)
{
    using S = AskUpload::State;
    const QList<AskViews::UploadChip> chips =
        AskViews::chips({upload(S::uploading()), upload(S::ready(), 1536), upload(S::failed("Couldn't upload"))});
    // This must abort on a mismatch, because the references below would otherwise point past the
    // end of the list.
    ASSERT_EQ(chips.size(), 3);
    const auto &a = chips[0], &b = chips[1], &c = chips[2];
    EXPECT_EQ(a.uploadState, "uploading");
    EXPECT_EQ(a.size, QString());
    EXPECT_EQ(a.tooltip, "plan.pdf");
    EXPECT_EQ(b.uploadState, "ready");
    EXPECT_EQ(b.size, "1 KB");
    EXPECT_EQ(c.uploadState, "failed");
    EXPECT_EQ(c.size, QString());
    // A failed chip's tooltip gives the reason instead of the file name; the remove tip still
    // names the file.
    EXPECT_EQ(c.tooltip, "Couldn't upload");
    EXPECT_EQ(c.removeTip, "Remove plan.pdf");
}

} // namespace
} // namespace Velto
