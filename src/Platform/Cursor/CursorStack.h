#pragma once

#include <QtCore/QObject>

namespace Velto::Platform {

/// The application's cursor stack: a cursor pushed shows over every window
/// of the app until it is popped. Pushes and pops are balanced by the
/// caller; a pop with nothing pushed is a fault (asserted in debug builds)
/// and does nothing.
class CursorStack : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~CursorStack() override = default;

    /// The closed hand, for a carried item.
    virtual void pushClosedHand() = 0;
    virtual void pop() = 0;
    /// Cursors pushed and not yet popped.
    virtual int depth() const = 0;
};

/// Qt's override cursor, which is itself a stack.
class OverrideCursorStack final : public CursorStack {
    Q_OBJECT
public:
    using CursorStack::CursorStack;
    /// Pops whatever is still pushed, so a cursor never outlives its owner.
    ~OverrideCursorStack() override;

    void pushClosedHand() override;
    void pop() override;
    int depth() const override { return m_depth; }

private:
    int m_depth = 0;
};

} // namespace Velto::Platform
