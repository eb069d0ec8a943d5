/*
 * Checks the tables and rules that turn a focused target into a dictation surface, and a surface
 * into the markup its text may use. surfaceOf() draws on a commit prompt or window title, the page
 * address, the application's id, the code editor pane and the application's class; byHost() and
 * isCommitPrompt() are also tested on their own. markup() then takes the surface together with the
 * application and the page. The table-driven tests trace each row, so a failure names its case.
 */
#include "Features/Dictation/Focus/SurfaceChoice.h"

#include <gtest/gtest.h>

using namespace Velto;
using S = DictationSurface;

TEST(Surfaces, PropertiesAndDefaultMarkupOfEverySurface)
{
    struct Row {
        S surface;
        // The raw name, written with underscores where the enumerator has a capital, as in
        // chat_personal.
        const char *wire;
        bool markdown;
        bool oneLine;
        MarkupSyntax syntax;
    };
    // Having a markup syntax is not the same as taking Markdown: whatsapp has a syntax of its own,
    // yet takesMarkdown() is false for it. Only terminal and editorCode are held to one line.
    const Row rows[] = {
        {S::plain, "plain", false, false, MarkupSyntax::none},
        {S::chatPersonal, "chat_personal", false, false, MarkupSyntax::none},
        {S::chatWork, "chat_work", false, false, MarkupSyntax::none},
        {S::whatsapp, "whatsapp", false, false, MarkupSyntax::whatsapp},
        {S::markdown, "markdown", true, false, MarkupSyntax::markdown},
        {S::rich, "rich", false, false, MarkupSyntax::none},
        {S::email, "email", false, false, MarkupSyntax::none},
        {S::document, "document", false, false, MarkupSyntax::none},
        {S::agentPrompt, "agent_prompt", true, false, MarkupSyntax::markdown},
        {S::commit, "commit", false, false, MarkupSyntax::none},
        {S::prMarkdown, "pr_markdown", true, false, MarkupSyntax::markdown},
        {S::codeComment, "code_comment", false, false, MarkupSyntax::none},
        {S::terminal, "terminal", false, true, MarkupSyntax::none},
        {S::editorCode, "editor_code", false, true, MarkupSyntax::none},
    };
    // A newly added surface fails here until it has a row; the loop by itself would pass over it.
    ASSERT_EQ(allDictationSurfaces().size(), std::size(rows));
    for (const Row &row : rows) {
        SCOPED_TRACE(row.wire);
        EXPECT_EQ(rawValue(row.surface), QLatin1String(row.wire));
        EXPECT_EQ(takesMarkdown(row.surface), row.markdown);
        EXPECT_EQ(isOneLine(row.surface), row.oneLine);
        EXPECT_EQ(defaultMarkup(row.surface), row.syntax);
    }
    EXPECT_EQ(markupSyntaxFromRaw(QStringLiteral("markdown")), MarkupSyntax::markdown);
    // Raw names are matched with their case.
    EXPECT_EQ(markupSyntaxFromRaw(QStringLiteral("Markdown")), std::nullopt);
    // Bare counts of the application tables: adding or removing an entry there means changing
    // these numbers too.
    EXPECT_EQ(Surfaces::byAppId().size(), 26);
    EXPECT_EQ(Surfaces::syntaxByAppId().size(), 4);
}

