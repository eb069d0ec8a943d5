#include "Features/Shell/RecordButtonModel.h"

namespace Velto {

RecordButtonModel::RecordButtonModel(QObject *parent) : QObject(parent) {}

void RecordButtonModel::setCapture(QObject *capture)
{
    auto *store = qobject_cast<CaptureStore *>(capture);
    if (store == m_capture)
        return;
    if (m_capture)
        disconnect(m_capture, nullptr, this, nullptr);
    m_capture = store;
    if (store) {
        connect(store, &CaptureStore::stateChanged, this, &RecordButtonModel::refresh);
        connect(store, &CaptureStore::elapsedSecondsChanged, this, &RecordButtonModel::refresh);
        connect(store, &CaptureStore::errorChanged, this, &RecordButtonModel::takeError);
    }
    refresh();
    // An older failure is not news to a view that appears later.
    setNotice(QString());
    emit captureChanged();
}

void RecordButtonModel::show(int state, int elapsedSeconds)
{
    if (state < int(CaptureStore::State::idle) || state > int(CaptureStore::State::stopping))
        return;
    apply(RecordButtonForm::of(CaptureStore::State(state), elapsedSeconds));
}

void RecordButtonModel::refresh()
{
    apply(m_capture ? RecordButtonForm::of(m_capture->state(), m_capture->elapsedSeconds())
                    : RecordButtonForm::of(CaptureStore::State::idle, 0));
}

void RecordButtonModel::takeError()
{
    // The store clears its sentence when a start begins and sets it again
    // when the start is refused: each refused press shows it anew.
    setNotice(m_capture && !m_capture->active() ? m_capture->error() : QString());
}

void RecordButtonModel::clearNotice()
{
    setNotice(QString());
}

void RecordButtonModel::setNotice(const QString &notice)
{
    if (m_notice == notice)
        return;
    m_notice = notice;
    emit noticeChanged();
}

void RecordButtonModel::apply(const RecordButtonForm &form)
{
    if (form == m_form)
        return;
    m_form = form;
    emit formChanged();
}

} // namespace Velto

#include "moc_RecordButtonModel.cpp"
