/*
 * Checks the values a decoded note offers for display: title, labels, people, due dates, takeaways
 * and clock times, along with the text helpers in TextUnits. Most notes are built from a few JSON
 * keys with noteWith(), then one method is called and its text compared. Due labels depend on a
 * DateLabels::Context that carries locale, time zone and current time, so the results don't hang
 * on the machine running them. Much of the table data sits right at an edge, such as the sixth and
 * seventh day ahead or 64 and 65 characters.
 */
#include "NoteTestData.h"

#include "Models/TextUnits.h"
#include "NoteSeed.h"

#include <gtest/gtest.h>

using namespace Velto;
using namespace Velto::Testing;

namespace {
// B is listed twice on purpose, first with an empty name. The lookup stops at that first entry, so
// B shows as Speaker B and not as Later Name. The entry without a label must match no one, not
// even an empty label.
const QList<NoteSpeaker> kSpeakers{
    {QStringLiteral("A"), QStringLiteral("spk_a"), QStringLiteral("Ada Lovelace")},
    {QStringLiteral("B"), std::nullopt, QString()},
    {QStringLiteral("B"), std::nullopt, QStringLiteral("Later Name")},
    {std::nullopt, std::nullopt, QStringLiteral("Nobody")},
};
} // namespace

TEST(NoteDetailValues, DisplayTitleTrimsBlanksOnly)
{
    EXPECT_EQ(noteWith("{}").displayTitle(), u"Untitled recording");
    EXPECT_EQ(noteWith("{'title': ' \\t '}").displayTitle(), u"Untitled recording");
    // No-break and ideographic spaces count as blanks just like a space or tab. A line break
    // doesn't, so the next check keeps the leading one and loses only the trailing space.
    EXPECT_EQ(noteWith("{'title': '\\u00a0 Plan \\u3000'}").displayTitle(), u"Plan");
    EXPECT_EQ(noteWith("{'title': '\\nPlan '}").displayTitle(), u"\nPlan");
}

