/*
 * Maps applications, web hosts and raw names to the kind of place that text goes to, and from
 * there to the markup it is written with. A place is looked up by application id or by host; its
 * surface then selects the style, while the markup syntax may be overruled by the host or the
 * application. The lookups read fixed tables and change no state. The rules for one surface are
 * spread over several functions here, so the one-line and markdown sets must agree with the styles
 * further down.
 */
#include "Features/Dictation/Foundation/DictationSurface.h"

#include "Models/Dictation/DictationText.h"

#include <QtCore/QTextBoundaryFinder>

namespace Velto {

namespace {
// In each of these tables the names follow the order of the enumerators. Moving one without the
// other would change the meaning of stored or sent values.
constexpr RawNames<MarkupSyntax, 3> syntaxNames{{"none", "whatsapp", "markdown"}};
constexpr RawNames<EditorPane, 5> paneNames{{"editor", "terminal", "commit", "agent_chat", "unknown"}};

constexpr RawNames<DictationSurface, 14> surfaceNames{{"plain", "chat_personal", "chat_work", "whatsapp", "markdown",
                                                       "rich", "email", "document", "agent_prompt", "commit",
                                                       "pr_markdown", "code_comment", "terminal", "editor_code"}};

} // namespace

QString rawValue(DictationSurface surface)
{
    return surfaceNames.raw(surface);
}

std::optional<DictationSurface> dictationSurfaceFromRaw(const QString &raw)
{
    return surfaceNames.parse(raw);
}

QList<DictationSurface> allDictationSurfaces()
{
    QList<DictationSurface> all;
    // Relies on the enumerators running from 0 without gaps and on `editorCode` being the last: 0
    // to 13 gives the 14 surfaces. A surface added after it would be left out until this bound is
    // moved.
    for (int i = 0; i <= int(DictationSurface::editorCode); ++i)
        all.push_back(DictationSurface(i));
    return all;
}

QString rawValue(MarkupSyntax syntax)
{
    return syntaxNames.raw(syntax);
}

std::optional<MarkupSyntax> markupSyntaxFromRaw(const QString &raw)
{
    return syntaxNames.parse(raw);
}

QList<MarkupSyntax> allMarkupSyntaxes()
{
    // Written out by hand, so a new syntax has to be added here as well.
    return {MarkupSyntax::none, MarkupSyntax::whatsapp, MarkupSyntax::markdown};
}

QString rawValue(EditorPane pane)
{
    return paneNames.raw(pane);
}

std::optional<EditorPane> editorPaneFromRaw(const QString &raw)
{
    return paneNames.parse(raw);
}

QList<EditorPane> allEditorPanes()
{
    return {EditorPane::editor, EditorPane::terminal, EditorPane::commit, EditorPane::agentChat, EditorPane::unknown};
}

bool takesMarkdown(DictationSurface surface)
{
    // The same three surfaces get the markdown markers in SurfaceRenderer::style() and "markup" in
    // DictationPipeline::accepts(); keep the three places in step.
    return surface == DictationSurface::markdown || surface == DictationSurface::agentPrompt
           || surface == DictationSurface::prMarkdown;
}

bool isOneLine(DictationSurface surface)
{
    // Must name the same surfaces for which style() sets `oneLine`, since markup() relies on this
    // test and not on the style.
    return surface == DictationSurface::terminal || surface == DictationSurface::editorCode;
}

MarkupSyntax defaultMarkup(DictationSurface surface)
{
    if (surface == DictationSurface::whatsapp)
        return MarkupSyntax::whatsapp;
    // Personal and work chats, email and the other remaining surfaces get none, even where style()
    // says that they take rich text.
    return takesMarkdown(surface) ? MarkupSyntax::markdown : MarkupSyntax::none;
}

namespace {

// An initializer_list does not own its strings; the rows may hold one because they live in static
// storage for the whole run.
struct HostRow {
    std::initializer_list<const char *> hosts;
    DictationSurface surface;
    bool codeHost = false; // the path tells pull requests and issues apart
};

// Tried in order; the first row with a matching host decides.
const HostRow hostRows[] = {
    {{"web.whatsapp.com"}, DictationSurface::whatsapp},
    {{"slack.com"}, DictationSurface::chatWork},
    {{"teams.microsoft.com"}, DictationSurface::chatWork},
    {{"teams.live.com"}, DictationSurface::chatWork},
    {{"web.telegram.org"}, DictationSurface::chatPersonal},
    {{"discord.com"}, DictationSurface::chatPersonal},
    {{"messenger.com"}, DictationSurface::chatPersonal},
    {{"mail.google.com"}, DictationSurface::email},
    {{"outlook.office.com", "outlook.office365.com"}, DictationSurface::email},
    {{"outlook.live.com"}, DictationSurface::email},
    {{"docs.google.com"}, DictationSurface::rich},
    {{"github.com", "gitlab.com"}, DictationSurface::markdown, true},
    {{"linear.app"}, DictationSurface::markdown},
    {{"notion.so", "notion.site"}, DictationSurface::markdown},
    {{"chatgpt.com", "chat.openai.com"}, DictationSurface::agentPrompt},
    {{"claude.ai"}, DictationSurface::agentPrompt},
    {{"gemini.google.com"}, DictationSurface::agentPrompt},
    {{"perplexity.ai"}, DictationSurface::agentPrompt},
    {{"cursor.com"}, DictationSurface::agentPrompt},
};

// Pages whose surface is chatPersonal, which has no markup by default, but whose fields read
// markdown. Their desktop applications are in syntaxByAppId().
const char *const markdownSyntaxHosts[] = {"discord.com", "web.telegram.org"};

// The host must already be in lower case. The character in front of the suffix has to be a dot:
// for "slack.com", "app.slack.com" has one at index 3 and matches, while "notslack.com" has a "t"
// at index 2 and does not.
bool hostMatches(const QString &lowerHost, const char *serviceHost)
{
    const QLatin1String service(serviceHost);
    return lowerHost == service
           || (lowerHost.size() > service.size() && lowerHost.endsWith(service)
               && lowerHost.at(lowerHost.size() - service.size() - 1) == u'.');
}

// The last `n` grapheme clusters of a text.
QString lastCharacters(const QString &text, qsizetype n)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.toEnd();
    qsizetype taken = 0;
    // Stops at the start of the text without counting that last step. A text of n clusters or
    // fewer therefore ends with `taken` below n and is returned whole; a longer one is cut at the
    // finder's position, never inside a cluster.
    while (taken < n && finder.toPreviousBoundary() > 0)
        ++taken;
    if (taken < n)
        return text;
    return text.mid(finder.position());
}

} // namespace

