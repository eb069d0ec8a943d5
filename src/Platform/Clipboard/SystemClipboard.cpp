/*
 * Offers the application's data on the Qt clipboard, takes snapshots of what is there and counts
 * changes. One state is shared by the object, the change handler and each data object given to Qt,
 * so it lives as long as the last of them. `current` identifies the data of the latest write; it
 * is only compared, never read through. A write raises the count itself and silences the handler
 * meanwhile, so it counts once.
 */
#include "Platform/Clipboard/SystemClipboard.h"

#include <QtCore/QMimeData>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>

namespace Velto::Platform {

struct SystemClipboard::State {
    int count = 0;
    int fetches = 0;
    bool readingOwn = false; // our own snapshot is not a paste
    bool writing = false;
    const QMimeData *current = nullptr;
};

namespace {

// Counts the requests for our data while it is on offer.
class OfferedData final : public QMimeData {
public:
    explicit OfferedData(std::shared_ptr<SystemClipboard::State> state) : m_state(std::move(state)) {}

protected:
    QVariant retrieveData(const QString &mimeType, QMetaType type) const override
    {
        // Requests for an item that was already replaced, for formats other than text and from our
        // own snapshot() leave the counter alone.
        if (!m_state->readingOwn && m_state->current == this && mimeType.startsWith(QLatin1String("text/")))
            ++m_state->fetches;
        return QMimeData::retrieveData(mimeType, type);
    }

private:
    std::shared_ptr<SystemClipboard::State> m_state;
};

bool ownsClipboard()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return false;
    // Only X11 (and Windows) report ownership; elsewhere a clipboard we
    // wrote is taken to be ours while no change was announced.
    return clipboard->supportsSelection() ? clipboard->ownsClipboard() : true;
}

} // namespace

SystemClipboard::SystemClipboard() : m_state(std::make_shared<State>())
{
    if (QClipboard *clipboard = QGuiApplication::clipboard()) {
        auto state = m_state;
        // The lambda holds the state rather than `this`, so it needs nothing from the object
        // itself.
        m_changed = QObject::connect(clipboard, &QClipboard::changed, clipboard, [state](QClipboard::Mode mode) {
            if (mode != QClipboard::Clipboard || state->writing)
                return;
            const QClipboard *cb = QGuiApplication::clipboard();
            // A signal while our own data is still on offer is no change. Otherwise the pointer is
            // dropped, and ownsContents() answers false from then on.
            if (!cb->ownsClipboard() || cb->mimeData() != state->current) {
                ++state->count;
                state->current = nullptr;
            }
        });
    }
}

SystemClipboard::~SystemClipboard()
{
    QObject::disconnect(m_changed);
}

void SystemClipboard::setPlainText(const QString &text)
{
    write({{QStringLiteral("text/plain"), text.toUtf8()}});
}

int SystemClipboard::changeCount()
{
    return m_state->count;
}

bool SystemClipboard::ownsContents()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    return clipboard && m_state->current && ownsClipboard() && clipboard->mimeData() == m_state->current;
}

ClipboardSnapshot SystemClipboard::snapshot()
{
    ClipboardSnapshot snapshot;
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return snapshot;
    // Each format of another client's item is one round trip to it.
    m_state->readingOwn = true;
    if (const QMimeData *data = clipboard->mimeData(QClipboard::Clipboard)) {
        const QStringList formats = data->formats();
        for (const QString &format : formats) {
            QByteArray bytes = data->data(format);
            // Copies the bytes into a buffer of the snapshot's own; formats without data are left
            // out.
            if (!bytes.isEmpty())
                snapshot.flavors.append({format, QByteArray(bytes.constData(), bytes.size())});
        }
    }
    m_state->readingOwn = false;
    return snapshot;
}

int SystemClipboard::write(const QList<ClipboardFlavor> &flavors)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return m_state->count;
    // Qt may emit changed() before the calls below return; without the flag such a signal could be
    // counted besides the increment at the end.
    m_state->writing = true;
    if (flavors.isEmpty()) {
        clipboard->clear(QClipboard::Clipboard);
        m_state->current = nullptr;
    } else {
        auto *data = new OfferedData(m_state);
        for (const ClipboardFlavor &flavor : flavors) {
            if (flavor.type == QLatin1String("text/plain"))
                data->setText(QString::fromUtf8(flavor.data));
            else
                data->setData(flavor.type, flavor.data);
        }
        // Set before the hand-over, so a request that comes during the call already matches. The
        // clipboard owns `data` afterwards.
        m_state->current = data;
        clipboard->setMimeData(data, QClipboard::Clipboard);
    }
    m_state->writing = false;
    // Fetches are counted per write, so requests made before this point are dropped.
    m_state->fetches = 0;
    return ++m_state->count;
}

int SystemClipboard::fetches()
{
    return m_state->fetches;
}

} // namespace Velto::Platform
