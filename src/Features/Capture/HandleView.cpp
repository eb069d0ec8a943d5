/*
 * Derives display values from the capture store on each read and relays its state, time, level and
 * fold signals as one changed(). Without a store, numbers read zero, flags read false and toggle()
 * does nothing.
 */
#include "Features/Capture/HandleView.h"

#include "Features/Capture/CaptureStore.h"
#include "Features/Capture/RecordingFiles.h"

#include <QtGui/QKeySequence>

namespace Velto {

HandleView::HandleView(CaptureStore *capture, QObject *parent) : QObject(parent), m_capture(capture)
{
    if (!capture)
        return;
    // The braced list deduces a single pointer type, so only signals with the same signature can
    // join this loop.
    for (auto signal : {&CaptureStore::stateChanged, &CaptureStore::elapsedMsChanged, &CaptureStore::levelsChanged,
                        &CaptureStore::unfoldedChanged})
        connect(capture, signal, this, &HandleView::changed);
}

void HandleView::setSystemAudio(ColumnView::GrantReader grant, ColumnView::Opener open)
{
    m_grant = std::move(grant);
    m_open = std::move(open);
}

bool HandleView::unfolded() const
{
    return m_capture && m_capture->unfolded();
}

bool HandleView::paused() const
{
    return m_capture && m_capture->state() == CaptureStore::State::paused;
}

QString HandleView::clockText() const
{
    // Whole seconds are widened to 64 bits before the multiplication turns them into milliseconds.
    return RecordingFiles::clock(m_capture ? qint64(m_capture->elapsedSeconds()) * 1000 : 0);
}

double HandleView::level() const
{
    // While paused the level reads 0, whatever the store last measured.
    return !m_capture || paused() ? 0 : m_capture->levelYou();
}

int HandleView::beat() const
{
    // Integer division: 1250 ms gives beat 12.
    return m_capture ? int(m_capture->elapsedMs() / 100) : 0;
}

namespace {

// Qt writes the Super key "Meta"; desktops call it Super.
QString label(const QKeySequence &keys)
{
    return keys.toString(QKeySequence::NativeText).replace(QLatin1String("Meta"), QLatin1String("Super"));
}

} // namespace

QString HandleView::momentKeys()
{
    return label(QKeySequence(Qt::META | Qt::SHIFT | Qt::Key_M));
}

QString HandleView::foldKeys()
{
    return label(QKeySequence(Qt::META | Qt::SHIFT | Qt::Key_L));
}

QString HandleView::keysPlace() const
{
    const HandleController *handle = m_capture ? m_capture->handle() : nullptr;
    // Empty when the shortcuts work everywhere; with no store or handle, the window hint is
    // returned.
    return handle && handle->keysEverywhere() ? QString() : QStringLiteral("in Velto's window");
}

void HandleView::toggle()
{
    if (m_capture)
        m_capture->toggleUnfolded();
}

} // namespace Velto

#include "moc_HandleView.cpp"
