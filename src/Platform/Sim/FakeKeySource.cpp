/*
 * Hands out a tap and a chord that the caller owns, and keeps a bare pointer to the newest of
 * each, through which scripted events reach the stored callbacks. The two sides are linked both
 * ways: a destroyed handle clears the source's pointer and a destroyed source clears the handle's
 * owner, so either may go first. A new handle detaches the one before it, which then gets no more
 * events.
 */
#include "Platform/Sim/FakeKeySource.h"

namespace Velto::Platform::Sim {

using namespace Keys;

struct FakeKeySource::Tap final : KeyTap {
    FakeKeySource *owner;
    TapCallback callback;
    bool enabled = true;
    bool reenableWorks = true;
    Swallow swallow;

    Tap(FakeKeySource *o, TapCallback cb) : owner(o), callback(std::move(cb)) {}
    ~Tap() override
    {
        // A tap replaced by a newer one has a null owner, so its late destruction leaves the
        // pointer to the newer tap alone.
        if (owner && owner->m_tap == this)
            owner->m_tap = nullptr;
    }
    bool isEnabled() const override { return enabled; }
    void setEnabled(bool on) override
    {
        // Turning off always works; turning on is ignored while `reenableWorks` is false, as after
        // disableTap(true).
        if (!on || reenableWorks)
            enabled = on;
    }
    void setSwallow(Swallow s) override { swallow = s; }
};

struct FakeKeySource::Chord final : ChordHotKey {
    FakeKeySource *owner;
    ChordCallback callback;
    std::function<void()> changed;
    Chord(FakeKeySource *o, ChordCallback cb) : owner(o), callback(std::move(cb)) {}
    ~Chord() override
    {
        if (owner && owner->m_chord == this)
            owner->m_chord = nullptr;
    }
    ChordBinding binding() const override { return owner ? owner->chordBinding : ChordBinding{}; }
    void setBindingChanged(std::function<void()> c) override { changed = std::move(c); }
};

FakeKeySource::FakeKeySource() = default;

FakeKeySource::~FakeKeySource()
{
    if (m_tap)
        m_tap->owner = nullptr;
    if (m_chord)
        m_chord->owner = nullptr;
}

std::unique_ptr<KeyTap> FakeKeySource::createTap(TapCallback callback)
{
    if (tapFails)
        return nullptr;
    auto tap = std::make_unique<Tap>(this, std::move(callback));
    if (m_tap)
        m_tap->owner = nullptr;
    m_tap = tap.get();
    ++m_tapsCreated;
    return tap;
}

std::unique_ptr<ChordHotKey> FakeKeySource::registerChord(ChordCallback callback)
{
    if (chordFails)
        return nullptr;
    auto chord = std::make_unique<Chord>(this, std::move(callback));
    if (m_chord)
        m_chord->owner = nullptr;
    m_chord = chord.get();
    return chord;
}

std::optional<bool> FakeKeySource::send(const RawKeyEvent &event)
{
    if (!m_tap || !m_tap->enabled)
        return std::nullopt;
    auto callback = m_tap->callback; // the tap may be dropped inside the call
    return callback(event);
}

void FakeKeySource::disableTap(bool staysDisabled)
{
    if (!m_tap)
        return;
    // Both flags are set before the callback runs, so a callback that calls setEnabled(true) at
    // once already meets the scripted outcome.
    m_tap->enabled = false;
    m_tap->reenableWorks = !staysDisabled;
    auto callback = m_tap->callback;
    callback(RawKeyEvent{EventType::TapLost});
}

bool FakeKeySource::chord(bool pressed)
{
    if (!m_chord)
        return false;
    auto callback = m_chord->callback;
    callback(pressed);
    return true;
}

void FakeKeySource::bindChord(ChordBinding binding)
{
    // Stored before the notice, so binding() called from inside it gives the new value.
    chordBinding = std::move(binding);
    if (m_chord && m_chord->changed) {
        // Runs from a copy, as the notice may destroy the chord that holds the function.
        auto changed = m_chord->changed;
        changed();
    }
}

bool FakeKeySource::tapEnabled() const
{
    return m_tap && m_tap->enabled;
}

Swallow FakeKeySource::swallow() const
{
    return m_tap ? m_tap->swallow : Swallow{};
}

} // namespace Velto::Platform::Sim
