// Spoken commands and snippets: only whole sentences or lines act, each
// effect is recorded once, and the words around them are tidied.

#include "Features/Dictation/Format/DictationCommands.h"

#include "FormatTestSupport.h"

using namespace Velto;
using A = VoiceCommandAction;

namespace {

// Runs heard text through DictationCommands and compares what comes back: the remaining text, the
// actions, the directives, the undo flag and the phrases used. A table of whole dictations goes
// through apply with the seeded phrases plus one snippet. The later tests call the parts directly:
// resolving an action, matching, normalising a phrase, choosing the phrases in force and cutting
// text into segments. Phrases and language profile are passed into the calls that need them, so
// the tests share no state and can run in any order.
struct CommandCase {
    const char *heard;
    const char *text;
    QList<A> actions;
    QStringList directives;
    bool undoAll;
    QStringList used;
    bool keepScratch = false;
};

// The snippet's expansion holds a dollar group and a backslash followed by n as plain characters.
// The rows expect them back unchanged, so an expansion must be inserted literally and not read as
// a regex replacement or an escape.
QList<CommandPhrase> withSnippet()
{
    QList<CommandPhrase> phrases = CommandPhrase::seeded();
    phrases.push_back(CommandPhrase{QStringLiteral("snippet"), QStringLiteral("my address"), std::nullopt,
                                    QStringLiteral("1 Main St, $1 \\n")});
    return phrases;
}

} // namespace

TEST(DictationCommands, ApplyTable)
{
    // "Send the report. Scratch that. Send the file." shows the basic path: the middle sentence is
    // a command, so it goes and takes the sentence before it along. "Write new line here." stays
    // as it is because the phrase is only part of a sentence, while a snippet does expand in
    // mid-sentence. With keepScratch set, "Scratch that." between other sentences stays as words,
    // but it is still consumed when it is all that was said.
    const CommandCase cases[] = {
        {"Dear team. New paragraph. Thanks", "Dear team.\n\nThanks", {}, {}, false, {"new paragraph"}},
        {"First line. New line. Second", "First line.\nSecond", {}, {}, false, {"new line"}},
        {"Send the report. Scratch that. Send the file.", "Send the file.", {}, {}, false, {"scratch that"}},
        {"Scratch that. Hello there.", "Hello there.", {}, {}, false, {"scratch that"}},
        {"Undo that.", "", {}, {}, true, {"undo that"}},
        {"Hello. Undo that. Goodbye.", "Goodbye.", {}, {}, false, {"undo that"}},
        {"Send it. Undo that.", "", {A::send}, {}, false, {"send it", "undo that"}},
        {"Write new line here.", "Write new line here.", {}, {}, false, {}},
        {"Make that a list. Shorter! make-that-a-list.",
         "",
         {},
         {"bullets", "shorten"},
         false,
         {"make that a list", "shorter"}},
        {"Select all. Send. Select all.", "", {A::selectAll, A::send}, {}, false, {"select all", "send"}},
        {"Buy milk. Scratch that. Buy bread.", "Buy milk. Scratch that. Buy bread.", {}, {}, false, {}, true},
        {"Scratch that.", "", {}, {}, false, {"scratch that"}, true},
        {"hello   there\n   next\t\tline  ", "hello there\nnext line", {}, {}, false, {}},
        {"My address.", "1 Main St, $1 \\n", {}, {}, false, {"my address"}},
        {"Send it to my address please", "Send it to 1 Main St, $1 \\n please", {}, {}, false, {"my address"}},
    };
    for (const CommandCase &c : cases) {
        SCOPED_TRACE(c.heard);
        const auto r = DictationCommands::apply(QString::fromUtf8(c.heard), withSnippet(), Testing::pinnedEnglish(),
                                                c.keepScratch);
        EXPECT_EQ(r.text, QString::fromUtf8(c.text));
        // Repeats collapse in order of first use: "Select all. Send. Select all." gives selectAll,
        // then send.
        EXPECT_EQ(r.actions, c.actions);
        EXPECT_EQ(r.directives, c.directives);
        // The flag is set when "Undo that." has nothing before it to remove. After "Hello." it
        // removes that sentence and the flag stays false; after "Send it." the send action still
        // stands and the flag is false too.
        EXPECT_EQ(r.undoAll, c.undoAll);
        // Phrases are reported in their normalised form and once each, so "make-that-a-list" adds
        // nothing after "Make that a list".
        EXPECT_EQ(r.usedCommands, c.used);
    }
}

