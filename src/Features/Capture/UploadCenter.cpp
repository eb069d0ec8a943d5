/*
 * Builds the gate and the queue that shares it, starts passes of that queue and words the upload
 * state for the menu. kick() starts a pass nobody waits for, while launch() lets its caller await
 * one.
 */
#include "Features/Capture/UploadCenter.h"

#include "Core/Async/Tasks.h"
#include "Features/Capture/UploadGate.h"
#include "Features/Capture/UploadQueue.h"
#include "Features/Capture/UploadTransport.h"

#include <QtCore/QPointer>

#include <cmath>

namespace Velto {

using namespace std::chrono_literals;

// Members are initialised in declaration order, so m_root and m_gate are ready when the queue
// copies them.
UploadCenter::UploadCenter(QString root, std::shared_ptr<UploadTransport> transport, QObject *parent)
    : QObject(parent), m_root(std::move(root)), m_gate(std::make_shared<UploadGate>()),
      m_queue(std::make_unique<UploadQueue>(m_root, std::move(transport), m_gate,
                                            std::vector<std::chrono::milliseconds>{2s, 6s}))
{
}

UploadCenter::~UploadCenter() = default;

void UploadCenter::kick()
{
    QPointer<UploadCenter> self(this);
    // The pointer is a parameter, not a capture: the coroutine keeps its parameters, while
    // captures would go with the temporary lambda.
    spawn([](QPointer<UploadCenter> center) -> QCoro::Task<> {
        if (center)
            co_await center->m_queue->run();
    }(self));
}

QCoro::Task<> UploadCenter::launch(int keepDays)
{
    Q_UNUSED(keepDays);
    co_await m_queue->run();
}

std::optional<QString> UploadCenter::menuLine(const QList<UploadItem> &items)
{
    int failed = 0;
    int waiting = 0;
    for (const UploadItem &item : items) {
        if (item.status == UploadItem::Status::uploading) {
            const QString what = item.title.contains(QStringLiteral("call"), Qt::CaseInsensitive)
                                     ? QStringLiteral("call")
                                     : QStringLiteral("recording");
            // Rounding down keeps 100% for a finished share: 0.999 gives 99, and bounding first
            // makes 1.2 give 100.
            const int percent = int(std::floor(qBound(0.0, item.fraction, 1.0) * 100));
            return QStringLiteral("Uploading your %1, %2%").arg(what).arg(percent);
        }
        if (item.status == UploadItem::Status::failed)
            ++failed;
        else if (item.status == UploadItem::Status::waiting)
            ++waiting;
    }
    if (failed == 1)
        return QStringLiteral("1 recording not uploaded");
    if (failed > 1)
        return QStringLiteral("%1 recordings not uploaded").arg(failed);
    if (waiting == 1)
        return QStringLiteral("1 recording waiting to upload");
    if (waiting > 1)
        return QStringLiteral("%1 recordings waiting to upload").arg(waiting);
    return std::nullopt;
}

} // namespace Velto
