#pragma once

#include "Platform/Keys/KeySource.h"

#include <QtCore/QMap>
#include <QtCore/QObject>
#include <QtCore/QSet>

class QKeyEvent;

namespace Velto::Platform::Keys {

/// A Qt key event in the key logic's terms. Modifier keys become
/// modifier-changed events whose side comes from the keysym (or the Qt key
/// when the platform gives none); other keys are key-downs and key-ups.
RawKeyEvent fromQtKeyEvent(const QKeyEvent &event);

/// Key-downs and modifier changes (and, for handlers that ask, key-ups)
/// sent to this application's windows, seen
/// by an event filter on the application object before any item or widget.
/// The root object makes the one.
class QtLocalKeyMonitor final : public QObject, public LocalKeyMonitor {
public:
    explicit QtLocalKeyMonitor(QObject *parent = nullptr);
    ~QtLocalKeyMonitor() override;

    int install(Handler handler) override;
    int installWithKeyUps(Handler handler) override;
    void remove(int token) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QMap<int, Handler> m_handlers;
    /// The handlers that also see key-ups.
    QSet<int> m_keyUps;
    int m_next = 1;
    bool m_filtering = false;
};

} // namespace Velto::Platform::Keys
