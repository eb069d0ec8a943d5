#pragma once

#include "Platform/Clipboard/Clipboard.h"

#include <optional>

namespace Velto::Platform::Sim {

/// Keeps the last text put on it.
class SimClipboard final : public Clipboard {
public:
    std::optional<QString> text;
    int writes = 0;

    void setPlainText(const QString &value) override
    {
        text = value;
        ++writes;
    }
};

} // namespace Velto::Platform::Sim
