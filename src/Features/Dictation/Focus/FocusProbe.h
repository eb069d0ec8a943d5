#pragma once

#include "Features/Dictation/Focus/FocusReading.h"
#include "Features/Dictation/Foundation/DictationPlan.h"
#include "Platform/Accessibility/Accessibility.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QThreadPool>

#include <optional>

namespace Velto {

class AccessibilityWake;

/// Where typed text would go now. `read()` takes one snapshot of the front
/// application and its focused element; the smaller reads re-check a field
/// while text lands. Nothing is kept between calls.
///
/// Threads: the front application is read on the calling (main) thread;
/// conversations with other applications run on one worker thread, one at
/// a time, each answer bounded by 250 ms; conversations with this process's
/// own windows run on the main thread. Call every method from the main
/// thread.
class FocusProbe final : public QObject {
    Q_OBJECT
public:
    using Frontmost = Platform::Accessibility::Frontmost;

    /// `wake` may be null (nothing is switched on then).
    FocusProbe(Platform::Accessibility::Desktop &desktop, AccessibilityWake *wake, QObject *parent = nullptr);
    ~FocusProbe() override;

    /// The snapshot; never fails: what can't be read stays absent or false.
    QCoro::Task<FocusTarget> read();
    /// Whether the front application and its focused element are still the
    /// target's.
    QCoro::Task<bool> sameTarget(FocusTarget target);
    /// The text before the caret (at most 4000 units) and the caret; none
    /// for a secure target.
    QCoro::Task<std::optional<FieldRead>> readField(FocusTarget target);
    /// The field's whole text, up to 50,000 characters; none for a secure
    /// target.
    QCoro::Task<std::optional<QString>> readValue(FocusTarget target);
    /// The code editor's pane evidence of the target's element.
    QCoro::Task<std::optional<PaneSignals>> readPaneSignals(FocusTarget target);

    std::optional<Frontmost> frontmost();
    std::optional<qint32> frontmostPid();

private:
    template <typename T, typename F>
    QCoro::Task<T> converse(qint32 pid, F work);

    Platform::Accessibility::Desktop &m_desktop;
    AccessibilityWake *m_wake;
    QThreadPool m_worker;
};

} // namespace Velto
