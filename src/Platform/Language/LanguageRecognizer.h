#pragma once

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace Velto::Platform::Language {

/// Language identifiers the recogniser is asked about (BCP 47: a language
/// code, with a script subtag where a language has two written forms).
namespace Identifier {
inline const QString english = QStringLiteral("en");
inline const QString spanish = QStringLiteral("es");
inline const QString portuguese = QStringLiteral("pt");
inline const QString german = QStringLiteral("de");
inline const QString french = QStringLiteral("fr");
inline const QString italian = QStringLiteral("it");
inline const QString dutch = QStringLiteral("nl");
inline const QString swedish = QStringLiteral("sv");
inline const QString polish = QStringLiteral("pl");
inline const QString croatian = QStringLiteral("hr");
inline const QString turkish = QStringLiteral("tr");
inline const QString norwegian = QStringLiteral("nb");
inline const QString danish = QStringLiteral("da");
inline const QString finnish = QStringLiteral("fi");
inline const QString vietnamese = QStringLiteral("vi");
inline const QString arabic = QStringLiteral("ar");
inline const QString urdu = QStringLiteral("ur");
inline const QString japanese = QStringLiteral("ja");
inline const QString simplifiedChinese = QStringLiteral("zh-Hans");
inline const QString traditionalChinese = QStringLiteral("zh-Hant");
} // namespace Identifier

/// One guess of the recogniser: a candidate and how likely it is (0 to 1).
struct Hypothesis {
    QString language;
    double probability = 0;
    friend bool operator==(const Hypothesis &, const Hypothesis &) = default;
};

/// Tells which language a text is written in, choosing only among the
/// candidates it is given. Every question stands alone: no state is kept
/// between calls, so one recogniser may be asked from any thread.
class LanguageRecognizer {
public:
    virtual ~LanguageRecognizer() = default;

    /// The candidate the text is most likely written in; none when the text
    /// says too little or names none of the candidates.
    virtual std::optional<QString> dominantLanguage(const QString &text, const QStringList &candidates) const = 0;
    /// Up to `maximum` candidates with their probabilities, most likely
    /// first; the probabilities of all candidates add up to at most 1.
    virtual QList<Hypothesis> hypotheses(const QString &text, const QStringList &candidates, int maximum) const = 0;
};

} // namespace Velto::Platform::Language
