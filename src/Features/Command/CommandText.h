#pragma once

#include "Features/Command/CommandItems.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace Velto {

/// One marked run of a text, in the text's own UTF-16 positions.
struct HighlightRun {
    int start = 0;
    int length = 0;
    bool operator==(const HighlightRun &) const = default;
};

/// The texts the palette's rows and previews show, decided here so the
/// views only draw them.
namespace CommandText {

/// Every occurrence of each word in `text`, ignoring case and accents, on
/// composed and decomposed text alike. One word's matches never overlap
/// (each search resumes after the last match); different words' may.
/// Runs are in the order found, word by word.
QList<HighlightRun> highlighted(const QString &text, const QStringList &words);

/// A note row's subtitle: the note's facts without words; else the matched
/// transcript line, the first bullet or the snippet holding every word
/// (lower-cased, accents kept), else the facts again.
QString noteLine(const CommandNote &note, const QStringList &words,
                 const std::optional<CommandItems::MatchedLine> &matched);

/// The pieces of "Typed into <app> · <n> words"; only `app` stands out.
struct TypedInto {
    QString lead = QStringLiteral("Typed into ");
    QString app;
    QString tail;
};
TypedInto typedInto(const DictationSession &session);

/// A dictation's title: its text, or "<n> words (text not kept)".
QString dictationTitle(const DictationSession &session);

/// The note preview's facts: platform, when, length, speakers.
QStringList metaParts(const CommandNote &note, const DateLabels::Context &dates = {});

/// What the note preview's summary shows, the first that applies.
struct Summary {
    enum class Kind { lines, text, fetching, error, status, nothing };
    Kind kind = Kind::nothing;
    QStringList lines; ///< `lines`
    QString text;      ///< `text`, `error` and `status`
};
Summary summary(const CommandNote &note, const std::optional<NoteDetail> &detail, bool loading,
                const std::optional<QString> &error);
/// The processing stage of a detail's status in words.
QString statusWords(const QString &status);

/// The palette body's height for an available window height.
int bodyHeight(int availableHeight);

} // namespace CommandText
} // namespace Velto
