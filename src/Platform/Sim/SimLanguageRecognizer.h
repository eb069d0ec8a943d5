#pragma once

#include "Platform/Language/LanguageRecognizer.h"

#include <QtCore/QHash>
#include <QtCore/QMutex>

namespace Velto::Platform::Sim {

/// A language recogniser that answers from a table: each text set with
/// `teach()` gets its dominant language and hypotheses, as far as they are
/// among the candidates of the question; any other text gets nothing. Every
/// question is kept, so a test can tell whether (and how) it was asked.
class SimLanguageRecognizer final : public Platform::Language::LanguageRecognizer {
public:
    struct Answer {
        std::optional<QString> dominant;
        QList<Platform::Language::Hypothesis> hypotheses; ///< most likely first
    };
    struct Question {
        QString text;
        QStringList candidates;
        friend bool operator==(const Question &, const Question &) = default;
    };

    void teach(const QString &text, Answer answer);
    QList<Question> questions() const;

    std::optional<QString> dominantLanguage(const QString &text, const QStringList &candidates) const override;
    QList<Platform::Language::Hypothesis> hypotheses(const QString &text, const QStringList &candidates,
                                                     int maximum) const override;

private:
    Answer lookup(const QString &text, const QStringList &candidates) const;

    mutable QMutex m_mutex;
    QHash<QString, Answer> m_table;
    mutable QList<Question> m_questions;
};

} // namespace Velto::Platform::Sim
