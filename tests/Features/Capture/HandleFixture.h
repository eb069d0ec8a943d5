#pragma once

// A capture store whose edge panel runs on the doubles: recorded panels,
// fixed screens and a pointer, the fake clock and scripted keys.

#include "CaptureStoreFixture.h"

#include "Features/Capture/HandleController.h"
#include "Platform/Sim/FakeKeySource.h"
#include "Platform/Sim/FakeLocalKeyMonitor.h"
#include "Platform/Sim/SimEdgePanels.h"
#include "Platform/Sim/SimScreens.h"

namespace Velto::Testing {

class HandleFixture : public StoreFixture {
protected:
    HandleFixture() : screens(clock)
    {
        // The primary 1440x900 with a 1920x1080 screen to its right, both
        // bottoms at y = 0 (y up).
        screens.list = {Platform::ScreenInfo{0, QRectF(0, 0, 1440, 900)},
                        Platform::ScreenInfo{1, QRectF(1440, 0, 1920, 1080)}};
        screens.setPointer({100, 100});
        handle()->setCapture(store.get());
        handle()->setDeps({&panels, &screens, &clock, &local, &global, [this] { return caps; }});
    }

    // The doubles go before the store (a base member): let go of them first.
    ~HandleFixture() override
    {
        handle()->hide();
        handle()->setDeps({});
    }

    HandleController *handle() const { return store->handle(); }
    Platform::Sim::SimEdgeRecord *panel() const { return panels.last(); }
    static Platform::Keys::RawKeyEvent key(int xKey, Platform::Keys::Modifiers flags)
    {
        using namespace Platform::Keys;
        return RawKeyEvent{EventType::KeyDown, Key::other, flags, xKey};
    }
    void advance(int ms)
    {
        clock.advance(std::chrono::milliseconds(ms));
        QCoreApplication::processEvents();
    }

    Platform::Sim::SimEdgePanels panels;
    Platform::Sim::SimScreenSource screens;
    Platform::Keys::FakeLocalKeyMonitor local;
    Platform::Sim::FakeKeySource global;
    bool caps = false;
};

} // namespace Velto::Testing