// A host matches when it equals an entry or ends in a dot and the entry. notgithub.com lacks the
// dot, and github.com.evil.example has the name at the wrong end, so neither matches. Case is
// ignored in the host, as DISCORD.com shows, but counts in the path: /PULL/12 is not taken for a
// pull request and gets the site's ordinary markdown surface.
TEST(Surfaces, HostsMatchExactlyOrAsSubDomains)
{
    struct Row {
        const char *host;
        const char *path;
        std::optional<S> surface;
    };
    // On github.com the path chooses between two surfaces: pull requests and issues give
    // prMarkdown, while the repository page gives markdown.
    const Row rows[] = {
        {"web.whatsapp.com", "/", S::whatsapp},
        {"app.slack.com", "/client/T1", S::chatWork},
        {"teams.microsoft.com", "/", S::chatWork},
        {"teams.live.com", "/", S::chatWork},
        {"web.telegram.org", "/a/", S::chatPersonal},
        {"DISCORD.com", "/channels/1", S::chatPersonal},
        {"www.messenger.com", "/t/1", S::chatPersonal},
        {"mail.google.com", "/mail/u/0/", S::email},
        {"outlook.office.com", "/mail/", S::email},
        {"outlook.live.com", "/mail/", S::email},
        {"docs.google.com", "/document/d/1", S::rich},
        {"github.com", "/org/repo/pull/12", S::prMarkdown},
        {"github.com", "/org/repo/issues/3", S::prMarkdown},
        {"github.com", "/org/repo", S::markdown},
        {"github.com", "/org/repo/PULL/12", S::markdown},
        {"gitlab.com", "/org/repo/-/issues/7", S::prMarkdown},
        {"gitlab.com", "/org/repo/-/merge_requests/7", S::prMarkdown},
        {"linear.app", "/team/issue/ABC-1", S::markdown},
        {"www.notion.so", "/page", S::markdown},
        {"someone.notion.site", "/page", S::markdown},
        {"chatgpt.com", "/", S::agentPrompt},
        {"chat.openai.com", "/", S::agentPrompt},
        {"claude.ai", "/new", S::agentPrompt},
        {"gemini.google.com", "/app", S::agentPrompt},
        {"www.perplexity.ai", "/", S::agentPrompt},
        {"cursor.com", "/agents", S::agentPrompt},
        {"notgithub.com", "/pull/1", std::nullopt},
        {"github.com.evil.example", "/", std::nullopt},
        {"example.org", "/", std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string(row.host) + row.path);
        EXPECT_EQ(Surfaces::byHost(QString::fromLatin1(row.host), QString::fromLatin1(row.path)), row.surface);
    }
    EXPECT_EQ(Surfaces::syntaxByHost(QStringLiteral("discord.com")), MarkupSyntax::markdown);
    EXPECT_EQ(Surfaces::syntaxByHost(QStringLiteral("web.telegram.org")), MarkupSyntax::markdown);
    // Absent is not the same as none: the site has no say here, which leaves the choice to the
    // application and the surface.
    EXPECT_EQ(Surfaces::syntaxByHost(QStringLiteral("app.slack.com")), std::nullopt);
}

TEST(Surfaces, CommitPrompts)
{
    struct Row {
        std::optional<QString> text;
        bool commit;
    };
    // A prompt counts when the text ends right after the opening quote of git commit -m, or of the
    // joined form -am; once fix is typed after the quote it no longer does. COMMIT_EDITMSG in the
    // text is enough without any quote. The 200 units ahead of the command do no harm, since the
    // end of the text decides. The last row also ends in a quote, but that one closes a message of
    // 170 units, so it does not count.
    const Row rows[] = {
        {std::nullopt, false},
        {QStringLiteral("$ git commit -m \""), true},
        {QStringLiteral("$ git commit -am '"), true},
        {QStringLiteral("$ git commit -m \"fix"), false},
        {QStringLiteral("$ git commit --no-verify \""), false},
        {QStringLiteral("vim .git/COMMIT_EDITMSG"), true},
        {QStringLiteral("echo \"git commit\" -m"), false},
        {QString(200, u'x') + QStringLiteral(" git commit -m \""), true},
        {QStringLiteral("git commit -m \"") + QString(170, u'x') + u'"', false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.text.value_or(QStringLiteral("<none>")).toStdString());
        EXPECT_EQ(Surfaces::isCommitPrompt(row.text), row.commit);
    }
}

