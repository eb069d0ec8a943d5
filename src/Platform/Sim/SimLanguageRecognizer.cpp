/*
 * Answers language questions from a table filled by teach(). Both query methods go through
 * lookup(), which logs the question first and then strips from the answer whatever was not among
 * the candidates. One mutex guards the table and the log, so teaching, asking and reading the log
 * can happen on different threads.
 */
#include "Platform/Sim/SimLanguageRecognizer.h"

namespace Velto::Platform::Sim {

using Platform::Language::Hypothesis;

void SimLanguageRecognizer::teach(const QString &text, Answer answer)
{
    QMutexLocker lock(&m_mutex);
    m_table.insert(text, std::move(answer));
}

QList<SimLanguageRecognizer::Question> SimLanguageRecognizer::questions() const
{
    QMutexLocker lock(&m_mutex);
    return m_questions;
}

SimLanguageRecognizer::Answer SimLanguageRecognizer::lookup(const QString &text, const QStringList &candidates) const
{
    QMutexLocker lock(&m_mutex);
    m_questions.push_back({text, candidates});
    // An untaught text gives a default Answer, so the question is logged but yields no language.
    Answer answer = m_table.value(text);
    // A constrained recogniser never names a language it was not offered.
    if (answer.dominant && !candidates.contains(*answer.dominant))
        answer.dominant.reset();
    answer.hypotheses.removeIf([&](const Hypothesis &h) { return !candidates.contains(h.language); });
    return answer;
}

std::optional<QString> SimLanguageRecognizer::dominantLanguage(const QString &text, const QStringList &candidates) const
{
    return lookup(text, candidates).dominant;
}

QList<Hypothesis> SimLanguageRecognizer::hypotheses(const QString &text, const QStringList &candidates,
                                                    int maximum) const
{
    QList<Hypothesis> all = lookup(text, candidates).hypotheses;
    // A negative maximum counts as 0; the cut drops entries from the end.
    if (all.size() > qMax(maximum, 0))
        all.resize(qMax(maximum, 0));
    return all;
}

} // namespace Velto::Platform::Sim
