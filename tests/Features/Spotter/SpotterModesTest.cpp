/*
 * Exercises SpotterModeStore: what it loads, how the list and the selection change, and what gets
 * written. The list is kept under one defaults key as a JSON array and the selected id under
 * another; the helpers write and read that array without going through a store. A state is
 * therefore seeded first, the store is built over it, and the defaults are compared afterwards. A
 * second store over the same defaults plays the next launch. Adding, updating, removing and
 * resetting save the list, while assigning it as a whole does not.
 */
#include "Features/Spotter/SpotterModes.h"
#include "Platform/UserDefaults.h"

#include <gtest/gtest.h>

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QRegularExpression>
#include <QtTest/QSignalSpy>

using namespace Velto;

namespace {

// These must be the very keys the store uses, because the tests seed and inspect the defaults
// behind its back.
const QString kModes = QStringLiteral("cueModes");
const QString kSelected = QStringLiteral("cueModeID");

// Keeps the order of the list, so comparing two results checks the order of the modes as well as
// which ones are there.
QStringList idsOf(const QList<SpotterMode> &modes)
{
    QStringList out;
    for (const SpotterMode &m : modes)
        out << m.id;
    return out;
}

// The list as it is stored, read back.
QList<SpotterMode> storedModes(const Platform::UserDefaults &defaults)
{
    // An absent key gives an empty list here, just like a stored empty array. Where the difference
    // matters the tests ask defaults.contains() instead.
    QList<SpotterMode> out;
    for (const QJsonValue &v : QJsonDocument::fromJson(defaults.dataValue(kModes).value_or(QByteArray())).array())
        out << SpotterMode::fromJson(v.toObject());
    return out;
}

// A user's mode: the last field, builtIn, is false. Prompt, screen use and notes are fixed, so two
// calls with the same id and name compare equal, which the expected lists rely on.
SpotterMode own(const char *id, const char *name)
{
    return SpotterMode{QString::fromUtf8(id), QString::fromUtf8(name), QStringLiteral("Be terse."), true, {}, false};
}

QByteArray stored(const QList<SpotterMode> &modes)
{
    Json::OrderedArray list;
    for (const SpotterMode &m : modes)
        list.append(m.toJson());
    return list.toJson();
}

} // namespace

TEST(SpotterModes, AFirstLaunchShowsTheSevenTemplatesWithGeneralSelectedAndWritesNoList)
{
    struct Template {
        const char *id;
        const char *name;
        bool useScreen;
        const char *promptStart;
    };
    const Template expected[] = {
        {"general", "General", true, "Help with whatever is on my screen"},
        {"meeting", "Meeting", true, "I am in a meeting."},
        {"sales", "Sales", true, "I am on a sales call."},
        {"support", "Support", true, "I am helping a customer."},
        {"lecture", "Lecture", true, "I am in a lecture or class."},
        {"interview-prep", "Interview prep", true, "Help me prepare for an interview."},
        {"mock-interview", "Mock interview", false, "Run a mock interview for practice."},
    };
    Platform::UserDefaults defaults;
    SpotterModeStore store(&defaults);
    const QList<SpotterMode> modes = store.modes();
    // An ASSERT, since the loop below indexes the modes by the length of the expected table.
    ASSERT_EQ(modes.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(expected[i].id);
        EXPECT_EQ(modes[i].id, QString::fromUtf8(expected[i].id));
        EXPECT_EQ(modes[i].name, QString::fromUtf8(expected[i].name));
        EXPECT_EQ(modes[i].useScreen, expected[i].useScreen);
        EXPECT_TRUE(modes[i].prompt.startsWith(QString::fromUtf8(expected[i].promptStart)));
        EXPECT_TRUE(modes[i].notes.isEmpty());
        EXPECT_TRUE(modes[i].builtIn);
    }
    EXPECT_EQ(modes[0].prompt,
              QStringLiteral("Help with whatever is on my screen or in my conversation. Be brief and direct."));
    EXPECT_EQ(store.selectedID(), QStringLiteral("general"));
    EXPECT_EQ(store.selected().id, QStringLiteral("general"));
    // The templates come from the code while no list is stored, so simply starting must not freeze
    // a copy of them in the defaults.
    EXPECT_FALSE(defaults.contains(kModes));
}

