// What one tick of the permissions watch costs over the real probe: every
// state is answered from what the probe last heard, so a refresh that finds
// nothing changed should stay far under 0.2 ms.

#include "Features/Permissions/Permissions.h"
#include "Platform/Clock.h"
#include "Platform/Keys/PostedKeys.h"
#include "Platform/Keys/X11KeyPoster.h"
#include "Platform/Keys/X11KeySource.h"
#include "Platform/Permissions/SystemPermissionProbe.h"
#include "Platform/UserDefaults.h"

#include <benchmark/benchmark.h>

using namespace Velto;

static void steadyRefresh(benchmark::State &state)
{
    Platform::SystemClock clock;
    Platform::Keys::PostedKeys posted(clock);
    Platform::Keys::X11KeySource keys(posted);
    Platform::Keys::X11KeyPoster poster(posted);
    Platform::SystemPermissionProbe probe(&keys, &poster, nullptr);
    Platform::UserDefaults defaults;
    Permissions permissions(&probe, Permissions::SystemAudio{&defaults, {}});
    permissions.refresh();
    for (auto _ : state)
        permissions.refresh();
}
BENCHMARK(steadyRefresh)->Unit(benchmark::kMicrosecond);
