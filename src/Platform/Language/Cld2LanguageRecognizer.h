#pragma once

#include "Platform/Language/LanguageRecognizer.h"

namespace Velto::Platform::Language {

/// The recogniser on the Compact Language Detector 2. It ranks its own three
/// best languages by the share of the text each holds; only the candidates'
/// shares are kept, and they are divided by their sum to give probabilities.
/// A text the detector calls unreliable gets no answer.
class Cld2LanguageRecognizer final : public LanguageRecognizer {
public:
    std::optional<QString> dominantLanguage(const QString &text, const QStringList &candidates) const override;
    QList<Hypothesis> hypotheses(const QString &text, const QStringList &candidates, int maximum) const override;
};

} // namespace Velto::Platform::Language
