#pragma once

#include "Platform/Network/NetworkPath.h"

namespace Velto::Platform::Sim {

/// A network path the test drives: each update() is one path report.
class ScriptedNetworkPath final : public NetworkPath {
    Q_OBJECT
public:
    using NetworkPath::NetworkPath;
    void start() override { ++starts; }
    void update(bool satisfied) { emit pathChanged(satisfied); }
    int starts = 0;
};

} // namespace Velto::Platform::Sim
