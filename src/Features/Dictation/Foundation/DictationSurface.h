#pragma once

// The vocabulary of where dictated text goes, shared by the focus reader,
// the formatter and the clean-up request.

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace Velto {

/// The kind of place dictated text goes to.
enum class DictationSurface {
    plain, chatPersonal, chatWork, whatsapp, markdown, rich, email, document,
    agentPrompt, commit, prMarkdown, codeComment, terminal, editorCode
};
/// "plain", "chat_personal", "agent_prompt", ...
QString rawValue(DictationSurface surface);
std::optional<DictationSurface> dictationSurfaceFromRaw(const QString &raw);
QList<DictationSurface> allDictationSurfaces();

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
struct Preference {
    bool dropsTrailingPeriod = false;
    bool startsLowerCase = false;
    bool avoidsExclamation = false;
    bool operator==(const Preference &) const = default;
};
} // namespace StyleMemory

} // namespace Velto
