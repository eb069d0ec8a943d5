#pragma once

#include "Platform/Keys/RemoteKeyboard.h"

#include <QtCore/QList>

namespace Velto::Platform::Sim {

/// A scripted desktop keyboard: the test says when it is ready or why it
/// failed, and reads the keys pressed through it.
class FakeRemoteKeyboard final : public Keys::RemoteKeyboard {
public:
    struct Key {
        quint32 keysym = 0;
        bool press = false;
        friend bool operator==(const Key &, const Key &) = default;
    };

    /// What start() leads to at once; starting leaves it to the test.
    State startsAs = State::ready;
    QString failure = QStringLiteral("scripted failure");
    Refusal failedAs = Refusal::failing;
    /// What remembersConsent() says: a kept answer asks the user nothing.
    bool remembers = false;
    QList<Key> keys;
    int starts = 0;
    QString parentWindow; ///< what the last start() put the dialog over

    State state() const override { return m_state; }
    void start(const QString &parent) override
    {
        if (m_state == State::starting || m_state == State::ready)
            return;
        ++starts;
        parentWindow = parent;
        set(startsAs);
    }
    bool keysym(quint32 keysym, bool press) override
    {
        if (m_state != State::ready)
            return false;
        keys.append({keysym, press});
        return true;
    }
    QString problem() const override { return m_state == State::failed ? failure : QString(); }
    Refusal refusal() const override { return m_state == State::failed ? failedAs : Refusal::none; }
    bool remembersConsent() const override { return remembers; }

    void set(State state)
    {
        if (m_state == state)
            return;
        m_state = state;
        emit stateChanged();
    }
    /// The typed text, from the presses of printable keysyms.
    QString typed() const
    {
        QString out;
        for (const Key &k : keys)
            if (k.press && k.keysym >= 0x20 && k.keysym <= 0x7e)
                out += QChar(char16_t(k.keysym));
        return out;
    }

private:
    State m_state = State::off;
};

} // namespace Velto::Platform::Sim
