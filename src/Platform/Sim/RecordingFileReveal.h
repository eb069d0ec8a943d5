#pragma once

#include "Platform/FileReveal/FileReveal.h"

#include <QtCore/QStringList>

namespace Velto::Platform::Sim {

/// Records every path it is asked to reveal.
class RecordingFileReveal final : public FileReveal {
public:
    QStringList revealed;
    void reveal(const QString &path) override { revealed << path; }
};

} // namespace Velto::Platform::Sim
