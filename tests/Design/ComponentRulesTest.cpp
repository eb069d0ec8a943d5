// What the small components, tiles, chips and pickers show.

#include "Design/Looks.h"
#include "Design/Theme.h"

#include <gtest/gtest.h>

using namespace Velto::Design;

// Several processing steps share one text, so the chip does not change between extracting,
// embedding and relating. An uploaded file already reads as Transcribing, and ready gives an empty
// text because there is nothing left to report.
TEST(StatusChip, TextPerStatus)
{
    const struct {
        const char *status, *text;
    } cases[] = {
        {"uploading", "Uploading"},
        {"uploaded", "Transcribing"},
        {"transcribing", "Transcribing"},
        {"extracting", "Writing notes"},
        {"embedding", "Writing notes"},
        {"relating", "Writing notes"},
        {"ready", ""},
        {"failed", "Needs a look"},
        {"unknown", "Processing"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Looks::statusChipText(QString::fromLatin1(c.status)), QString::fromLatin1(c.text)) << c.status;
}

TEST(Tabs, CountShownOnlyFromOne)
{
    const QVariantMap counts{{QStringLiteral("Open"), 3}, {QStringLiteral("Done"), 0}, {QStringLiteral("Odd"), -2}};
    EXPECT_EQ(Looks::tabCountText(counts, QStringLiteral("Open")), QStringLiteral("3"));
    EXPECT_EQ(Looks::tabCountText(counts, QStringLiteral("Done")), QString());
    EXPECT_EQ(Looks::tabCountText(counts, QStringLiteral("Odd")), QString());
    // "All" has no entry in the map, and a missing count is treated like 0: the text is empty.
    EXPECT_EQ(Looks::tabCountText(counts, QStringLiteral("All")), QString());
}

TEST(Tiles, RadiusAndBorderFollowTheSize)
{
    // The radius is 0.27 of the size, 40 * 0.27 = 10.8, and the border 0.02 of it, 40 * 0.02 =
    // 0.8. Below a size of 25 the border would fall under 0.5 and is held there.
    EXPECT_DOUBLE_EQ(Looks::tileRadius(40), 10.8);
    EXPECT_DOUBLE_EQ(Looks::tileBorder(40), 0.8);
    EXPECT_DOUBLE_EQ(Looks::tileRadius(20), 5.4);
    EXPECT_DOUBLE_EQ(Looks::tileBorder(20), 0.5) << "0.4 is raised to the floor";
}

TEST(PlatformTile, StandInSymbolAndColour)
{
    // The last row repeats the platform of the first with another kind and gets the general symbol
    // and colour, so the special cases apply to the kind "platform" and not to the name alone.
    const struct {
        const char *kind, *platform, *symbol;
        QColor colour;
    } cases[] = {
        {"platform", "dictation", "waveform", QColor(0x8B, 0x6C, 0xF5)},
        {"platform", "mic", "mic.fill", Theme::primary()},
        {"platform", "zoom", "video.fill", Theme::primary()},
        {"app", "dictation", "video.fill", Theme::primary()},
    };
    for (const auto &c : cases) {
        const QString kind = QString::fromLatin1(c.kind), platform = QString::fromLatin1(c.platform);
        EXPECT_EQ(Looks::tileSymbol(kind, platform), QString::fromLatin1(c.symbol)) << c.kind << c.platform;
        EXPECT_EQ(Looks::tileColour(kind, platform), c.colour) << c.kind << c.platform;
    }
}

TEST(BrandTile, LetterOfTheDisplayNameWhenThereIsNoPicture)
{
    // No provider pictures are bundled, so every tile shows its letter.
    EXPECT_EQ(Looks::brandTilePicture(QStringLiteral("slack")), QString());
    // The key begins with a, yet the tile shows J: the letter comes from the display name and not
    // from the key.
    EXPECT_EQ(Looks::brandTileLetter(QStringLiteral("atlassian")), QStringLiteral("J"));
    EXPECT_EQ(Looks::brandTileLetter(QStringLiteral("google")), QStringLiteral("G"));
    // The Google feature cards name their own service, and a provider this
    // app does not know yet its own key, never "the integration".
    EXPECT_EQ(Looks::brandTileLetter(QStringLiteral("gmail")), QStringLiteral("G"));
    EXPECT_EQ(Looks::brandTileLetter(QStringLiteral("drive")), QStringLiteral("G"));
    // With no display name to go by, the key's own first letter is used, in upper case.
    EXPECT_EQ(Looks::brandTileLetter(QStringLiteral("notion")), QStringLiteral("N"));
}

TEST(PersonCircle, PendingWinsOverLit)
{
    // The first argument is lit and the second pending. Pending empties the fill even on a lit
    // circle, and the text colour depends on pending alone.
    EXPECT_EQ(Looks::personFill(true, true), QColor(Qt::transparent));
    EXPECT_EQ(Looks::personText(true), Theme::secondary());
    EXPECT_EQ(Looks::personFill(true, false), Theme::alpha(Theme::primary(), 0.35));
    // The alpha is a float literal because fromRgbF takes floats in Qt 6.
    EXPECT_EQ(Looks::personFill(false, false), QColor::fromRgbF(1, 1, 1, 0.1f));
    EXPECT_EQ(Looks::personText(false), Theme::text());
}

TEST(Chip, OnlyColoursDifferWhenLit)
{
    // Each colour has its own function that takes the lit flag, so all three are checked in both
    // states; a chip that mixed them would be half lit.
    EXPECT_EQ(Looks::chipFill(true), Theme::alpha(Theme::primary(), 0.22));
    EXPECT_EQ(Looks::chipBorder(true), Theme::alpha(Theme::primary(), 0.4));
    EXPECT_EQ(Looks::chipText(true), Theme::text());
    EXPECT_EQ(Looks::chipFill(false), Theme::fill());
    EXPECT_EQ(Looks::chipBorder(false), Theme::hairline());
    EXPECT_EQ(Looks::chipText(false), Theme::secondary());
}

TEST(StatTile, ProgressIsClamped)
{
    // Values outside 0 to 1 become the nearer bound itself, so exact comparison works here.
    EXPECT_EQ(Looks::clampProgress(1.3), 1.0);
    EXPECT_EQ(Looks::clampProgress(-0.2), 0.0);
    EXPECT_EQ(Looks::clampProgress(0.5), 0.5);
}

TEST(MenuPill, ShowsTheMatchingLabelOrTheValueAndChecksOnlyTheMatch)
{
    // Builds an entry as the pill receives it, a map with the keys id and label.
    auto option = [](const char *id, const char *label) {
        return QVariantMap{{QStringLiteral("id"), QString::fromLatin1(id)},
                           {QStringLiteral("label"), QString::fromLatin1(label)}};
    };
    // Two entries share the id "high" on purpose: the pill's text takes the first match, while the
    // rows mark both.
    const QVariantList options{option("low", "Low"), option("high", "High"), option("high", "Second high")};
    EXPECT_EQ(Looks::menuPillText(QStringLiteral("high"), options), QStringLiteral("High"));
    // A value that no option has is shown as it is, so the pill does not go blank, and an empty
    // option list gives the same result.
    EXPECT_EQ(Looks::menuPillText(QStringLiteral("none"), options), QStringLiteral("none"));
    EXPECT_EQ(Looks::menuPillText(QStringLiteral("x"), {}), QStringLiteral("x"));

    const QVariantList rows = Looks::menuPillRows(QStringLiteral("high"), options);
    // Each option gives one row in the same order, duplicates included, with its label under the
    // key title.
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].toMap().value(QStringLiteral("title")).toString(), QStringLiteral("Low"));
    EXPECT_FALSE(rows[0].toMap().value(QStringLiteral("checked")).toBool());
    EXPECT_TRUE(rows[1].toMap().value(QStringLiteral("checked")).toBool());
    EXPECT_TRUE(rows[2].toMap().value(QStringLiteral("checked")).toBool()) << "every matching entry is checked";
    // An unmatched value still gives its text to the pill, but no row may appear chosen.
    for (const QVariant &r : Looks::menuPillRows(QStringLiteral("none"), options))
        EXPECT_FALSE(r.toMap().value(QStringLiteral("checked")).toBool());
}
