/*
 * Checks the copied texts, Markdown, web addresses and export file names made from a note. Seeded
 * notes are decoded from JSON and their texts compared with golden files, with date, zone and
 * language pinned, while small notes written inline each test one rule. Exports go through a
 * simulated save dialog into a temporary folder, so both what the dialog was asked and what
 * reached the disk can be checked. With VELTO_UPDATE_GOLDEN set, the golden comparisons turn into
 * writes, so such a run says nothing about whether the texts are right.
 */
#include "Backend/Backend.h"
#include "Features/Notes/NoteText.h"

#include "NoteSeed.h"
#include "Platform/Sim/SimSaveDialog.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonDocument>
#include <QtCore/QTemporaryDir>

using namespace Velto;

namespace {

// Goes through JSON bytes and the response decoder instead of filling in a note by hand, so the
// golden texts also depend on decoding.
NoteDetailResponse seeded(const QString &id)
{
    const QJsonObject answer = Standin::seededNoteDetails().value(id);
    return NoteDetailResponse::decode(QJsonDocument(answer).toJson());
}

// Single quotes stand in for double ones to keep the JSON readable in a C++ literal, so the text
// cannot hold an apostrophe. The id and status are put in last and replace any given in the JSON.
NoteDetail note(const char *json)
{
    QJsonObject object = QJsonDocument::fromJson(QByteArray(json).replace('\'', '"')).object();
    object.insert(QStringLiteral("id"), QStringLiteral("n"));
    object.insert(QStringLiteral("status"), QStringLiteral("ready"));
    return NoteDetail::fromJson(object);
}

// Friday 15 March 2024, 16:05 in Berlin, American English.
DateLabels::Context pinned()
{
    // Berlin is still on winter time in mid-March, one hour ahead of UTC, so 15:05 here is 16:05
    // there.
    return DateLabels::Context{QLocale(QStringLiteral("en_US")), QTimeZone("Europe/Berlin"),
                               QDateTime(QDate(2024, 3, 15), QTime(15, 5), Qt::UTC)};
}

QString golden(const QString &name)
{
    // The folder has to be defined by the build as a string literal, since it is joined with the
    // slash at compile time.
    return QStringLiteral(VELTO_GOLDEN_DIR "/") + name;
}

// Compares with the golden file; VELTO_UPDATE_GOLDEN=1 writes it instead.
void expectGolden(const QString &name, const QString &actual)
{
    QFile file(golden(name));
    // Being set is what counts, not the value: 0 or an empty value also rewrites the files.
    if (qEnvironmentVariableIsSet("VELTO_UPDATE_GOLDEN")) {
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << name.toStdString();
        file.write(actual.toUtf8());
        return;
    }
    // A failed assertion leaves only this function, so the caller still goes on to compare the
    // note's other files.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "missing golden " << name.toStdString();
    EXPECT_EQ(actual, QString::fromUtf8(file.readAll())) << name.toStdString();
}

} // namespace

class Golden : public ::testing::TestWithParam<const char *> {};

// The id names the seeded note and is also the stem of its four golden files.
TEST_P(Golden, CopiedTextsAndMarkdownOfSeededNotes)
{
    const QString id = QString::fromLatin1(GetParam());
    const NoteDetailResponse r = seeded(id);
    const QList<NoteSpeaker> speakers = r.speakers.value_or(QList<NoteSpeaker>());
    // The pinned context keeps anything these two texts say about dates the same from one day and
    // machine to the next.
    expectGolden(id + QStringLiteral(".notes.txt"), NoteText::notes(r.note, speakers, pinned()));
    expectGolden(id + QStringLiteral(".actions.txt"), NoteText::actionItems(r.note, pinned()));
    expectGolden(id + QStringLiteral(".transcript.txt"), NoteText::transcript(r.note, speakers));
    expectGolden(id + QStringLiteral(".md"), NoteText::markdown(r.note, speakers));
}

// An id added here needs its four golden files, which a run with the update variable set will
// write.
INSTANTIATE_TEST_SUITE_P(Seeded, Golden,
                         ::testing::Values("note_ada_1", "note_ada_2", "note_grace_1", "note_degraded", "note_empty",
                                           "note_untitled", "note_failed_extraction", "note_filename"));