TEST(SpotterModes, LoadingFallsBackToTheTemplatesAndTheFirstMode)
{
    const QList<SpotterMode> mine{own("A1", "Standup"), own("B2", "Pairing")};
    // An empty optional means that the key is not set at all, which is a different case from a
    // stored but unusable value.
    struct Case {
        const char *name;
        std::optional<QByteArray> list;
        std::optional<QString> selection;
        QStringList ids;
        QString selected;
    };
    const QStringList templateIds = idsOf(SpotterModeStore::templates());
    // One bad entry is enough to drop the whole list: the row that lacks a key has no notes, so
    // the templates are used, and its selection "A1", which names no template, falls back to
    // "general".
    const Case cases[] = {
        {"nothing stored", std::nullopt, std::nullopt, templateIds, "general"},
        {"a kept selection", std::nullopt, QStringLiteral("sales"), templateIds, "sales"},
        {"a list that lacks a key",
         QByteArray(R"([{"id":"A1","name":"Standup","prompt":"","useScreen":true,"builtIn":false}])"),
         QStringLiteral("A1"), templateIds, "general"},
        {"a list of the wrong type", QByteArray(R"({"id":"A1"})"), std::nullopt, templateIds, "general"},
        {"not JSON", QByteArray("modes"), std::nullopt, templateIds, "general"},
        {"an empty list", QByteArray("[]"), std::nullopt, templateIds, "general"},
        {"the user's own list", stored(mine), QStringLiteral("B2"), idsOf(mine), "B2"},
        {"a selection whose mode was removed", stored(mine), QStringLiteral("sales"), idsOf(mine), "A1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Platform::UserDefaults defaults;
        if (c.list)
            defaults.set(kModes, *c.list);
        if (c.selection)
            defaults.set(kSelected, *c.selection);
        SpotterModeStore store(&defaults);
        EXPECT_EQ(idsOf(store.modes()), c.ids);
        EXPECT_EQ(store.selectedID(), c.selected);
        EXPECT_EQ(store.selected().id, c.selected);
        // The fallback selection is written at once; the list only on a change.
        EXPECT_EQ(defaults.stringValue(kSelected).value_or(QStringLiteral("general")), c.selected);
        // Loading leaves the stored bytes alone even when they could not be used, so a list that
        // failed to load is not overwritten by a mere start.
        EXPECT_EQ(defaults.dataValue(kModes), c.list);
    }
}

TEST(SpotterModes, AddSelectsANewModeAndEveryEditIsSavedForTheNextLaunch)
{
    Platform::UserDefaults defaults;
    SpotterModeStore store(&defaults);
    QSignalSpy listChanges(&store, &SpotterModeStore::modesChanged);

    const SpotterMode added = store.add();
    // A new id is an upper-case UUID without braces.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"))
                    .match(added.id)
                    .hasMatch())
        << added.id.toStdString();
    EXPECT_EQ(added, (SpotterMode{added.id, QStringLiteral("New mode"), {}, true, {}, false}));
    EXPECT_EQ(store.modes().last(), added);
    EXPECT_EQ(store.selectedID(), added.id);
    EXPECT_EQ(defaults.stringValue(kSelected), added.id);
    EXPECT_EQ(storedModes(defaults), store.modes());
    EXPECT_EQ(listChanges.count(), 1);

    // Notes are cut to 6000 characters as the user sees them; an emoji
    // with a skin tone is one.
    SpotterMode edited = added;
    edited.name = QStringLiteral("Standup");
    // The 5999 letters and the emoji make 6000 visible characters, so just "cut" is dropped. The
    // emoji with its skin tone takes four UTF-16 units, and a cut counted in those units would
    // split it.
    edited.notes = QString(5999, u'n') + QStringLiteral("👍🏽") + QStringLiteral("cut");
    store.update(edited);
    EXPECT_EQ(store.modes().last().notes, QString(5999, u'n') + QStringLiteral("👍🏽"));
    EXPECT_EQ(store.modes().last().name, QStringLiteral("Standup"));

    // A built-in mode stays built in when edited; an unknown id changes nothing.
    SpotterMode sales = store.modes()[2];
    sales.useScreen = false;
    sales.notes = QStringLiteral("Price list: 10 a seat.");
    store.update(sales);
    store.update(own("nobody", "Ghost"));
    EXPECT_EQ(store.modes()[2], sales);
    // The seven templates and the added mode. Updating the unknown id did not append it.
    EXPECT_EQ(store.modes().size(), 8);

    SpotterModeStore relaunched(&defaults);
    EXPECT_EQ(relaunched.modes(), store.modes());
    // Adding the mode selected it, and renaming kept its id, so the saved selection still finds it
    // after the relaunch.
    EXPECT_EQ(relaunched.selected().name, QStringLiteral("Standup"));
}

