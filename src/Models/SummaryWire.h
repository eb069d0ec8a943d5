#pragma once

// The text a summary is streamed in while the service writes it: line-based,
// close to a small Markdown (section headers, bullets, quotes with a speaker,
// pipe tables, paragraph lines) with time markers anywhere in a line.

#include "Models/ActiveSummary.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <memory>
#include <optional>

namespace Velto::SummaryWire {

/// The sections of everything received so far. Only complete lines are read
/// (an unfinished last line waits for its line feed); never fails, keeps
/// nothing between calls and ignores what it does not understand.
QList<SummarySectionBody> parse(const QString &text);

/// A summary read as it streams in: each piece is appended and only the
/// lines it completes are read, while finished sections stay as they are,
/// so a whole stream costs time in proportion to its length rather than to
/// its length times its pieces. sections() is always what parse() gives
/// for everything appended so far.
class StreamReader {
public:
    StreamReader();
    ~StreamReader();
    StreamReader(StreamReader &&) noexcept;
    StreamReader &operator=(StreamReader &&) noexcept;

    void append(QStringView piece);
    /// The finished sections and the open one as it stands.
    QList<SummarySectionBody> sections() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

/// The moment of the first "{{t:<digits>}}" marker; none when there is none
/// or its number does not fit 64 bits.
inline std::optional<qint64> ms(const QString &text)
{
    return SummaryMarkers::firstMoment(text);
}

/// A table with row starts as long as its rows, each row's start taken from
/// its first cell with a marker when it has none, cells without markers.
inline SummaryBlock normalizedTable(QStringList columns, QList<QStringList> rows,
                                    QList<std::optional<qint64>> rowStarts)
{
    return SummaryBlock::table(std::move(columns), std::move(rows), std::move(rowStarts));
}

} // namespace Velto::SummaryWire
