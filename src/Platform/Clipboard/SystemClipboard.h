#pragma once

#include "Platform/Clipboard/Clipboard.h"

namespace Velto::Platform {

/// The application's QClipboard. On X11 the text stays offered while the app
/// runs (it keeps running in the tray when its window closes).
class SystemClipboard final : public Clipboard {
public:
    void setPlainText(const QString &text) override;
};

} // namespace Velto::Platform