// Keys are matched exactly, with regard to case. The table is built on the first call and lives
// until the program ends, so the reference stays valid.
const QHash<QString, DictationSurface> &Surfaces::byAppId()
{
    using S = DictationSurface;
    // The application ids the service and stored rules use, as AppClass's
    // table has them.
    static const QHash<QString, DictationSurface> table{
        {QStringLiteral("net.whatsapp.WhatsApp"), S::whatsapp},
        {QStringLiteral("com.apple.MobileSMS"), S::chatPersonal},
        {QStringLiteral("com.hnc.Discord"), S::chatPersonal},
        {QStringLiteral("ru.keepcoder.Telegram"), S::chatPersonal},
        {QStringLiteral("org.telegram.desktop"), S::chatPersonal},
        {QStringLiteral("com.tdesktop.Telegram"), S::chatPersonal},
        {QStringLiteral("org.whispersystems.signal-desktop"), S::chatPersonal},
        {QStringLiteral("com.tinyspeck.slackmacgap"), S::chatWork},
        {QStringLiteral("com.microsoft.teams2"), S::chatWork},
        {QStringLiteral("com.microsoft.teams"), S::chatWork},
        {QStringLiteral("com.apple.mail"), S::email},
        {QStringLiteral("com.readdle.smartemail-Mac"), S::email},
        {QStringLiteral("com.superhuman.electron"), S::email},
        {QStringLiteral("com.microsoft.Outlook"), S::email},
        {QStringLiteral("notion.id"), S::markdown},
        {QStringLiteral("md.obsidian"), S::markdown},
        {QStringLiteral("com.linear"), S::markdown},
        {QStringLiteral("com.anthropic.claudefordesktop"), S::agentPrompt},
        {QStringLiteral("com.openai.chat"), S::agentPrompt},
        {QStringLiteral("com.openai.codex"), S::agentPrompt},
        {QStringLiteral("com.github.GitHubClient"), S::commit},
        {QStringLiteral("com.apple.Notes"), S::rich},
        {QStringLiteral("net.shinyfrog.bear"), S::markdown},
        {QStringLiteral("com.lukilabs.lukiapp"), S::rich},
        {QStringLiteral("com.microsoft.Word"), S::rich},
        {QStringLiteral("com.apple.iWork.Pages"), S::rich},
    };
    return table;
}

