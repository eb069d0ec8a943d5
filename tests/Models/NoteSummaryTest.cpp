/*
 * Checks how note summaries are read from JSON and what is then derived from their fields: status,
 * meta line, title, silent failure and platform. The first and last tests go through the JSON
 * decoder, where a wrong type throws; the tests between them fill a default-built NoteSummary by
 * hand and query it. Status text is kept as it came and interpreted when asked for, so an
 * unfamiliar spelling changes the answer without failing the decode.
 */
#include "Models/NoteSummary.h"

#include "Core/Json/JsonDecode.h"

#include <gtest/gtest.h>

using namespace Velto;

namespace {
// Lets a DecodingError pass through to the caller, which the EXPECT_THROW checks depend on.
NoteSummary decodeNote(const char *json)
{
    return Json::decode<NoteSummary>(json);
}
} // namespace

TEST(NoteSummary, DecodesStrictlyAndComparesEveryField)
{
    // The unlisted key is ignored, and "READY" decodes as text but matches no status because the
    // comparison is case-sensitive. An unknown status still counts as in flight.
    const NoteSummary n = decodeNote(R"({"id":"n1","status":"READY","createdAt":1736900000123,"extra":1})");
    EXPECT_EQ(n.noteStatus(), NoteStatus::unknown);
    EXPECT_TRUE(inFlight(n.noteStatus()));
    EXPECT_EQ(n.createdAt, 1736900000123LL);
    // A date must be a JSON number here, so ISO text throws. A missing status throws too, unlike a
    // status with an unfamiliar spelling.
    EXPECT_THROW(decodeNote(R"({"id":"n1","status":"ready","createdAt":"2025-01-01T00:00:00Z"})"), Json::DecodingError);
    EXPECT_THROW(decodeNote(R"({"id":"n1","createdAt":1})"), Json::DecodingError);
    // The copy differs in one field alone, so the check fails if equality ever leaves out
    // openItemsCount.
    NoteSummary other = n;
    other.openItemsCount = 2;
    EXPECT_NE(n, other);
}

