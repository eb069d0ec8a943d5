#pragma once

#include "Models/DateLabels.h"
#include "Models/NoteDetail.h"
#include "Models/NoteSummary.h"

#include <QtCore/QString>
#include <QtCore/QVariantMap>

#include <optional>

namespace Velto::CallSource {
class Index;
}

namespace Velto::NoteCard {

/// What the card's middle shows: a small label over a text, in the summary
/// colour or the quiet one.
struct Preview {
    std::optional<QString> label;
    QString text;
    bool isSummary = false;
    bool operator==(const Preview &) const = default;
};

/// A search hit wins; then the ready note's abstract, first non-blank
/// takeaway, "no summary" when the record holds both and both are empty, or
/// nothing when it lacks either; then a sentence per processing state.
Preview preview(const NoteSummary &note, const std::optional<QString> &hit);

/// Day and short month in the locale's order, with the year when the note
/// is not from the current year.
QString shortDate(qint64 createdAtMs, const DateLabels::Context &context = {});

/// "No action items", "1 action item", "<n> action items".
QString actionItemsText(qint64 count);

/// One takeaway as a sentence: "Lead. Rest" when the rest starts like a
/// sentence (capital, digit, quote), else "Lead: rest".
QString joined(const Takeaway &takeaway);

/// Everything the card's view draws, as a map for QML: id, title,
/// titleDim (no title at all), date, previewLabel, previewText, isSummary,
/// meta, ready, count, countText (empty when the record has no count),
/// status, bright (outline of a note still in flight), tileKind,
/// tilePlatform, tileApp.
/// `date`, when given, is the note's shortDate worked out already (the
/// locale's day-and-month pattern is costly to build for every card).
/// `callSources`, when given, says which call a local recording came from.
QVariantMap card(const NoteSummary &note, const std::optional<QString> &hit, const LocalOrigins &origins = {},
                 const DateLabels::Context &context = {}, const std::optional<QString> &date = std::nullopt,
                 CallSource::Index *callSources = nullptr);

} // namespace Velto::NoteCard
