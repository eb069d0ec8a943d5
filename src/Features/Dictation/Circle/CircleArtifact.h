#pragma once

#include "Features/Dictation/Foundation/DictationTypes.h"
#include "Models/Dictation/HistoryLine.h"

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace Velto::Circle {

/// Where circle pictures belong in the words, and the capture folder's
/// "context.md". Pure functions, any thread.
namespace CircleArtifact {

/// One picture's place in the words.
struct Anchor {
    int index = 0;      ///< the capture number, as in its file name
    int wordIndex = -1; ///< the word it follows; out of range means the last
    QString quote;      ///< the words around its mark, or empty
    bool operator==(const Anchor &) const = default;
};

/// The words of `text`: split at white space and line breaks, empty pieces dropped.
QStringList splitWords(const QString &text);
/// For each capture, the word being spoken when it was circled (−1: the last).
QList<int> wordIndices(const QString &text, const QList<CaptureRecord> &captures, const QList<WordTiming> &words,
                       qint64 durationMs);
/// ① … ⑳, ㉑ … ㉚, else "(n)".
QString glyph(int number);
/// The words joined by single spaces with each capture's mark after its word.
QString annotate(const QString &text, const QList<Anchor> &anchors);
/// Up to `span` words either side of the mark of capture `index`, with "…"
/// where words were cut; empty when the mark is not there.
QString quote(const QString &annotated, int index, int span);
/// "m:ss" of a duration in milliseconds, rounded to whole seconds.
QString elapsed(qint64 ms);
/// The capture folder's markdown record of the dictation.
QString contextMarkdown(const QString &text, const QList<Anchor> &anchors, const QList<CaptureRecord> &captures,
                        const QDateTime &startedAt, const std::optional<QString> &appName);

} // namespace CircleArtifact

} // namespace Velto::Circle
