#pragma once

#include "Platform/Keys/KeySource.h"

#include <functional>
#include <optional>

namespace Velto::Platform::Sim {

/// A scripted key source for tests: the test sends events through the tap,
/// presses the chord, disables the tap, and makes creation fail.
class FakeKeySource final : public Keys::KeySource {
public:
    FakeKeySource();
    ~FakeKeySource() override;

    bool allowed = true;
    bool tapFails = false;
    bool chordFails = false;
    /// What the next registered chord's desktop makes of it.
    Keys::ChordBinding chordBinding;

    bool globalKeysAllowed() const override { return allowed; }
    void setAllowedChanged(std::function<void()> changed) override { m_allowedChanged = std::move(changed); }
    /// The session's answer changes, and the source tells it.
    void setAllowed(bool value)
    {
        allowed = value;
        if (m_allowedChanged)
            m_allowedChanged();
    }
    std::unique_ptr<Keys::KeyTap> createTap(TapCallback callback) override;
    std::unique_ptr<Keys::ChordHotKey> registerChord(ChordCallback callback) override;

    /// Delivers `event` to the live, enabled tap; its answer (true passes),
    /// or nullopt when there is no such tap.
    std::optional<bool> send(const Keys::RawKeyEvent &event);
    /// The system turned the tap off: it stops delivering, and the notice
    /// reaches the callback (as it does even for a disabled tap).
    void disableTap(bool staysDisabled = true);
    /// Presses or releases the registered chord; false when none is registered.
    bool chord(bool pressed);
    /// The desktop (re)bound the registered chord: tells its owner.
    void bindChord(Keys::ChordBinding binding);

    bool hasTap() const { return m_tap != nullptr; }
    bool tapEnabled() const;
    bool hasChord() const { return m_chord != nullptr; }
    Keys::Swallow swallow() const;
    int tapsCreated() const { return m_tapsCreated; }

private:
    struct Tap;
    struct Chord;
    Tap *m_tap = nullptr;
    Chord *m_chord = nullptr;
    int m_tapsCreated = 0;
    std::function<void()> m_allowedChanged;
};

} // namespace Velto::Platform::Sim
