#pragma once

#include "Features/Dictation/Foundation/DictationSurface.h"
#include "Features/Dictation/Insert/FormatDoc.h"

#include <optional>

namespace Velto::SurfaceRenderer {

/// What a rendering had to give up.
struct RenderPlan {
    bool droppedMarkup = false;   ///< an inline run or a code block lost its marker
    bool droppedLists = false;    ///< a list lost its bullets or numbers, or became a commit subject
    bool droppedQuotes = false;   ///< a quote lost its prefix
    bool flattenedBreaks = false; ///< some line break became a space
    bool wantsRich = false;       ///< markers were dropped where rich text is taken: paste the rich forms too
    bool operator==(const RenderPlan &) const = default;
};

struct Rendered {
    QString text;
    RenderPlan plan;
    bool operator==(const Rendered &) const = default;
};

/// The surface's style with the markers of `syntax`, unless that is the
/// surface's own syntax or the surface takes one line only.
Style style(DictationSurface surface, MarkupSyntax syntax);
/// The document as the plain text the surface takes (a commit message as
/// subject and body); without a syntax, the surface's own. Pure.
Rendered rendered(const FormatDoc &doc, DictationSurface surface, std::optional<MarkupSyntax> syntax = {});

} // namespace Velto::SurfaceRenderer
