#include "Platform/Language/Cld2LanguageRecognizer.h"

#include <QtCore/QByteArray>

#include <algorithm>
// The detector's public header uses FILE without including its header.
#include <cstdio>

#include <cld2/public/compact_lang_det.h>

namespace Velto::Platform::Language {

namespace {

// The identifier the rest of the program uses for one of the detector's
// languages: its own codes, with the two Norwegian forms as one and
// Simplified Chinese named by its script like Traditional Chinese is.
QString identifierOf(CLD2::Language language)
{
    const QString code = QString::fromLatin1(CLD2::LanguageCode(language));
    if (code == u"no" || code == u"nn" || code == u"nb")
        return Identifier::norwegian;
    if (code == u"zh")
        return Identifier::simplifiedChinese;
    return code;
}

QList<Hypothesis> ranked(const QString &text, const QStringList &candidates)
{
    if (text.trimmed().isEmpty() || candidates.isEmpty())
        return {};
    const QByteArray utf8 = text.toUtf8();
    CLD2::Language languages[3];
    int percents[3] = {0, 0, 0};
    double scores[3] = {0, 0, 0};
    int textBytes = 0;
    bool reliable = false;
    CLD2::ExtDetectLanguageSummary(utf8.constData(), int(utf8.size()), true, nullptr, 0, CLD2::UNKNOWN_LANGUAGE,
                                   languages, percents, scores, &textBytes, &reliable);
    if (!reliable)
        return {};

    QList<Hypothesis> kept;
    int total = 0;
    for (int i = 0; i < 3; ++i) {
        if (percents[i] <= 0 || languages[i] == CLD2::UNKNOWN_LANGUAGE)
            continue;
        const QString id = identifierOf(languages[i]);
        if (!candidates.contains(id))
            continue;
        // Two of the detector's languages may share one identifier (the two
        // Norwegians): their shares add up.
        auto same = std::find_if(kept.begin(), kept.end(), [&](const Hypothesis &h) { return h.language == id; });
        if (same != kept.end())
            same->probability += percents[i];
        else
            kept.push_back({id, double(percents[i])});
        total += percents[i];
    }
    if (total <= 0)
        return {};
    for (Hypothesis &h : kept)
        h.probability /= total;
    std::stable_sort(kept.begin(), kept.end(),
                     [](const Hypothesis &a, const Hypothesis &b) { return a.probability > b.probability; });
    return kept;
}

} // namespace

std::optional<QString> Cld2LanguageRecognizer::dominantLanguage(const QString &text,
                                                                const QStringList &candidates) const
{
    const QList<Hypothesis> all = ranked(text, candidates);
    if (all.isEmpty())
        return std::nullopt;
    return all.first().language;
}

QList<Hypothesis> Cld2LanguageRecognizer::hypotheses(const QString &text, const QStringList &candidates,
                                                     int maximum) const
{
    QList<Hypothesis> all = ranked(text, candidates);
    if (maximum < 0)
        maximum = 0;
    if (all.size() > maximum)
        all.resize(maximum);
    return all;
}

} // namespace Velto::Platform::Language
