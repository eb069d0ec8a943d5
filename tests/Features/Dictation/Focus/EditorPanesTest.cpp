/*
 * Checks how the names on a focused element and its ancestors decide which kind of editor pane has
 * the focus. tokens() breaks a name into lower-case words, classify() looks for telling words
 * along the chain and returns a pane with the reasons for it, and describe() prints the same
 * signals as one line. Chains run from the focused element outwards, so a reason ends in (focused)
 * or in the distance, such as (+1).
 */
#include "Features/Dictation/Focus/EditorPanes.h"

#include <gtest/gtest.h>

using namespace Velto;

namespace {
// A null role leaves the member as PaneNode sets it, while an empty string stores an empty role,
// which describe() prints as role= with nothing after it.
PaneNode node(const char *role)
{
    PaneNode n;
    if (role)
        n.role = QString::fromLatin1(role);
    return n;
}
} // namespace

// A capital starts a new word after a small letter or a digit but not after another capital, so
// XMLView stays one word, xmlview, while input2Area gives input2 and area.
TEST(EditorPanes, Tokens)
{
    EXPECT_EQ(EditorPanes::tokens(QStringLiteral("xtermTextArea")),
              (QStringList{QStringLiteral("xterm"), QStringLiteral("text"), QStringLiteral("area")}));
    EXPECT_EQ(EditorPanes::tokens(QStringLiteral("monaco-editor")),
              (QStringList{QStringLiteral("monaco"), QStringLiteral("editor")}));
    EXPECT_EQ(EditorPanes::tokens(QStringLiteral("XMLView")), QStringList{QStringLiteral("xmlview")});
    EXPECT_EQ(EditorPanes::tokens(QStringLiteral("input2Area")),
              (QStringList{QStringLiteral("input2"), QStringLiteral("area")}));
}

// Each row expects the reasons in full and in order, so it also fixes which matches go unreported
// when a stronger kind wins.
TEST(EditorPanes, Classification)
{
    struct Row {
        const char *name;
        // The underscore keeps clear of signals, which Qt defines as a macro.
        PaneSignals signals_;
        EditorPane pane;
        QStringList reasons;
    };
    QList<Row> rows;
    {
        // The parent's monaco-editor class and the app.ts title leave no reason behind once
        // terminal has won.
        PaneNode focused = node("AXTextArea");
        focused.describedAs = QStringLiteral("Terminal 1");
        PaneNode parent = node("AXGroup");
        parent.domClassList = {QStringLiteral("monaco-editor")};
        rows.push_back({"terminal wins over editor words",
                        {{focused, parent}, QStringLiteral("app.ts")},
                        EditorPane::terminal,
                        {QStringLiteral("terminal description=Terminal 1 (focused)")}});
    }
    {
        PaneNode focused = node("AXTextArea");
        focused.domClassList = {QStringLiteral("scm-editor")};
        rows.push_back({"commit beats editor",
                        {{focused}, {}},
                        EditorPane::commit,
                        {QStringLiteral("commit domClass=scm-editor (focused)")}});
    }
    {
        // Neither kind outranks the other here: both reasons are kept, a third names the clash,
        // and the pane is unknown.
        PaneNode focused = node("AXTextArea");
        focused.placeholder = QStringLiteral("Ask anything");
        PaneNode parent = node("AXGroup");
        parent.identifier = QStringLiteral("commit-input");
        rows.push_back({"commit and agent chat",
                        {{focused, parent}, {}},
                        EditorPane::unknown,
                        {QStringLiteral("commit identifier=commit-input (+1)"),
                         QStringLiteral("agent_chat placeholder=Ask anything (focused)"),
                         QStringLiteral("ambiguous: commit and agent_chat both fired")}});
    }
    {
        PaneNode focused = node("AXGroup");
        focused.domClassList = {QStringLiteral("monaco-editor")};
        rows.push_back({"editor words off a text field",
                        {{focused}, {}},
                        EditorPane::unknown,
                        {QStringLiteral("editor domClass=monaco-editor (focused)"),
                         QStringLiteral("editor words, but the focused element is not a text field")}});
    }
    {
        // terminalview is a single word that begins with terminal, and it fires. The title ttyx,
        // two steps up, adds no reason.
        PaneNode focused = node("AXTextArea");
        focused.identifier = QStringLiteral("terminalview");
        PaneNode grand = node("AXGroup");
        grand.title = QStringLiteral("ttyx");
        rows.push_back({"long words fire as prefixes, short ones only whole",
                        {{focused, node("AXGroup"), grand}, {}},
                        EditorPane::terminal,
                        {QStringLiteral("terminal identifier=terminalview (focused)")}});
    }
    // A text field is no evidence of an editor by itself: its role gives no reason.
    rows.push_back({"no evidence",
                    {{node("AXTextArea"), node("AXGroup"), node(nullptr)}, QStringLiteral("x")},
                    EditorPane::unknown,
                    {}});
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const PaneVerdict verdict = EditorPanes::classify(row.signals_);
        EXPECT_EQ(verdict.pane, row.pane);
        EXPECT_EQ(verdict.reasons, row.reasons);
    }
}

TEST(EditorPanes, Description)
{
    PaneNode focused = node("AXTextArea");
    focused.describedAs = QStringLiteral("Terminal 1");
    const PaneSignals signals_{{focused, node("")}, QStringLiteral("app.ts")};
    EXPECT_EQ(EditorPanes::describe(signals_),
              QStringLiteral("[focused role=AXTextArea description=Terminal 1] [+1 role=] [window title=app.ts]"));
    EXPECT_EQ(EditorPanes::describe(PaneSignals{{}, QString()}), QStringLiteral("[nothing]"));
}

TEST(EditorPanes, RawValues)
{
    EXPECT_EQ(editorPaneFromRaw(QStringLiteral("agent_chat")), EditorPane::agentChat);
    // Raw names use the underscore form; the enumerator's own spelling is refused.
    EXPECT_EQ(editorPaneFromRaw(QStringLiteral("agentChat")), std::nullopt);
    EXPECT_EQ(rawValue(EditorPane::unknown), QStringLiteral("unknown"));
}
