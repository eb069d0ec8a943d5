#pragma once

#include <QtCore/QString>

namespace Velto {

/// One way of asking Spotter: the instructions and notes sent with every
/// question, and whether the front window's text goes along.
struct SpotterMode {
    QString id;
    QString name;
    QString prompt;
    bool useScreen = true;
    QString notes;
    bool builtIn = false;
    bool operator==(const SpotterMode &) const = default;
};

} // namespace Velto