TEST(Surfaces, MarkupFollowsSiteThenAppThenSurface)
{
    const QUrl discord(QStringLiteral("https://discord.com/channels/1"));
    EXPECT_EQ(Surfaces::markup(S::chatPersonal, QStringLiteral("com.hnc.Discord"), std::nullopt),
              MarkupSyntax::markdown);
    // chatPersonal has no markup by default and the application is a browser, so markdown has to
    // come from the site.
    EXPECT_EQ(Surfaces::markup(S::chatPersonal, QStringLiteral("com.google.Chrome"), discord), MarkupSyntax::markdown);
    EXPECT_EQ(Surfaces::markup(S::chatWork, QStringLiteral("com.tinyspeck.slackmacgap"), std::nullopt),
              MarkupSyntax::none);
    // The two one-line surfaces get no markup, even when both the application and the site would
    // give markdown.
    EXPECT_EQ(Surfaces::markup(S::terminal, QStringLiteral("com.hnc.Discord"), discord), MarkupSyntax::none);
    EXPECT_EQ(Surfaces::markup(S::editorCode, QString(), discord), MarkupSyntax::none);
    // With neither a site nor an application to go by, the surface's default applies.
    EXPECT_EQ(Surfaces::markup(S::whatsapp, QString(), std::nullopt), MarkupSyntax::whatsapp);
    EXPECT_EQ(Surfaces::markup(S::prMarkdown, QString(), QUrl(QStringLiteral("https://github.com/a/b/pull/1"))),
              MarkupSyntax::markdown);
}

TEST(Surfaces, ChoiceForTargets)
{
    auto target = [](const char *bundle, AppClass cls) {
        FocusTarget t;
        t.app = AppInfo{QStringLiteral("App"), QString::fromLatin1(bundle), 7};
        t.appClass = cls;
        return t;
    };
    struct Row {
        const char *name;
        FocusTarget target;
        S surface;
    };
    QList<Row> rows;
    {
        FocusTarget t = target("com.apple.Terminal", AppClass::terminal);
        // The open commit message wins over the terminal class; the next row has the same
        // application with ls at the prompt and is an ordinary terminal.
        t.before = QStringLiteral("~/src $ git commit -m \"");
        rows.push_back({"commit prompt in a terminal", t, S::commit});
        // Rows hold their target by value, so changing t here leaves the row already added as it
        // was.
        t.before = QStringLiteral("~/src $ ls");
        rows.push_back({"terminal", t, S::terminal});
    }
    {
        FocusTarget t = target("dev.zed.Zed", AppClass::unknown);
        // The class is unknown and no text is set, so it is the window title that points to a
        // commit.
        t.windowTitle = QStringLiteral("COMMIT_EDITMSG — repo");
        rows.push_back({"commit window", t, S::commit});
    }
    {
        FocusTarget t = target("com.google.Chrome", AppClass::chromium);
        t.url = QUrl(QStringLiteral("https://github.com/org/repo/pull/4"));
        rows.push_back({"pull request page", t, S::prMarkdown});
        t.url = QUrl(QStringLiteral("https://github.com/org/repo"));
        rows.push_back({"repository page", t, S::markdown});
        // A page that matches no known host gives plain in a browser, not rich as for a native
        // application.
        t.url = QUrl(QStringLiteral("https://example.org/x"));
        rows.push_back({"unknown page in Chromium", t, S::plain});
    }
    {
        // The class is the same as for the code editor below, so it is the application's id that
        // leads to chatPersonal.
        FocusTarget t = target("com.hnc.Discord", AppClass::electron);
        rows.push_back({"discord app", t, S::chatPersonal});
    }
    // In a code editor the pane decides. An unknown pane, which is also what conflicting evidence
    // gives, falls back to plain, so a doubtful reading brings in neither the one-line rule nor
    // the commit surface.
    const std::pair<EditorPane, S> panes[] = {{EditorPane::editor, S::editorCode},
                                              {EditorPane::terminal, S::terminal},
                                              {EditorPane::commit, S::commit},
                                              {EditorPane::agentChat, S::agentPrompt},
                                              {EditorPane::unknown, S::plain}};
    for (const auto &[pane, surface] : panes) {
        FocusTarget t = target("com.microsoft.VSCode", AppClass::electron);
        t.pane = pane;
        rows.push_back({"code editor pane", t, surface});
    }
    // No page, text or pane is set in these rows and the ids are made up, so the class alone
    // decides.
    rows.push_back({"native", target("org.example.Notes", AppClass::native), S::rich});
    rows.push_back({"mail", target("org.example.Mail", AppClass::mail), S::email});
    rows.push_back({"messages", target("org.example.Sms", AppClass::messages), S::chatPersonal});
    rows.push_back({"office", target("org.example.Sheet", AppClass::office), S::rich});
    rows.push_back({"unknown", target("org.example.Thing", AppClass::unknown), S::plain});
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Surfaces::surfaceOf(row.target), row.surface);
    }
}