TEST(NoteDetailValues, ReadOnlyLabel)
{
    struct Case {
        const char *note;
        std::optional<QString> label;
    };
    // The owner's note has no label. Otherwise the name is used, and an empty name falls back to
    // the email. For workspace_admin with neither, the text ends in someone; for other access
    // values an empty email stays empty and leaves "Shared by " with its trailing space. The
    // comparison with owner is case-sensitive, so Owner counts as another kind of access, and a
    // name of one space is used as it is.
    const Case cases[] = {
        {"{}", std::nullopt},
        {"{'access': 'owner', 'ownerName': 'X'}", std::nullopt},
        {"{'access': 'workspace_admin', 'ownerName': '', 'ownerEmail': null}",
         QStringLiteral("Workspace note \u00b7 someone")},
        {"{'access': 'workspace_admin', 'ownerName': 'Ann', 'ownerEmail': 'a@x'}",
         QStringLiteral("Workspace note \u00b7 Ann")},
        {"{'access': 'viewer', 'ownerEmail': ''}", QStringLiteral("Shared by ")},
        {"{'access': 'editor', 'ownerName': '', 'ownerEmail': 'b@x'}", QStringLiteral("Shared by b@x")},
        {"{'access': 'Owner', 'ownerName': ' '}", QStringLiteral("Shared by  ")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(noteWith(c.note).readOnlyLabel(), c.label) << c.note;
}

TEST(NoteDetailValues, CanReshape)
{
    EXPECT_TRUE(noteWith("{'abstract': 'a'}").canReshape());
    EXPECT_FALSE(noteWith("{'abstract': ''}").canReshape());
    EXPECT_FALSE(noteWith("{}").canReshape());
    // A skipped reason blocks reshaping by being present at all, even as an empty string.
    EXPECT_FALSE(noteWith("{'abstract': 'a', 'summarySkippedReason': ''}").canReshape());
    EXPECT_FALSE(noteWith("{'abstract': 'a', 'status': 'extracting'}").canReshape());
}

TEST(NoteDetailValues, LanguageLabelTableAndFallback)
{
    struct Case {
        const char *note;
        std::optional<QString> label;
    };
    // The transcript's language goes before the note's. An empty one still counts as given, so the
    // result is no label rather than Hindi; the note's value is used when the transcript has no
    // language key. Known codes match in any case, but an underscore and a hyphen are not
    // interchangeable everywhere: EN_GB is known, en-gb is not. Unknown codes get a capital first
    // character and lower case for the rest, so PT-BR becomes Pt-br.
    const Case cases[] = {
        {"{}", std::nullopt},
        {"{'language': 'en'}", QStringLiteral("English")},
        {"{'transcriptJson': {'language': 'EN-US'}, 'language': 'hi'}", QStringLiteral("English")},
        {"{'transcriptJson': {'language': ''}, 'language': 'hi'}", std::nullopt},
        {"{'transcriptJson': {}, 'language': 'hi'}", QStringLiteral("Hindi")},
        {"{'language': 'EN_GB'}", QStringLiteral("English")},
        {"{'language': 'english'}", QStringLiteral("English")},
        {"{'language': 'Hindi'}", QStringLiteral("Hindi")},
        {"{'language': 'HI_EN'}", QStringLiteral("Hinglish")},
        {"{'language': 'hi-en'}", QStringLiteral("Hinglish")},
        {"{'language': 'hinglish'}", QStringLiteral("Hinglish")},
        {"{'language': 'ES'}", QStringLiteral("Spanish")},
        {"{'language': 'spanish'}", QStringLiteral("Spanish")},
        {"{'language': 'fr'}", QStringLiteral("Fr")},
        {"{'language': 'en-gb'}", QStringLiteral("En-gb")},
        {"{'language': 'PT-BR'}", QStringLiteral("Pt-br")},
        // Full case mapping: the sharp s upper-cases to two letters.
        {"{'language': '\\u00dfx'}", QStringLiteral("SSx")},
        {"{'language': '\\u00c9WE'}", QStringLiteral("\u00c9we")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(noteWith(c.note).languageLabel(), c.label) << c.note;
}

TEST(NoteDetailValues, CasingIgnoresTheUsersLocale)
{
    const QLocale before;
    QLocale::setDefault(QLocale(QStringLiteral("tr_TR")));
    const std::optional<QString> label = noteWith("{'language': 'id'}").languageLabel();
    const bool mine = (ActionItem{QStringLiteral("t"), QStringLiteral("ME")}).isMine();
    // The default locale is shared by the whole process, so it goes back before the checks and
    // later tests don't run in Turkish.
    QLocale::setDefault(before);
    EXPECT_EQ(label, QStringLiteral("Id"));
    EXPECT_TRUE(mine);
}

TEST(NoteDetailValues, PrettyAttendee)
{
    // An address is cut at the @, split at dots, underscores, plus signs and hyphens, and each
    // word gets a capital: ops_desk+alerts gives Ops Desk Alerts. Text with a space inside is
    // taken for a written name and is only trimmed, so mary somerville stays in lower case. If
    // nothing but separators is left before the @, as with ..@x, the entry is shown whole. In the
    // street example the sharp s is inside a word and stays.
    const std::pair<const char *, const char *> cases[] = {
        {"sales.team@example.com", "Sales Team"},
        {"ops_desk+alerts@example.com", "Ops Desk Alerts"},
        {"finance", "Finance"},
        {"front-desk", "Front Desk"},
        {"  Mary Somerville ", "Mary Somerville"},
        {"mary somerville", "mary somerville"},
        {"@example.com", "@example.com"},
        {"..@x", "..@x"},
        {"", ""},
        {" \t ", ""},
        {"stra\u00dfe.bau@x", "Stra\u00dfe Bau"},
    };
    for (const auto &[entry, expected] : cases)
        EXPECT_EQ(NoteDetail::prettyAttendee(QString::fromUtf8(entry)), QString::fromUtf8(expected)) << entry;
}

TEST(NoteDetailValues, PrettyAttendeeUpperCasesWholeCharacters)
{
    // "e" with a combining acute is one character; a "-" carrying a mark is
    // no separator.
    EXPECT_EQ(NoteDetail::prettyAttendee(QStringLiteral("e\u0301mile.zola@x")), QStringLiteral("E\u0301mile Zola"));
    EXPECT_EQ(NoteDetail::prettyAttendee(QStringLiteral("a-\u0301b")), QStringLiteral("A-\u0301b"));
}

TEST(NoteDetailValues, PrettyAttendeeSharpS)
{
    // Here the sharp s is the first character, and full case mapping turns that one letter into
    // two.
    EXPECT_EQ(NoteDetail::prettyAttendee(QStringLiteral("\u00dfeta")), QStringLiteral("SSeta"));
}

TEST(NoteDetailValues, SpeakerName)
{
    // You is shown as it is, but just in that exact spelling: you is treated as an ordinary label
    // and gives Speaker you. An empty label gives Speaker without a trailing space.
    const std::pair<const char *, const char *> cases[] = {
        {"You", "You"},     {"A", "Ada Lovelace"}, {"B", "Speaker B"},
        {"C", "Speaker C"}, {"", "Speaker"},       {"you", "Speaker you"},
    };
    for (const auto &[label, expected] : cases)
        EXPECT_EQ(NoteDetail::speakerName(QString::fromUtf8(label), kSpeakers), QString::fromUtf8(expected)) << label;
}

TEST(NoteDetailValues, PeopleCountTurnsByResolvedName)
{
    const NoteDetail n =
        noteWith("{'transcriptJson': {'utterances': [{'speaker': 'A'}, {'speaker': 'B'}, {'speaker': 'A'},"
                 " {'speaker': 'You'}, {'speaker': 'X'}, {'speaker': 'A'}]}}");
    // Two labels share one name. A has three turns and X one, so they merge into a single entry
    // for Sam with 4 turns, while B has no entry here and falls back to Speaker B.
    const QList<NoteSpeaker> twoNames{{QStringLiteral("A"), std::nullopt, QStringLiteral("Sam")},
                                      {QStringLiteral("X"), std::nullopt, QStringLiteral("Sam")}};
    const QList<Speaking> expected{{QStringLiteral("Sam"), 4, false},
                                   {QStringLiteral("Speaker B"), 1, false},
                                   {QStringLiteral("You"), 1, true}};
    EXPECT_EQ(n.people(twoNames), expected);
    EXPECT_TRUE(noteWith("{}").people(twoNames).isEmpty());
    // A transcript of plain text has no turns to count, so it yields no people, the same as no
    // transcript.
    EXPECT_TRUE(noteWith("{'transcriptJson': {'text': 'plain'}}").people(twoNames).isEmpty());
}

TEST(NoteDetailValues, ParticipantsMergeTheThreePasses)
{
    // Names are compared without regard to case or outer blanks. SALES TEAM finds the speaker of
    // that name and adds the role Buyer without changing the spelling. Ann first comes with an
    // empty role, which counts as none, so the later ann can still supply PM. The blank name adds
    // nobody.
    const NoteDetail n = noteWith("{'entities': {'people': [{'name': 'SALES TEAM', 'role': 'Buyer'},"
                                  " {'name': ' Ann ', 'role': ''}, {'name': 'ann', 'role': 'PM'}, {'name': '  '}]}}");
    const QList<NoteSpeaker> speakers{{QStringLiteral("A"), std::nullopt, QStringLiteral(" Sales Team ")},
                                      {QStringLiteral("B"), std::nullopt, std::nullopt},
                                      {QStringLiteral("C"), std::nullopt, QStringLiteral("Bob")}};
    const QStringList attendees{QStringLiteral("sales.team@example.com"), QStringLiteral("carol_king@example.com"),
                                QStringLiteral("BOB"), QString()};
    // The order shows the passes: named speakers first, then people from the entities, then
    // attendees. A speaker without a name gives no entry.
    const QList<Participant> expected{{QStringLiteral("Sales Team"), QStringLiteral("Buyer")},
                                      {QStringLiteral("Bob"), std::nullopt},
                                      {QStringLiteral("Ann"), QStringLiteral("PM")},
                                      {QStringLiteral("Carol King"), std::nullopt}};
    EXPECT_EQ(n.participants(speakers, attendees), expected);
    EXPECT_TRUE(noteWith("{}").participants({}, {}).isEmpty());
}

TEST(NoteDetailValues, ParticipantsOfTheSeededNote)
{
    const NoteDetailResponse r = NoteDetailResponse::decode(
        QJsonDocument(Standin::seededNoteDetails().value(QStringLiteral("note_ada_1"))).toJson());
    const QList<Participant> expected{{QStringLiteral("Ada Lovelace"), QStringLiteral("Analyst")},
                                      {QStringLiteral("Charles Babbage"), QStringLiteral("Engineer")},
                                      {QStringLiteral("Not consulted"), std::nullopt},
                                      {QStringLiteral("Luigi Menabrea"), std::nullopt},
                                      {QStringLiteral("Luigi Menabrea Notes"), std::nullopt},
                                      {QStringLiteral("Mary Somerville"), std::nullopt},
                                      {QStringLiteral("Front Desk"), std::nullopt},
                                      {QStringLiteral("@example.com"), std::nullopt}};
    // The seeded note has to keep both lists, since both optionals are dereferenced here.
    EXPECT_EQ(r.note.participants(*r.speakers, *r.meetingAttendees), expected);
}

TEST(NoteDetailValues, LabelsFallBackToTopics)
{
    // Empty tags are dropped, but a tag of one space is kept, as nothing is trimmed here. Topics
    // stay out as soon as one tag remains.
    EXPECT_EQ(noteWith("{'tags': ['', 'a', ' '], 'topics': ['t']}").labels(),
              (QStringList{QStringLiteral("a"), QStringLiteral(" ")}));
    EXPECT_EQ(noteWith("{'tags': ['', ''], 'topics': ['', 't']}").labels(), QStringList{QStringLiteral("t")});
    // Tags that can't be decoded count as no tags, so the topics step in.
    EXPECT_EQ(noteWith("{'tags': 'broken', 'topics': '[\\'t\\']'}").labels(), QStringList{QStringLiteral("t")});
    EXPECT_TRUE(noteWith("{}").labels().isEmpty());
}

TEST(NoteDetailValues, OpenCountClosesOnlyExactDone)
{
    // Five items with one exact done leave 4 open. Done with a capital, done with a trailing space
    // and a missing status all count as open.
    EXPECT_EQ(noteWith("{'actionItems': [{'text': 'a', 'status': 'open'}, {'text': 'b', 'status': 'Done'},"
                       " {'text': 'c'}, {'text': 'd', 'status': 'done'}, {'text': 'e', 'status': 'done '}]}")
                  .openCount(),
              4);
    EXPECT_EQ(noteWith("{}").openCount(), 0);
    // The second item lacks its text, which makes the whole list unreadable, so even the valid
    // item isn't counted.
    EXPECT_EQ(noteWith("{'actionItems': [{'text': 'a'}, {}]}").openCount(), 0);
}

TEST(NoteDetailValues, FailureText)
{
    struct Case {
        const char *note;
        std::optional<QString> text;
    };
    // Text appears only for the exact status failed; a reason without it is ignored. Two reasons
    // share one sentence, and an unknown reason is shown in brackets. An empty reason counts as
    // unknown, not as absent, hence the empty pair of brackets.
    const Case cases[] = {
        {"{'failureReason': 'no_speech'}", std::nullopt},
        {"{'status': 'Failed'}", std::nullopt},
        {"{'status': 'failed'}", QStringLiteral("Processing failed")},
        {"{'status': 'failed', 'failureReason': 'upload_incomplete'}", QStringLiteral("The upload did not finish")},
        {"{'status': 'failed', 'failureReason': 'no_speech'}", QStringLiteral("No speech was heard")},
        {"{'status': 'failed', 'failureReason': 'transcript_empty'}", QStringLiteral("No speech was heard")},
        {"{'status': 'failed', 'failureReason': 'extraction_degraded'}",
         QStringLiteral("The notes could not be written")},
        {"{'status': 'failed', 'failureReason': 'gpu_timeout'}", QStringLiteral("Processing failed (gpu_timeout)")},
        {"{'status': 'failed', 'failureReason': ''}", QStringLiteral("Processing failed ()")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(noteWith(c.note).failureText(), c.text) << c.note;
}

TEST(NoteDetailValues, IsMine)
{
    // Case is ignored but blanks are not, so " you" is someone else. An empty or missing assignee
    // is nobody's, not the user's.
    const std::pair<std::optional<QString>, bool> cases[] = {
        {QStringLiteral("You"), true},   {QStringLiteral("ME"), true},    {QStringLiteral("me"), true},
        {QStringLiteral(" you"), false}, {QStringLiteral("your"), false}, {QString(), false},
        {std::nullopt, false},
    };
    for (const auto &[assignee, mine] : cases) {
        ActionItem item;
        item.assignee = assignee;
        EXPECT_EQ(item.isMine(), mine) << assignee.value_or(QStringLiteral("<none>")).toStdString();
    }
}

namespace {
// Friday 15 March 2024, 16:05 in Berlin.
DateLabels::Context berlin(const char *locale = "en_US",
                           const QDateTime &now = QDateTime(QDate(2024, 3, 15), QTime(15, 5), Qt::UTC))
{
    // Berlin is one hour ahead of UTC on the days used here, as summer time hasn't begun, so 15:05
    // UTC is 16:05 there.
    return DateLabels::Context{QLocale(QString::fromLatin1(locale)), QTimeZone("Europe/Berlin"), now};
}

// A null pointer leaves the field unset, while an empty text sets it to an empty string. The table
// below uses both, because an empty hint must also end up as no label.
ActionItem due(const char *date, const char *hint = nullptr)
{
    ActionItem item;
    item.text = QStringLiteral("t");
    if (date)
        item.dueDate = QString::fromLatin1(date);
    if (hint)
        item.dueHint = QString::fromLatin1(hint);
    return item;
}
} // namespace

struct DueCase {
    const char *date;
    const char *hint;
    const char *locale;
    std::optional<QString> label;
    bool today;
};

class DueLabels : public ::testing::TestWithParam<DueCase> {};

TEST_P(DueLabels, AcrossTheWeeksEdges)
{
    const DueCase &c = GetParam();
    const ActionItem item = due(c.date, c.hint);
    EXPECT_EQ(item.dueLabel(berlin(c.locale)), c.label) << (c.date ? c.date : "<none>");
    // Checked apart from the label, as the word shown for today depends on neither this flag nor
    // the hint.
    EXPECT_EQ(item.dueIsToday(berlin(c.locale)), c.today);
}

// With today on Friday the 15th, a valid date beats the hint. Up to six days ahead gives a
// weekday, so the 21st is Thu; the 22nd would be Friday again and gets a date instead. Past days
// get a date too, without a year even for the previous December. Month 13, the 30th of February
// and 15.03.2024 aren't accepted as dates, so the hint is shown if there is one and no label
// otherwise. The locale sets both the words and the order of day and month.
INSTANTIATE_TEST_SUITE_P(Cases, DueLabels,
                         ::testing::Values(DueCase{"2024-03-15", "Friday", "en_US", QStringLiteral("Today"), true},
                                           DueCase{"2024-03-16", nullptr, "en_US", QStringLiteral("Tomorrow"), false},
                                           DueCase{"2024-03-17", nullptr, "en_US", QStringLiteral("Sun"), false},
                                           DueCase{"2024-03-21", nullptr, "en_US", QStringLiteral("Thu"), false},
                                           DueCase{"2024-03-22", nullptr, "en_US", QStringLiteral("Mar 22"), false},
                                           DueCase{"2024-03-14", nullptr, "en_US", QStringLiteral("Mar 14"), false},
                                           DueCase{"2023-12-31", nullptr, "en_US", QStringLiteral("Dec 31"), false},
                                           DueCase{"2024-03-22", nullptr, "en_GB", QStringLiteral("22 Mar"), false},
                                           DueCase{"2024-03-17", nullptr, "de_DE", QStringLiteral("So."), false},
                                           DueCase{"2024-03-22", nullptr, "de_DE", QStringLiteral("22. März"), false},
                                           DueCase{"2024-13-01", "soon", "en_US", QStringLiteral("soon"), false},
                                           DueCase{"2024-02-30", nullptr, "en_US", std::nullopt, false},
                                           DueCase{"15.03.2024", "Friday", "en_US", QStringLiteral("Friday"), false},
                                           DueCase{nullptr, "next week", "en_US", QStringLiteral("next week"), false},
                                           DueCase{nullptr, "", "en_US", std::nullopt, false},
                                           DueCase{nullptr, nullptr, "en_US", std::nullopt, false}));

TEST(DueLabel, TodayFollowsTheTimeZoneAndHoldsLateInTheDay)
{
    // 23:30 UTC is already Saturday in Berlin.
    const auto lateUtc = berlin("en_US", QDateTime(QDate(2024, 3, 15), QTime(23, 30), Qt::UTC));
    EXPECT_EQ(due("2024-03-16").dueLabel(lateUtc), QStringLiteral("Today"));
    EXPECT_EQ(due("2024-03-15").dueLabel(lateUtc), QStringLiteral("Mar 15"));
    // One second before midnight in Berlin. The 16th starts a second later but is still tomorrow,
    // so days are counted by calendar and not by hours passed.
    const auto lastMinute = berlin("en_US", QDateTime(QDate(2024, 3, 15), QTime(22, 59, 59), Qt::UTC));
    EXPECT_EQ(due("2024-03-15").dueLabel(lastMinute), QStringLiteral("Today"));
    EXPECT_EQ(due("2024-03-16").dueLabel(lastMinute), QStringLiteral("Tomorrow"));
    // Six days ahead from just after midnight is a weekday; the seventh a date.
    const auto earlyMorning = berlin("en_US", QDateTime(QDate(2024, 3, 14), QTime(23, 0, 1), Qt::UTC));
    // The context is one second past midnight on the 15th in Berlin. The 22nd begins a second
    // short of seven full days later; rounding the elapsed time down would give six and show a
    // weekday, where counting calendar days gives seven and a date.
    EXPECT_EQ(due("2024-03-21").dueLabel(earlyMorning), QStringLiteral("Thu"));
    EXPECT_EQ(due("2024-03-22").dueLabel(earlyMorning), QStringLiteral("Mar 22"));
}

struct TakeawayCase {
    QString line;
    QString lead;
    // Empty when the line isn't split; the lead then holds the whole line with its blanks
    // untouched.
    std::optional<QString> rest;
};

class Takeaways : public ::testing::TestWithParam<TakeawayCase> {};

TEST_P(Takeaways, SplitAtTheFirstSeparator)
{
    const Takeaway t(GetParam().line);
    EXPECT_EQ(t.lead, GetParam().lead);
    EXPECT_EQ(t.rest, GetParam().rest);
}

namespace {
// 64 and 65 flags: each is one character of four UTF-16 units.
QString flags(int count)
{
    // Two regional indicators join into one flag, and each takes a surrogate pair. So 64 flags are
    // 256 units long, and a limit measured in units would refuse a lead that is still short enough
    // in characters.
    QString out;
    for (int i = 0; i < count; ++i)
        out += QStringLiteral("\U0001F1E9\U0001F1EA");
    return out;
}
} // namespace

// The separator that comes first in the line wins, whichever kind it is: Hiring splits at its
// colon and Plan at its dash, and later separators stay in the rest. A colon needs a space after
// it, which keeps 10:30 together, and a dash needs spaces around it. Both parts are trimmed, and a
// split that would leave either side empty isn't made. The lead may have up to 64 characters, so
// 65 flags stay whole. A line that begins with a web address isn't split at the colon after it.
INSTANTIATE_TEST_SUITE_P(
    Cases, Takeaways,
    ::testing::Values(
        TakeawayCase{QStringLiteral("Budget \u2014 approved for Q3"), QStringLiteral("Budget"),
                     QStringLiteral("approved for Q3")},
        TakeawayCase{QStringLiteral("Hiring: two \u2013 maybe three"), QStringLiteral("Hiring"),
                     QStringLiteral("two \u2013 maybe three")},
        TakeawayCase{QStringLiteral("Plan \u2013 ship: soon"), QStringLiteral("Plan"), QStringLiteral("ship: soon")},
        TakeawayCase{QStringLiteral("  Lead  :   rest "), QStringLiteral("Lead"), QStringLiteral("rest")},
        TakeawayCase{QStringLiteral("No separator here"), QStringLiteral("No separator here"), std::nullopt},
        TakeawayCase{QStringLiteral("Ends with: "), QStringLiteral("Ends with: "), std::nullopt},
        TakeawayCase{QStringLiteral(": starts"), QStringLiteral(": starts"), std::nullopt},
        TakeawayCase{QStringLiteral("http://x.y: link"), QStringLiteral("http://x.y: link"), std::nullopt},
        TakeawayCase{QStringLiteral("Time 10:30 \u2014 call"), QStringLiteral("Time 10:30"), QStringLiteral("call")},
        TakeawayCase{QStringLiteral("dash-no-spaces\u2014x"), QStringLiteral("dash-no-spaces\u2014x"), std::nullopt},
        TakeawayCase{flags(64) + QStringLiteral(": rest"), flags(64), QStringLiteral("rest")},
        TakeawayCase{flags(65) + QStringLiteral(": rest"), flags(65) + QStringLiteral(": rest"), std::nullopt}));

TEST(ClockFromMs, Formats)
{
    // Milliseconds are cut off, not rounded, so 3599999 stays at 59:59. For 3723000 the 3723
    // seconds are 1 hour, 2 minutes and 3 seconds. Hours appear from one hour on, aren't padded
    // and don't wrap at 24 or 100. Negative times show as 0:00.
    const std::pair<qint64, const char *> cases[] = {
        {0, "0:00"},          {999, "0:00"}, {65000, "1:05"},    {3599999, "59:59"},     {3600000, "1:00:00"},
        {3723000, "1:02:03"}, {-1, "0:00"},  {-3600000, "0:00"}, {36000000, "10:00:00"}, {360000000, "100:00:00"},
    };
    for (const auto &[ms, text] : cases)
        EXPECT_EQ(clockFromMs(ms), QString::fromLatin1(text)) << ms;
}

TEST(TextUnits, GraphemesAndBlanks)
{
    // Seven UTF-16 units but three characters: the e with its accent, the thumb with its skin
    // tone, and the a. A prefix of two must therefore keep six units and cut neither pair apart.
    EXPECT_EQ(TextUnits::graphemeCount(QStringLiteral("e\u0301\U0001F44D\U0001F3FDa")), 3);
    EXPECT_EQ(TextUnits::graphemePrefix(QStringLiteral("e\u0301\U0001F44D\U0001F3FDa"), 2),
              QStringLiteral("e\u0301\U0001F44D\U0001F3FD"));
    EXPECT_EQ(TextUnits::trimBlanks(QStringLiteral("\u2003\t x \u00a0")), QStringLiteral("x"));
    EXPECT_EQ(TextUnits::trimBlanks(QStringLiteral("\nx\n")), QStringLiteral("\nx\n"));
}

// A name a sentence embeds can't turn the sentence's rest around.
TEST(TextUnits, NamesThatTurnTextAreIsolated)
{
    // The marks U+2068 and U+2069 open and close an isolate, and they are added only when the name
    // holds right-to-left letters or direction controls; plain names, accents included, come back
    // unchanged. Isolate marks inside the name are removed first, while an override such as U+202E
    // may stay, since the closing mark ends its effect. The last case shows that the choice rests
    // on the name as given: without its mark xy is plain text, yet it is still wrapped.
    const struct {
        QString name;
        QString shown;
    } cases[] = {
        {QStringLiteral("Notes"), QStringLiteral("Notes")},
        {QStringLiteral("caf\u00e9 2.0 (beta)"), QStringLiteral("caf\u00e9 2.0 (beta)")},
        {QString(), QString()},
        {QStringLiteral("\u202Eevil"), QStringLiteral("\u2068\u202Eevil\u2069")},
        {QStringLiteral("\u05e9\u05dc\u05d5\u05dd"), QStringLiteral("\u2068\u05e9\u05dc\u05d5\u05dd\u2069")},
        {QStringLiteral("\u0645\u0631\u062d\u0628\u0627 1"),
         QStringLiteral("\u2068\u0645\u0631\u062d\u0628\u0627 1\u2069")},
        {QStringLiteral("a\u202Bb"), QStringLiteral("\u2068a\u202Bb\u2069")},
        // An isolate of its own would end the one around it early, or keep
        // it open past the name.
        {QStringLiteral("\u2069\u202Eevil"), QStringLiteral("\u2068\u202Eevil\u2069")},
        {QStringLiteral("x\u2067y"), QStringLiteral("\u2068xy\u2069")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TextUnits::isolated(c.name), c.shown) << c.name.toStdString();
}
