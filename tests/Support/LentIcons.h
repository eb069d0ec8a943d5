#pragma once

#include "Design/PlatformIcons.h"

#include <QtQml/QQmlEngine>

namespace Velto::Testing {

/// Gives `engine` a picture cache over the system loader, as the app gives
/// its engines, kept as long as the engine.
inline void lendIcons(QQmlEngine &engine)
{
    struct Held : QObject {
        Design::PlatformIcons icons{std::make_unique<Design::SystemPictureLoader>()};
    };
    auto *held = new Held;
    held->setParent(&engine);
    Design::PlatformIcons::lendTo(engine, &held->icons);
}

} // namespace Velto::Testing