TEST(SpotterModes, DeletingRemovesOnlyTheUsersModesAndNeverTheLastOne)
{
    Platform::UserDefaults defaults;
    SpotterModeStore store(&defaults);
    const SpotterMode first = store.add();
    const SpotterMode second = store.add();
    ASSERT_EQ(store.selectedID(), second.id);

    store.remove(QStringLiteral("general"));
    store.remove(QStringLiteral("nobody"));
    // Seven templates and two added modes: a built-in mode and an unknown id are both refused.
    EXPECT_EQ(store.modes().size(), 9);

    // Deleting the selected mode selects the first.
    store.remove(second.id);
    EXPECT_EQ(idsOf(store.modes()).indexOf(second.id), -1);
    EXPECT_EQ(store.selectedID(), QStringLiteral("general"));
    EXPECT_EQ(defaults.stringValue(kSelected), QStringLiteral("general"));
    EXPECT_EQ(storedModes(defaults), store.modes());

    // Deleting a mode that is not selected keeps the selection.
    store.setSelectedID(QStringLiteral("lecture"));
    store.remove(first.id);
    EXPECT_EQ(store.modes(), SpotterModeStore::templates());
    EXPECT_EQ(store.selectedID(), QStringLiteral("lecture"));

    // A stored list of the user's modes alone keeps its last one.
    Platform::UserDefaults ownOnly;
    // A list without any built-in mode is the one case where the user could delete down to
    // nothing. Removing "A1" works, and removing "B2" is then refused because it is the last.
    ownOnly.set(kModes, stored({own("A1", "Standup"), own("B2", "Pairing")}));
    SpotterModeStore mine(&ownOnly);
    mine.remove(QStringLiteral("A1"));
    mine.remove(QStringLiteral("B2"));
    EXPECT_EQ(idsOf(mine.modes()), QStringList{QStringLiteral("B2")});
    EXPECT_EQ(mine.selected().id, QStringLiteral("B2"));
    EXPECT_EQ(idsOf(storedModes(ownOnly)), QStringList{QStringLiteral("B2")});
}

TEST(SpotterModes, PuttingTheTemplatesBackRestoresThemInFrontOfTheUsersModes)
{
    Platform::UserDefaults defaults;
    defaults.set(kModes, stored({own("A1", "Standup"), SpotterModeStore::templates()[2], own("B2", "Pairing")}));
    defaults.set(kSelected, QStringLiteral("B2"));
    SpotterModeStore store(&defaults);
    SpotterMode sales = store.modes()[1];
    // Changes name, prompt, screen use and notes, leaving the id alone, so the comparison after
    // the reset shows that each of them is put back.
    sales.name = QStringLiteral("Deals");
    sales.prompt = QStringLiteral("Close it.");
    sales.useScreen = false;
    sales.notes = QStringLiteral("Discount at most 10%.");
    store.update(sales);

    store.resetTemplates();
    QList<SpotterMode> expected = SpotterModeStore::templates();
    // Nine modes in all: the stored sales mode is replaced by its template and not doubled, and
    // the user's two follow in the order they had.
    expected << own("A1", "Standup") << own("B2", "Pairing");
    EXPECT_EQ(store.modes(), expected);
    EXPECT_EQ(store.selectedID(), QStringLiteral("B2"));
    EXPECT_EQ(storedModes(defaults), expected);

    // A selection whose mode is gone falls back to "general".
    Platform::UserDefaults edited;
    SpotterModeStore other(&edited);
    other.setModes({own("A1", "Standup")});
    other.setSelectedID(QStringLiteral("A1"));
    // Replaces the list while "A1" is still selected, which leaves a selection naming no mode for
    // the reset to sort out.
    other.setModes({own("Z9", "Only")});
    other.resetTemplates();
    EXPECT_EQ(other.selectedID(), QStringLiteral("general"));
}

TEST(SpotterModes, AssigningTheListDoesNotSaveAndTheSelectionIsWrittenEveryTime)
{
    Platform::UserDefaults defaults;
    SpotterModeStore store(&defaults);
    QSignalSpy listChanges(&store, &SpotterModeStore::modesChanged);
    QSignalSpy selectionChanges(&store, &SpotterModeStore::selectedIDChanged);

    // Assigning an equal list is no change, and the empty list on the next line is refused, so
    // neither one signals.
    store.setModes(SpotterModeStore::templates());
    store.setModes({});
    EXPECT_EQ(listChanges.count(), 0);
    store.setModes({own("A1", "Standup")});
    EXPECT_EQ(listChanges.count(), 1);
    EXPECT_FALSE(defaults.contains(kModes));
    // A selection that names no mode reads as the first mode.
    EXPECT_EQ(store.selected().id, QStringLiteral("A1"));

    // With the key removed, setting the id that is already selected shows both halves of the rule:
    // the value is written again, but no change is signalled.
    defaults.remove(kSelected);
    store.setSelectedID(QStringLiteral("general"));
    EXPECT_EQ(defaults.stringValue(kSelected), QStringLiteral("general"));
    EXPECT_EQ(selectionChanges.count(), 0);
    store.setSelectedID(QStringLiteral("A1"));
    EXPECT_EQ(selectionChanges.count(), 1);
}
