/*
 * Suspends the caller of ask() until answer() records a button index and emits answered(), then
 * returns that index plus 1000.
 */
#include "App/QuitQuestion.h"

#include <QCoro/QCoroSignal>
#include <QtCore/QPointer>

#include <algorithm>

namespace Velto {

QuitQuestion::~QuitQuestion()
{
    // A question still waiting hears its last answer.
    if (m_asking) {
        m_asking = false;
        m_answer = int(m_buttons.size()) - 1;
        emit answered();
    }
}

QCoro::Task<int> QuitQuestion::ask(QString title, QString line, QStringList buttons)
{
    const int last = std::max(0, int(buttons.size()) - 1);
    if (m_asking)
        answer(-1);
    // The number tells this question from a later one, so an older waiter never takes the newer
    // question's answer.
    const quint64 asked = ++m_asked;
    m_asking = true;
    m_title = std::move(title);
    m_line = std::move(line);
    m_buttons = std::move(buttons);
    emit changed();
    QPointer<QuitQuestion> self(this);
    while (self && self->m_asking && self->m_asked == asked)
        co_await qCoro(self.data(), &QuitQuestion::answered);
    if (!self || self->m_asked != asked)
        co_return 1000 + last;
    co_return 1000 + self->m_answer;
}

void QuitQuestion::answer(int index)
{
    if (!m_asking)
        return;
    // With three buttons, answer(5) and answer(-1) both store 2, and ask() returns 1002.
    m_answer = index >= 0 && index < m_buttons.size() ? index : std::max(0, int(m_buttons.size()) - 1);
    m_asking = false;
    emit changed();
    emit answered();
}

} // namespace Velto

#include "moc_QuitQuestion.cpp"
