#include "Models/NoteSummary.h"

#include "Core/Json/JsonDecode.h"

#include <gtest/gtest.h>

using namespace Velto;

namespace {
NoteSummary decodeNote(const char *json)
{
    return Json::decode<NoteSummary>(json);
}
} // namespace

TEST(NoteSummary, DecodesStrictlyAndComparesEveryField)
{
    const NoteSummary n = decodeNote(R"({"id":"n1","status":"READY","createdAt":1736900000123,"extra":1})");
    EXPECT_EQ(n.noteStatus(), NoteStatus::unknown);
    EXPECT_TRUE(inFlight(n.noteStatus()));
    EXPECT_EQ(n.createdAt, 1736900000123LL);
    EXPECT_THROW(decodeNote(R"({"id":"n1","status":"ready","createdAt":"2025-01-01T00:00:00Z"})"), Json::DecodingError);
    EXPECT_THROW(decodeNote(R"({"id":"n1","createdAt":1})"), Json::DecodingError);
    NoteSummary other = n;
    other.openItemsCount = 2;
    EXPECT_NE(n, other);
}

TEST(NoteSummary, MetaLineAndTitle)
{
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
    n.title = QStringLiteral("   ");
    EXPECT_EQ(n.displayTitle(), QStringLiteral("Untitled recording"));
    n.title = QStringLiteral("  Weekly sync ");
    EXPECT_EQ(n.displayTitle(), QStringLiteral("Weekly sync"));
}

TEST(NoteSummary, HeardNothingOnlyForSilentFailures)
{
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