TEST(NoteSummary, MetaLineAndTitle)
{
    // Minutes are rounded down: 754'000 ms is 12.57 minutes and shows 12, and 119'999 ms shows 1.
    // Anything below 60'000, negative values included, reads "under a minute", and an hour stays
    // "60 min". A known platform wins over the dictation source. The unmatched "Zoom" adds no
    // label, and "Recording" appears when neither a label nor a duration is there.
    const struct {
        std::optional<QString> platform;
        std::optional<QString> source;
        std::optional<qint64> durationMs;
        const char *meta;
    } rows[] = {
        {QStringLiteral("zoom"), {}, 754'000, "Zoom · 12 min"},
        {{}, {}, 45'000, "under a minute"},
        {{}, {}, {}, "Recording"},
        {QStringLiteral("google_meet"), {}, {}, "Google Meet"},
        {QStringLiteral("meet"), QStringLiteral("dictation"), 60'000, "Google Meet · 1 min"},
        {{}, QStringLiteral("dictation"), 119'999, "Dictation · 1 min"},
        {QStringLiteral("Zoom"), {}, 3'600'000, "60 min"},
        {{}, {}, 59'999, "under a minute"},
        {{}, {}, -5, "under a minute"},
    };
    for (const auto &row : rows) {
        NoteSummary n;
        n.meetingPlatform = row.platform;
        n.source = row.source;
        n.durationMs = row.durationMs;
        EXPECT_EQ(n.meta(), QString::fromUtf8(row.meta));
    }
    NoteSummary n;
    // A title of nothing but spaces counts as no title.
    n.title = QStringLiteral("   ");
    EXPECT_EQ(n.displayTitle(), QStringLiteral("Untitled recording"));
    n.title = QStringLiteral("  Weekly sync ");
    EXPECT_EQ(n.displayTitle(), QStringLiteral("Weekly sync"));
}

TEST(NoteSummary, HeardNothingOnlyForSilentFailures)
{
    // Both conditions must hold: a failed status and one of the two silent reasons. The last row
    // shows that the reason alone is not enough.
    const struct {
        const char *status;
        std::optional<QString> reason;
        bool silent;
    } rows[] = {{"failed", QStringLiteral("no_speech"), true},
                {"failed", QStringLiteral("transcript_empty"), true},
                {"failed", {}, false},
                {"failed", QStringLiteral("upload_error"), false},
                {"ready", QStringLiteral("no_speech"), false}};
    for (const auto &row : rows) {
        NoteSummary n;
        n.status = QString::fromLatin1(row.status);
        n.failureReason = row.reason;
        EXPECT_EQ(n.heardNothing(), row.silent) << row.status;
    }
}

TEST(NoteSummary, StatusReadsOnlyExactSpellings)
{
    // Only "ready" and "failed" end the work. Unfamiliar or empty text maps to unknown, which is
    // in flight, so a status added by the service later reads as still running.
    const struct {
        const char *raw;
        NoteStatus status;
        bool inFlight;
    } rows[] = {{"uploading", NoteStatus::uploading, true},
                {"uploaded", NoteStatus::uploaded, true},
                {"transcribing", NoteStatus::transcribing, true},
                {"extracting", NoteStatus::extracting, true},
                {"embedding", NoteStatus::embedding, true},
                {"relating", NoteStatus::relating, true},
                {"ready", NoteStatus::ready, false},
                {"failed", NoteStatus::failed, false},
                {"unknown", NoteStatus::unknown, true},
                {"READY", NoteStatus::unknown, true},
                {"archived", NoteStatus::unknown, true},
                {"", NoteStatus::unknown, true}};
    for (const auto &row : rows) {
        NoteSummary n;
        n.status = QString::fromLatin1(row.raw);
        EXPECT_EQ(n.noteStatus(), row.status) << row.raw;
        EXPECT_EQ(inFlight(n.noteStatus()), row.inFlight) << row.raw;
        // Spellings without a status of their own give an empty optional, which must not be
        // dereferenced; the others must turn back into the same text.
        if (noteStatusFromRaw(n.status)) {
            EXPECT_EQ(rawValue(*noteStatusFromRaw(n.status)), n.status);
        }
    }
}

TEST(NoteSummary, PlatformFromTheServiceThenTheRecordingThenTheTitle)
{
    using P = NotePlatform;
    // In both lookups nullopt means "no answer, ask the next one", while P::mic is an answer and
    // ends the search.
    LocalOrigins origins;
    origins.recording = [](const QString &id) -> std::optional<P> {
        if (id == u"rec-mic")
            return P::mic; // a known recording of no platform still decides
        if (id == u"rec-slack")
            return P::slack;
        return std::nullopt;
    };
    origins.title = [](const QString &title) -> std::optional<P> {
        // The explicit std::optional gives both branches a common type; a bare P::zoom beside
        // std::nullopt would not compile.
        return title == u"Zoom call" ? std::optional(P::zoom) : std::nullopt;
    };
    // A recognised platform comes first, then the dictation source. Unrecognised text such as
    // "discord" is passed over, so "rec-slack" gets its answer from the recording lookup before
    // the title is tried. With no answer anywhere the result is mic.
    const struct {
        const char *id;
        std::optional<QString> platform;
        std::optional<QString> source;
        std::optional<QString> title;
        P expected;
    } rows[] = {
        {"a", QStringLiteral("google_meet"), {}, {}, P::meet},
        {"a", QStringLiteral("meet"), QStringLiteral("dictation"), {}, P::meet},
        {"a", QStringLiteral("zoom"), QStringLiteral("dictation"), {}, P::zoom},
        {"a", QStringLiteral("ms_teams"), {}, {}, P::teams},
        {"a", QStringLiteral("teams"), {}, {}, P::teams},
        {"a", QStringLiteral("webex"), {}, {}, P::webex},
        {"a", QStringLiteral("whatsapp"), {}, {}, P::whatsapp},
        {"a", QStringLiteral("slack"), {}, {}, P::slack},
        {"a", QStringLiteral("facetime"), {}, {}, P::facetime},
        {"a", QStringLiteral("Zoom"), QStringLiteral("dictation"), {}, P::dictation},
        {"a", {}, QStringLiteral("dictation"), QStringLiteral("Zoom call"), P::dictation},
        {"a", QStringLiteral("discord"), {}, {}, P::mic},
        {"rec-slack", QStringLiteral("discord"), {}, QStringLiteral("Zoom call"), P::slack},
        {"rec-mic", {}, {}, QStringLiteral("Zoom call"), P::mic},
        {"a", {}, {}, QStringLiteral("Zoom call"), P::zoom},
        {"a", {}, {}, QStringLiteral("Weekly"), P::mic},
    };
    for (const auto &row : rows) {
        NoteSummary n;
        n.id = QString::fromLatin1(row.id);
        n.meetingPlatform = row.platform;
        n.source = row.source;
        n.title = row.title;
        EXPECT_EQ(n.platform(origins), row.expected) << row.id << " " << row.platform.value_or("-").toStdString();
    }
    // The same note gives two lines: with the lookups its title yields Zoom, without them just the
    // duration is left.
    NoteSummary titled;
    titled.id = QStringLiteral("a");
    titled.title = QStringLiteral("Zoom call");
    titled.durationMs = 754'000;
    EXPECT_EQ(titled.meta(origins), QStringLiteral("Zoom · 12 min"));
    EXPECT_EQ(titled.meta(), QStringLiteral("12 min")) << "no local knowledge: a plain recording";
}

TEST(NotesList, OneBadItemFailsThePage)
{
    // The second item's status "x" is unfamiliar but still text, so the page decodes.
    const NotesList page = Json::decode<NotesList>(
        R"({"items":[{"id":"a","status":"ready","createdAt":1},{"id":"b","status":"x","createdAt":2}],"nextCursor":"c2"})");
    ASSERT_EQ(page.items.size(), 2);
    EXPECT_EQ(page.nextCursor, QStringLiteral("c2"));
    // Several rows put a good item first to show that no partial page is returned. An optional
    // field is still strict about its type: durationMs may be missing, but "12" as text throws. A
    // page without items throws as well.
    const char *bad[] = {
        R"({"items":[{"id":"a","status":"ready","createdAt":1},{"id":"b","status":"ready","createdAt":"2026-01-15T09:00:00Z"}]})",
        R"({"items":[{"id":"a","status":"ready","createdAt":1},{"id":"b","status":null,"createdAt":2}]})",
        R"({"items":[{"id":"a","status":"ready","createdAt":1.5}]})",
        R"({"items":[{"id":"a","status":"ready","createdAt":1,"durationMs":"12"}]})",
        R"({"nextCursor":"c2"})",
    };
    for (const char *json : bad)
        EXPECT_THROW(Json::decode<NotesList>(json), Json::DecodingError) << json;
}