TEST(NoteText, WebUrlKeepsTheIdOneSegmentUnderTheConfiguredBase)
{
    const QUrl base(QStringLiteral("https://app.velto.test"));
    EXPECT_EQ(NoteText::webURL(QStringLiteral("note_1"), base).toString(QUrl::FullyEncoded),
              u"https://app.velto.test/dashboard/notes/note_1");
    // Left as they are, the slash would start a new segment, the question mark a query and the
    // hash a fragment, and the percent sign would read as an escape.
    EXPECT_EQ(NoteText::webURL(QStringLiteral("a/b c?#%"), base).toString(QUrl::FullyEncoded),
              u"https://app.velto.test/dashboard/notes/a%2Fb%20c%3F%23%25");
    // A path in the base is kept, and the note's path is added after it.
    EXPECT_EQ(NoteText::webURL(QStringLiteral("x"), QUrl(QStringLiteral("http://127.0.0.1:9000/web"))).toString(),
              u"http://127.0.0.1:9000/web/dashboard/notes/x");
    // Dots are not changed by percent-encoding, so these ids would be resolved as path steps and
    // lead to another page; an empty id would name no note. All three give an empty URL.
    EXPECT_TRUE(NoteText::webURL(QStringLiteral(".."), base).isEmpty());
    EXPECT_TRUE(NoteText::webURL(QStringLiteral("."), base).isEmpty());
    EXPECT_TRUE(NoteText::webURL(QString(), base).isEmpty());
    EXPECT_EQ(NoteText::webHost(base), u"app.velto.test");
}

TEST(NoteText, WebUrlFollowsTheConfiguredWebBase)
{
    // This base ends in a slash, which must not double up with the one before "dashboard".
    const Backend::BaseUrls urls(QUrl(QStringLiteral("http://127.0.0.1:1")),
                                 QUrl(QStringLiteral("https://web.example.test/")));
    EXPECT_EQ(NoteText::webURL(QStringLiteral("n7"), urls.web).toString(),
              u"https://web.example.test/dashboard/notes/n7");
    EXPECT_EQ(NoteText::webHost(urls.web), u"web.example.test");
}

TEST(NoteText, ExportFileNames)
{
    const QString sixtyOne = QString(61, u'a');
    // Letters of any script, their marks, digits, spaces, hyphens and underscores stay; the rest
    // is dropped with nothing in its place, so the rocket leaves two spaces behind. If nothing is
    // left, the name is "note". The cut comes at 60 characters and the trim after it: 59 letters,
    // a space and "c" are cut to 59 letters and a space, then lose the space. A letter with its
    // combining mark counts as one, so 60 pairs fit.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("Q3/Q4 review: plan"), QStringLiteral("Q3Q4 review plan.md")},
        {QStringLiteral("v1.2 \U0001F680 launch!"), QStringLiteral("v12  launch.md")},
        {QStringLiteral("/:.!?"), QStringLiteral("note.md")},
        {QStringLiteral(
             "Caf\u00e9 Z\u00fcrich \u6771\u4eac \u043f\u043b\u0430\u043d \u0928\u092e\u0938\u094d\u0924\u0947"),
         QStringLiteral(
             "Caf\u00e9 Z\u00fcrich \u6771\u4eac \u043f\u043b\u0430\u043d \u0928\u092e\u0938\u094d\u0924\u0947.md")},
        {QStringLiteral("e\u0301t\u00e9_report-final"), QStringLiteral("e\u0301t\u00e9_report-final.md")},
        {sixtyOne, QString(60, u'a') + QStringLiteral(".md")},
        {QString(59, u'b') + QStringLiteral(" c"), QString(59, u'b') + QStringLiteral(".md")},
        // Sixty characters of which each is a letter and a combining mark.
        {QStringLiteral("e\u0301").repeated(61), QStringLiteral("e\u0301").repeated(60) + QStringLiteral(".md")},
        {QStringLiteral("\u00a0 Plan \u00a0"), QStringLiteral("Plan.md")},
    };
    for (const auto &[title, expected] : cases) {
        NoteDetail n = note("{}");
        n.title = title;
        EXPECT_EQ(NoteText::exportFileName(n), expected) << title.toStdString();
    }
}

