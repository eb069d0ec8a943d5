#pragma once

// Answers a modal file dialog once it is up: the dialog's own event loop runs
// the timer, so no fixed wait is involved.

#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>

#include <functional>

namespace Velto::Testing {

inline const char *const kFileDialogAnswer = "velto-file-dialog-answer";

inline void whenFileDialogOpens(std::function<void(QFileDialog *)> answer)
{
    auto *timer = new QTimer(qApp);
    timer->setObjectName(QString::fromLatin1(kFileDialogAnswer));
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

/// Drops the answers no dialog took: each holds what its test waited with.
inline void stopAnsweringFileDialogs()
{
    const auto waiting =
        qApp->findChildren<QTimer *>(QString::fromLatin1(kFileDialogAnswer), Qt::FindDirectChildrenOnly);
    qDeleteAll(waiting);
}

} // namespace Velto::Testing
