#include "Features/Dictation/Foundation/DictationSurface.h"

#include "Features/Dictation/Foundation/DictationText.h"

namespace Velto {

namespace {
constexpr RawNames<DictationSurface, 14> surfaceNames{
    {"plain", "chat_personal", "chat_work", "whatsapp", "markdown", "rich", "email", "document", "agent_prompt",
     "commit", "pr_markdown", "code_comment", "terminal", "editor_code"}};

bool sameTexts(const QStringList &a, const QStringList &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (!sameText(a[i], b[i]))
            return false;
    return true;
}
} // namespace

QString rawValue(DictationSurface surface) { return surfaceNames.raw(surface); }

std::optional<DictationSurface> dictationSurfaceFromRaw(const QString &raw) { return surfaceNames.parse(raw); }

QList<DictationSurface> allDictationSurfaces()
{
    QList<DictationSurface> all;
    for (int i = 0; i <= int(DictationSurface::editorCode); ++i)
        all.push_back(DictationSurface(i));
    return all;
}

SurfaceRenderer::Style SurfaceRenderer::style(DictationSurface surface)
{
    using S = DictationSurface;
    const QString bulletDot = QStringLiteral("\u2022 ");
    const QString hyphen = QStringLiteral("- ");
    const QString fence = QStringLiteral("```");
    switch (surface) {
    case S::plain:
    case S::chatPersonal:
        return Style{{}, {}, {}, {}, bulletDot, true, {}, {}, true, false, false};
    case S::chatWork:
    case S::rich:
    case S::email:
    case S::document:
        return Style{{}, {}, {}, {}, bulletDot, true, {}, {}, true, false, true};
    case S::whatsapp:
        return Style{QStringLiteral("*"), QStringLiteral("_"), QStringLiteral("~"), QStringLiteral("`"), hyphen, true,
                     {}, fence, true, false, false};
    case S::markdown:
    case S::agentPrompt:
    case S::prMarkdown:
        return Style{QStringLiteral("**"), QStringLiteral("_"), QStringLiteral("~~"), QStringLiteral("`"), hyphen,
                     true, QStringLiteral("> "), fence, true, false, false};
    case S::commit:
    case S::codeComment:
        return Style{{}, {}, {}, {}, hyphen, true, {}, {}, true, false, false};
    case S::terminal:
    case S::editorCode:
        return Style{{}, {}, {}, {}, {}, false, {}, {}, false, true, false};
    }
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
    return chain == o.chain && sameText(windowTitle, o.windowTitle);
}

} // namespace Velto