const QHash<QString, MarkupSyntax> &Surfaces::syntaxByAppId()
{
    // Each of these ids is chatPersonal in byAppId(), so without its row here markup() would fall
    // back to none.
    static const QHash<QString, MarkupSyntax> table{
        {QStringLiteral("com.hnc.Discord"), MarkupSyntax::markdown},
        {QStringLiteral("ru.keepcoder.Telegram"), MarkupSyntax::markdown},
        {QStringLiteral("org.telegram.desktop"), MarkupSyntax::markdown},
        {QStringLiteral("com.tdesktop.Telegram"), MarkupSyntax::markdown},
    };
    return table;
}

std::optional<DictationSurface> Surfaces::byHost(const QString &host, const QString &path)
{
    // Only the host is lowered; the path is compared as it comes.
    const QString lower = host.toLower();
    for (const HostRow &row : hostRows) {
        for (const char *service : row.hosts) {
            if (!hostMatches(lower, service))
                continue;
            // "/pull/" needs its closing slash, so a single pull request matches but the list at
            // "/pulls" stays markdown. "/issues" and "/merge_requests" have none, so their list
            // pages count too.
            if (row.codeHost
                && (path.contains(QLatin1String("/pull/")) || path.contains(QLatin1String("/issues"))
                    || path.contains(QLatin1String("/merge_requests"))))
                return DictationSurface::prMarkdown;
            return row.surface;
        }
    }
    return std::nullopt;
}

std::optional<MarkupSyntax> Surfaces::syntaxByHost(const QString &host)
{
    // No value means that the host has no say, not that it takes no markup; markup() then goes on
    // to the application.
    const QString lower = host.toLower();
    for (const char *service : markdownSyntaxHosts)
        if (hostMatches(lower, service))
            return MarkupSyntax::markdown;
    return std::nullopt;
}

bool Surfaces::isCommitPrompt(const std::optional<QString> &text)
{
    if (!text)
        return false;
    // Only the last 160 characters are searched, so a command further back in a terminal's output
    // has no effect.
    const QString tail = lastCharacters(*text, 160);
    if (tail.endsWith(QLatin1String("COMMIT_EDITMSG")))
        return true;
    // The last match is the command nearest the caret; earlier ones in the same tail are ignored.
    const qsizetype at = tail.lastIndexOf(QLatin1String("git commit"));
    if (at < 0)
        return false;
    // 10 is the length of "git commit". For `git commit -m "` the rest is ` -m "`, which ends with
    // a quote and holds the option, so the answer is true; with `-m "fix` the last character is a
    // letter and it is false.
    const QString rest = tail.mid(at + 10);
    const bool quoted = rest.endsWith(u'"') || rest.endsWith(u'\'');
    // "-am" needs its own test because it does not contain "-m".
    return quoted && (rest.contains(QLatin1String("-m")) || rest.contains(QLatin1String("-am")));
}

