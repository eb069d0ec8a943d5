#pragma once

#include "Platform/Cursor/CursorStack.h"

namespace Velto::Platform::Sim {

/// A cursor stack that only counts: its depth, and every push and pop.
class SimCursorStack final : public CursorStack {
    Q_OBJECT
public:
    using CursorStack::CursorStack;

    void pushClosedHand() override
    {
        ++pushes;
        ++m_depth;
    }
    void pop() override
    {
        Q_ASSERT(m_depth > 0);
        ++pops;
        if (m_depth > 0)
            --m_depth;
    }
    int depth() const override { return m_depth; }

    int pushes = 0;
    int pops = 0;

private:
    int m_depth = 0;
};

} // namespace Velto::Platform::Sim
