#pragma once

// Answers a modal file dialog once it is up: the dialog's own event loop runs
// the timer, so no fixed wait is involved.

#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>

#include <functional>

namespace Velto::Testing {

inline void whenFileDialogOpens(std::function<void(QFileDialog *)> answer)
{
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, answer] {
        if (auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            answer(dialog);
        }
    });
    timer->start();
}

} // namespace Velto::Testing
