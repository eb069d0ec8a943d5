#pragma once

#include "Platform/Accessibility/Accessibility.h"
#include "Platform/Accessibility/WindowTexts.h"

#include <QtCore/QObject>

#include <memory>

namespace Velto::Platform::Accessibility {

/// The desktop on Linux: the front application from X11 (the active window
/// by EWMH, else the top-level holding the input focus; on Wayland the
/// accessibility frame marked active), other applications over AT-SPI on
/// the accessibility bus, and this process's windows through QAccessible.
///
/// The focused element comes from focus events, kept and re-checked on
/// every read, with a search of the active window as the fallback. AT-SPI
/// counts characters (code points); answers are converted to UTF-16 units.
///
/// The windows front to back come from X11 (on Wayland: the active
/// accessibility frame of another process, the only window it can tell);
/// their text from the showing text objects of the owner's frame.
class AtspiDesktop final : public QObject, public Desktop, public WindowTexts {
    Q_OBJECT
public:
    explicit AtspiDesktop(QObject *parent = nullptr);
    ~AtspiDesktop() override;

    std::optional<Frontmost> frontmost() override;
    /// Also WindowTexts' answer.
    bool busAnswers() override;
    qint32 ownPid() const override;
    Reader &reader() override;
    Reader &ownReader() override;

    /// The accessibility bus answers and org.a11y.Status says IsEnabled.
    bool allowed() override;
    QList<DesktopWindow> windows() override;
    std::optional<QList<TextPiece>> texts(const DesktopWindow &window) override;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

/// org.a11y.Status on the session bus (IsEnabled, ScreenReaderEnabled).
class StatusSwitches final : public A11ySwitches {
public:
    std::optional<bool> isEnabled() override;
    void setEnabled(bool on) override;
    std::optional<bool> screenReaderEnabled() override;
    void setScreenReaderEnabled(bool on) override;
};

} // namespace Velto::Platform::Accessibility
