#pragma once

#include "Models/Dictation/DictationAccountRecords.h"
#include "Models/Dictation/DictationSession.h"

#include <QtGui/QColor>
#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QLocale>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace Velto {

/// What the dictation page's figures row and side cards show, from the
/// store's numbers and dictations. Pure: the clock and the locale come in.
namespace DictationFigures {

/// One large figure of the row at the top of the page.
struct Figure {
    QString value;
    QString label;
    bool dim = false;
    bool operator==(const Figure &) const = default;
};

/// An application and the words dictated into it.
struct AppWords {
    QString name;
    qint64 words = 0;
    bool operator==(const AppWords &) const = default;
};

/// One day's bar of the last-seven-days card.
struct WeekBar {
    double height = 0; ///< points, on a chart 84 high
    QColor color;
    QString tip;    ///< "<weekday>: <n> words"
    QString letter; ///< the narrow weekday
    bool today = false;
    bool operator==(const WeekBar &) const = default;
};

struct WeekCard {
    QString detail; ///< "<total> words", empty without words
    QList<WeekBar> bars;
};

/// One row of the apps card: `fraction` of the track is lit (the view keeps
/// at least 4 points).
struct AppRow {
    QString name;
    QString words; ///< "<n> words"
    double fraction = 0;
    bool operator==(const AppRow &) const = default;
};

struct WordsCard {
    QString detail;    ///< the count of terms, empty without terms
    QStringList chips; ///< the first ten terms
    QString more;      ///< "+n" past the tenth, else empty
    QString button;    ///< "Add words" or "Edit in Settings"
};

inline constexpr qint64 appWindowMs = 2'592'000'000; // 30 days
inline constexpr int chipLimit = 10;
inline constexpr double chartHeight = 64;

/// The applications dictated into most in the 30 days before `now`, at
/// most five, by words (ties by name).
QList<AppWords> topApps(const QList<DictationSession> &sessions, const QDateTime &now);
/// The weekday of a "yyyy-MM-dd" key (unpadded and doubled dashes read too)
/// in `locale`'s `style` (long or narrow); empty for anything else.
QString weekday(const QString &key, QLocale::FormatType style, const QLocale &locale);
/// The figures row: words today, minutes not typed, and (unless `first`)
/// the streak and a median above 0.
QList<Figure> figures(const std::optional<DictationStats> &stats, qint64 streak, bool first, const QDateTime &now,
                      const QLocale &locale);
/// The last-seven-days card; no bars without numbers.
WeekCard week(const std::optional<DictationStats> &stats, const QDateTime &now, const QLocale &locale);
QList<AppRow> appRows(const QList<AppWords> &apps, const QLocale &locale);
WordsCard words(const QList<DictionaryTerm> &terms);

} // namespace DictationFigures
} // namespace Velto
