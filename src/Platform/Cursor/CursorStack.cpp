/*
 * Counts the cursors it has put on Qt's override stack, so it takes back no more than its own, and
 * the destructor removes those still left.
 */
#include "Platform/Cursor/CursorStack.h"

#include <QtGui/QCursor>
#include <QtGui/QGuiApplication>

namespace Velto::Platform {

OverrideCursorStack::~OverrideCursorStack()
{
    while (m_depth > 0)
        pop();
}

void OverrideCursorStack::pushClosedHand()
{
    QGuiApplication::setOverrideCursor(QCursor(Qt::ClosedHandCursor));
    ++m_depth;
}

void OverrideCursorStack::pop()
{
    Q_ASSERT(m_depth > 0);
    if (m_depth <= 0)
        return;
    --m_depth;
    QGuiApplication::restoreOverrideCursor();
}

} // namespace Velto::Platform

#include "moc_CursorStack.cpp"
