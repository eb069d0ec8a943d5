#pragma once

#include <QtCore/QString>

#include <optional>

namespace Velto {

/// A correction of the end of typed text. Counts are characters (grapheme
/// clusters) of the field's text before the caret: `deleteCount` of them,
/// ending `keepSuffix` before the caret, give way to `text`.
struct TailReplacement {
    int deleteCount = 0;
    int keepSuffix = 0;
    QString text;
    /// Every character keys would delete or step over is plain: the keys
    /// way refuses otherwise.
    bool plain = true;
    /// The characters being deleted, when the caller knows them: typed
    /// back should the new text fail to go in after the deletions.
    std::optional<QString> removed;
    bool operator==(const TailReplacement &) const = default;
};

/// A character keys can delete and step over one press at a time: one
/// scalar from tab and line feed, printable ASCII, Latin (with its
/// extensions), Greek, Cyrillic, general punctuation or currency signs.
bool isPlainCharacter(const QString &character);
/// Every character of `text` is plain (an empty text is).
bool isPlainText(const QString &text);

} // namespace Velto