TEST(DictationCommands, NothingToDoKeepsTheSpacing)
{
    // With no phrases at all the text comes back untouched, even its double spaces. Once phrases
    // are given, spacing is tidied although no command matches, as the "hello   there" row above
    // shows.
    const QString spaced = QStringLiteral("  a   b \n  c ");
    EXPECT_EQ(DictationCommands::apply(spaced, {}, Testing::pinnedEnglish(), false).text, spaced);
    EXPECT_EQ(
        DictationCommands::apply(QStringLiteral(" \n "), CommandPhrase::seeded(), Testing::pinnedEnglish(), false).text,
        QStringLiteral(" \n "));
}

TEST(DictationCommands, ActionsResolve)
{
    auto command = [](const char *phrase, std::optional<QString> action) {
        return CommandPhrase{QStringLiteral("command"), QString::fromUtf8(phrase), action, std::nullopt};
    };
    // A given action code decides, whatever the phrase says.
    EXPECT_EQ(DictationCommands::action(command("everything", QStringLiteral("select_all"))), A::selectAll);
    EXPECT_EQ(DictationCommands::action(command("break it", QStringLiteral("newline"))), A::newline);
    // Without a code the phrase itself is looked up, ignoring case and punctuation; a blank code
    // counts as none.
    EXPECT_EQ(DictationCommands::action(command("New Line!", std::nullopt)), A::newline);
    EXPECT_EQ(DictationCommands::action(command("new line", QStringLiteral("  "))), A::newline);
    EXPECT_EQ(DictationCommands::action(command("do a dance", QStringLiteral("dance"))), std::nullopt);

    // An unresolvable command is never matched, and other kinds are ignored.
    const QList<CommandPhrase> odd = {command("do a dance", QStringLiteral("dance")),
                                      CommandPhrase{QStringLiteral("macro"), QStringLiteral("new line"), std::nullopt,
                                                    QStringLiteral("x")}};
    EXPECT_EQ(DictationCommands::match(QStringLiteral("Do a dance."), odd), std::nullopt);
    EXPECT_EQ(DictationCommands::match(QStringLiteral("New line."), odd), std::nullopt);

    // The bare form is lower case, with hyphens turned into spaces and outer punctuation removed.
    // Accented letters must survive it, or phrases in other languages would stop matching.
    EXPECT_EQ(DictationCommands::bare(QStringLiteral("Scratch that!")), QStringLiteral("scratch that"));
    EXPECT_EQ(DictationCommands::bare(QStringLiteral("--scratch-that--")), QStringLiteral("scratch that"));
    EXPECT_EQ(DictationCommands::bare(QStringLiteral("Café, olé")), QStringLiteral("café olé"));
}

TEST(DictationCommands, PhrasesInForce)
{
    QStringList sendless;
    for (const CommandPhrase &p : DictationCommands::without(A::send, CommandPhrase::seeded()))
        sendless << p.phrase;
    EXPECT_FALSE(sendless.contains(QStringLiteral("send")));
    EXPECT_FALSE(sendless.contains(QStringLiteral("send it")));
    // Exactly two phrases resolve to send, so the size check also shows that nothing else was
    // removed.
    EXPECT_EQ(sendless.size(), CommandPhrase::seeded().size() - 2);

    // None sent: the built-in ones. Some sent: completed by the four built-in
    // phrases missing from them, and nothing twice.
    EXPECT_EQ(DictationCommands::inForce({}), CommandPhrase::seeded());
    // "Send!" counts as the built-in "send" despite its capital and mark, so that phrase is not
    // added again. The phrases sent keep their own spelling and come first.
    const QList<CommandPhrase> sent = {
        CommandPhrase{QStringLiteral("command"), QStringLiteral("Send!"), QStringLiteral("send"), std::nullopt},
        CommandPhrase{QStringLiteral("command"), QStringLiteral("new line"), std::nullopt, std::nullopt}};
    QStringList phrases;
    for (const CommandPhrase &p : DictationCommands::inForce(sent))
        phrases << p.phrase;
    EXPECT_EQ(phrases, (QStringList{"Send!", "new line", "send it", "select all", "delete that"}));
}

TEST(DictationCommands, SegmentsEndAtEndersAndLines)
{
    // The mark stays with its segment and the space after it is dropped.
    EXPECT_EQ(DictationCommands::splitSegments(QStringLiteral("Hello there. Scratch that. Bye"),
                                               Testing::pinnedEnglish()),
              (QStringList{"Hello there.", "Scratch that.", "Bye"}));
    // The dot in "v1.2" ends nothing because no space follows it. A line break stays at the end of
    // its segment.
    EXPECT_EQ(DictationCommands::splitSegments(QStringLiteral("  v1.2 ok\nnext  "), Testing::pinnedEnglish()),
              (QStringList{"v1.2 ok\n", "next  "}));
}
