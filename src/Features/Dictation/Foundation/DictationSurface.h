#pragma once

// The vocabulary of where dictated text goes, shared by the focus reader,
// the formatter and the clean-up request.

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUrl>

#include <optional>

namespace Velto {

/// The kind of place dictated text goes to.
enum class DictationSurface {
    plain,
    chatPersonal,
    chatWork,
    whatsapp,
    markdown,
    rich,
    email,
    document,
    agentPrompt,
    commit,
    prMarkdown,
    codeComment,
    terminal,
    editorCode
};
/// "plain", "chat_personal", "agent_prompt", ...
QString rawValue(DictationSurface surface);
std::optional<DictationSurface> dictationSurfaceFromRaw(const QString &raw);
QList<DictationSurface> allDictationSurfaces();
inline size_t qHash(DictationSurface s, size_t seed = 0)
{
    return ::qHash(int(s), seed);
}

/// Which inline markers a field understands.
enum class MarkupSyntax { none, whatsapp, markdown };
/// "none", "whatsapp", "markdown".
QString rawValue(MarkupSyntax syntax);
std::optional<MarkupSyntax> markupSyntaxFromRaw(const QString &raw);
QList<MarkupSyntax> allMarkupSyntaxes();
inline size_t qHash(MarkupSyntax s, size_t seed = 0)
{
    return ::qHash(int(s), seed);
}

/// Whether developer grammar may write markdown there (markdown, agent
/// prompts, pull requests).
bool takesMarkdown(DictationSurface surface);
/// Whether the place takes one line only (terminals and code panes): the
/// formatter then writes no line breaks.
bool isOneLine(DictationSurface surface);
/// The markup a surface understands when neither its site nor its
/// application says otherwise.
MarkupSyntax defaultMarkup(DictationSurface surface);

/// Which surface and markup a place gets from its application or web site.
/// The tables are fixed; hosts match exactly or as any sub-domain, without
/// regard to case.
namespace Surfaces {
/// Application id to surface (26 rows).
const QHash<QString, DictationSurface> &byAppId();
/// Application ids whose fields read markdown (4 rows).
const QHash<QString, MarkupSyntax> &syntaxByAppId();
/// The surface of a web page, from its host (and, for code hosts, its path).
std::optional<DictationSurface> byHost(const QString &host, const QString &path);
/// The markup of a web page's host, when it differs from its surface's.
std::optional<MarkupSyntax> syntaxByHost(const QString &host);
/// True when the text before the caret shows a commit message being typed:
/// it ends with COMMIT_EDITMSG, or with `git commit ... -m "`.
bool isCommitPrompt(const std::optional<QString> &text);
/// The markup to render for a surface in an application or on a page.
MarkupSyntax markup(DictationSurface surface, const QString &appId, const std::optional<QUrl> &url);
} // namespace Surfaces

namespace SurfaceRenderer {

/// The markup markers of one surface.
struct Style {
    QString bold;
    QString italic;
    QString strike;
    QString code;
    QString bullet;
    bool numbered = false;
    QString quote;
    QString fence;
    bool lineBreaks = false;
    bool oneLine = false;
    bool richText = false; ///< the surface takes rich text
    bool operator==(const Style &) const = default;
};

Style style(DictationSurface surface);

} // namespace SurfaceRenderer

/// Which pane of a code editor has the focus.
enum class EditorPane { editor, terminal, commit, agentChat, unknown };
/// "editor", "terminal", "commit", "agent_chat", "unknown".
QString rawValue(EditorPane pane);
/// Exact match; "agentChat" is no raw value.
std::optional<EditorPane> editorPaneFromRaw(const QString &raw);
QList<EditorPane> allEditorPanes();

/// One node of the focused element's ancestor chain.
struct PaneNode {
    std::optional<QString> role;
    std::optional<QString> subrole;
    std::optional<QString> roleDescription;
    std::optional<QString> identifier;
    std::optional<QString> domIdentifier;
    QStringList domClassList;
    std::optional<QString> describedAs;
    std::optional<QString> title;
    std::optional<QString> placeholder;
    bool operator==(const PaneNode &o) const;
};

/// The accessibility evidence the editor pane was decided from.
struct PaneSignals {
    QList<PaneNode> chain;
    std::optional<QString> windowTitle;
    bool operator==(const PaneSignals &o) const;
};

/// The writing style learned for one application.
namespace StyleMemory {
/// Each value is absent while nothing was learned either way.
struct Preference {
    std::optional<bool> dropsTrailingPeriod;
    std::optional<bool> startsLowerCase;
    std::optional<bool> avoidsExclamation;
    bool operator==(const Preference &) const = default;
};
} // namespace StyleMemory

} // namespace Velto
