#pragma once

#include "Platform/Lifecycle/ApplicationHost.h"

namespace Velto::Platform::Sim {

/// An application whose windows, state and alert answers the test sets.
class SimApplicationHost final : public ApplicationHost {
    Q_OBJECT
public:
    using ApplicationHost::ApplicationHost;

    QList<WindowInfo> openWindows;
    bool active = true;
    std::optional<QString> key;
    std::optional<QString> main;
    bool modal = false;
    QPoint pointer;
    int activations = 0;
    int terminations = 0;
    /// Index of the button the next alert answers with.
    int alertAnswer = 0;
    QList<QStringList> alerts; ///< message, informative, buttons...

    QList<WindowInfo> windows() const override { return openWindows; }
    bool isActive() const override { return active; }
    void activate() override { ++activations; }
    std::optional<QString> keyWindowTitle() const override { return key; }
    std::optional<QString> mainWindowTitle() const override { return main; }
    bool hasModalWindow() const override { return modal; }
    QPoint pointerPosition() const override { return pointer; }
    QCoro::Task<int> runAlert(QString message, QString informative, QStringList buttons) override
    {
        alerts.append(QStringList{message, informative} + buttons);
        co_return 1000 + alertAnswer;
    }
    void terminate() override { ++terminations; }
};

} // namespace Velto::Platform::Sim
