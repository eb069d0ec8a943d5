#pragma once

#include "Platform/FileReveal/FileReveal.h"

#include <QtCore/QStringList>

namespace Velto::Platform::Sim {

/// Records every path it is asked to reveal; fails each when `fails`.
class RecordingFileReveal final : public FileReveal {
public:
    QStringList revealed;
    bool fails = false;
    void reveal(const QString &path, Failed failed = {}) override
    {
        revealed << path;
        if (fails && failed)
            failed();
    }
};

} // namespace Velto::Platform::Sim