TEST(NoteText, ExportFileNameOfTheSeededNoteKeepsEveryScript)
{
    EXPECT_EQ(
        NoteText::exportFileName(seeded(QStringLiteral("note_filename")).note),
        QStringLiteral(
            "Q3Q4 review plan  Caf\u00e9 Z\u00fcrich  \u6771\u4eac \u043f\u043b\u0430\u043d\u0451\u0440\u043a\u0430 "
            "\u0928\u092e\u0938\u094d\u0924\u0947.md"));
}

TEST(NoteText, ExportTitleFallsBackToTheFirstTakeaway)
{
    // A title of spaces counts as none, and only the lead of the split takeaway is used. The
    // doubled backslash leaves the escape for the JSON parser to read.
    EXPECT_EQ(NoteText::exportTitle(note("{'title': '   ', 'summaryBullets': ['Budget \\u2014 approved for Q3']}")),
              u"Budget");
    EXPECT_EQ(NoteText::exportFileName(note("{'title': '   ', 'summaryBullets': ['Budget \\u2014 approved for Q3']}")),
              u"Budget.md");
    EXPECT_EQ(NoteText::exportTitle(note("{'summaryBullets': ['No split here']}")), u"No split here");
    // Only the first takeaway is considered: when it is empty, the second is not tried.
    EXPECT_EQ(NoteText::exportTitle(note("{'summaryBullets': ['', 'Second: x']}")), u"Untitled recording");
    EXPECT_EQ(NoteText::exportFileName(note("{}")), u"Untitled recording.md");
}

TEST(NoteText, ANoteWithOnlyATitle)
{
    const NoteDetail n = note("{'title': 'Sync'}");
    // The copied text has no line end after the title, while the Markdown closes its heading line.
    EXPECT_EQ(NoteText::notes(n, {}), u"Sync");
    EXPECT_EQ(NoteText::markdown(n, {}), u"# Sync\n");
    EXPECT_EQ(NoteText::actionItems(n), QString());
    EXPECT_EQ(NoteText::transcript(n, {}), QString());
}

TEST(NoteText, ExportWritesThroughTheDialog)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const NoteDetailResponse r = seeded(QStringLiteral("note_ada_1"));
    const QList<NoteSpeaker> speakers = *r.speakers;
    Platform::Sim::SimSaveDialog dialog;
    // The dialog hands back this path as the user's choice and records the name and extension it
    // was offered.
    dialog.answer = dir.filePath(QStringLiteral("chosen.md"));
    EXPECT_TRUE(NoteText::exportMarkdown(r.note, speakers, dialog));
    EXPECT_EQ(dialog.suggestedNames, QStringList{QStringLiteral("Bernoulli numbers review.md")});
    EXPECT_EQ(dialog.extensions, QStringList{QStringLiteral("md")});
    QFile written(*dialog.answer);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // Bytes are compared, so the file must be plain UTF-8 with no mark in front and no converted
    // line ends.
    EXPECT_EQ(written.readAll(), NoteText::markdown(r.note, speakers).toUtf8());
}

TEST(NoteText, ExportCancelledOrUnwritableWritesNothing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const NoteDetail n = seeded(QStringLiteral("note_ada_2")).note;
    Platform::Sim::SimSaveDialog dialog;

    // No answer means the user cancelled.
    dialog.answer.reset();
    EXPECT_FALSE(NoteText::exportMarkdown(n, {}, dialog));
    EXPECT_TRUE(QDir(dir.path()).isEmpty());

    // A folder that does not exist, and a path that is a folder.
    dialog.answer = dir.filePath(QStringLiteral("missing/note.md"));
    EXPECT_FALSE(NoteText::exportMarkdown(n, {}, dialog));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("taken.md")));
    dialog.answer = dir.filePath(QStringLiteral("taken.md"));
    EXPECT_FALSE(NoteText::exportMarkdown(n, {}, dialog));
    // The folder made above is all there is, so the failed export did not create the missing
    // folder or leave part of a file behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("taken.md")});
    EXPECT_TRUE(QDir(dir.filePath(QStringLiteral("taken.md"))).isEmpty());
    // The dialog was asked all three times, so the two bad paths failed after the user's choice
    // and not before it.
    EXPECT_EQ(dialog.suggestedNames.size(), 3);
}
