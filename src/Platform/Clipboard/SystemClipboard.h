#pragma once

#include "Platform/Clipboard/Clipboard.h"

#include <QtCore/QMetaObject>

#include <memory>

namespace Velto::Platform {

/// The application's QClipboard. On X11 the text stays offered while the app
/// runs (it keeps running in the tray when its window closes).
///
/// X11 has no change count: it is counted here, one for each of our writes
/// and one for each change announced while another client owns the
/// clipboard. The data of our writes is served lazily; each request from
/// outside this process counts as a fetch.
class SystemClipboard final : public Clipboard {
public:
    SystemClipboard();
    ~SystemClipboard() override;

    void setPlainText(const QString &text) override;
    int changeCount() override;
    bool ownsContents() override;
    ClipboardSnapshot snapshot() override;
    int write(const QList<ClipboardFlavor> &flavors) override;
    int fetches() override;

    struct State;

private:
    std::shared_ptr<State> m_state;
    QMetaObject::Connection m_changed;
};

} // namespace Velto::Platform
