/*
 * Declares the Qt side of the ApplicationHost interface: const queries on windows and pointer,
 * actions on the application, and an event filter.
 */
#pragma once

#include "Platform/Lifecycle/ApplicationHost.h"

namespace Velto::Platform {

/// ApplicationHost over QGuiApplication and its top-level windows.
class QtApplicationHost final : public ApplicationHost {
    Q_OBJECT
public:
    explicit QtApplicationHost(QObject *parent = nullptr);

    QList<WindowInfo> windows() const override;
    bool isActive() const override;
    void activate() override;
    std::optional<QString> keyWindowTitle() const override;
    std::optional<QString> mainWindowTitle() const override;
    bool hasModalWindow() const override;
    QPoint pointerPosition() const override;
    // The strings come by value so that the coroutine frame keeps its own copies while it is
    // suspended.
    QCoro::Task<int> runAlert(QString message, QString informative, QStringList buttons) override;
    void terminate() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

} // namespace Velto::Platform