MarkupSyntax Surfaces::markup(DictationSurface surface, const QString &appId, const std::optional<QUrl> &url)
{
    // Comes first so that no host or application can bring markers into a terminal or code pane.
    if (isOneLine(surface))
        return MarkupSyntax::none;
    // The page is asked before the application, because a browser's id says nothing about the site
    // shown in it. A URL without a host, or with an unlisted one, falls through to the
    // application.
    if (url && !url->host().isEmpty())
        if (auto syntax = syntaxByHost(url->host()))
            return *syntax;
    // Both calls return the same static table, which is what makes the two iterators comparable.
    if (auto it = syntaxByAppId().constFind(appId); it != syntaxByAppId().constEnd())
        return *it;
    return defaultMarkup(surface);
}

// The values are given by position, in the order of Style's fields: bold, italic, strike, code,
// bullet, numbered, quote, fence, lineBreaks, oneLine, richText. A field inserted in the middle of
// the struct would shift the values in every row here.
SurfaceRenderer::Style SurfaceRenderer::style(DictationSurface surface)
{
    using S = DictationSurface;
    const QString bulletDot = QStringLiteral("\u2022 ");
    const QString hyphen = QStringLiteral("- ");
    const QString fence = QStringLiteral("```");
    switch (surface) {
    case S::plain:
    case S::chatPersonal: return Style{{}, {}, {}, {}, bulletDot, true, {}, {}, true, false, false};
    case S::chatWork:
    case S::rich:
    case S::email:
    // Differs from the row above only in `richText`, which is what makes accepts() offer markup
    // for these surfaces.
    case S::document: return Style{{}, {}, {}, {}, bulletDot, true, {}, {}, true, false, true};
    case S::whatsapp:
        // Bold and strike use single markers where markdown doubles them, and there is no quote
        // marker.
        return Style{QStringLiteral("*"),
                     QStringLiteral("_"),
                     QStringLiteral("~"),
                     QStringLiteral("`"),
                     hyphen,
                     true,
                     {},
                     fence,
                     true,
                     false,
                     false};
    case S::markdown:
    case S::agentPrompt:
    case S::prMarkdown:
        return Style{QStringLiteral("**"),
                     QStringLiteral("_"),
                     QStringLiteral("~~"),
                     QStringLiteral("`"),
                     hyphen,
                     true,
                     QStringLiteral("> "),
                     fence,
                     true,
                     false,
                     false};
    case S::commit:
    case S::codeComment: return Style{{}, {}, {}, {}, hyphen, true, {}, {}, true, false, false};
    // No bullet, numbering or line breaks, since the text has to stay on one line.
    case S::terminal:
    case S::editorCode: return Style{{}, {}, {}, {}, {}, false, {}, {}, false, true, false};
    }
    // Reached only by a value outside the enum. With no default label above, a compiler can warn
    // when a new surface has no case.
    return Style{};
}

bool PaneNode::operator==(const PaneNode &o) const
{
    return sameText(role, o.role) && sameText(subrole, o.subrole) && sameText(roleDescription, o.roleDescription)
           && sameText(identifier, o.identifier) && sameText(domIdentifier, o.domIdentifier)
           && sameTexts(domClassList, o.domClassList) && sameText(describedAs, o.describedAs)
           && sameText(title, o.title) && sameText(placeholder, o.placeholder);
}

bool PaneSignals::operator==(const PaneSignals &o) const
{
    // The chains are equal only with the same nodes in the same order, each compared by the
    // operator above.
    return chain == o.chain && sameText(windowTitle, o.windowTitle);
}

} // namespace Velto
