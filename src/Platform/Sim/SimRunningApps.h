#pragma once

#include "Platform/Apps/RunningApps.h"

namespace Velto::Platform::Sim {

/// A scripted list of running applications; counts the reads.
class SimRunningApps final : public Apps::RunningApps {
public:
    QList<Apps::RunningApp> apps;
    int reads = 0;

    QList<Apps::RunningApp> running() override
    {
        ++reads;
        return apps;
    }
};

} // namespace Velto::Platform::Sim
