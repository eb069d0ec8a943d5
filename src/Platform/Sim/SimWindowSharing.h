#pragma once

#include "Platform/Windows/WindowSharing.h"

#include <QtCore/QList>

#include <utility>

namespace Velto::Platform::Sim {

/// A sharing layer that can hide windows: it lists the windows the test
/// sets and records every change asked of it.
class SimWindowSharing final : public WindowSharingLayer {
public:
    QList<QObject *> list;
    QList<std::pair<QObject *, SharingType>> calls;
    /// How many times the windows were listed (one per application).
    mutable int listings = 0;

    bool supported() const override { return true; }
    QList<QObject *> windows() const override
    {
        ++listings;
        return list;
    }
    void setSharingType(QObject *window, SharingType type) override { calls.append({window, type}); }
};

} // namespace Velto::Platform::Sim
