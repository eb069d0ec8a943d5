/*
 * Drives a three-row list from the state of one permission holder. The setters and
 * componentComplete() all end in follow(), which alone creates, starts and stops the holder. The
 * holder's grantsChanged is passed on as rowsChanged, which in turn rebuilds the list model. Until
 * the holder exists the rows read as not granted, the help text is empty and allow() does nothing.
 */
#include "Features/Spotter/SpotterPermissionsDemoModel.h"

#include "Features/Permissions/Permissions.h"
#include "Features/Spotter/SpotterDemoKit.h"
#include "Platform/Clock.h"

namespace Velto {

SpotterPermissionsDemoModel::SpotterPermissionsDemoModel(QObject *parent) : QObject(parent)
{
    connect(this, &SpotterPermissionsDemoModel::rowsChanged, this, [this] { m_rows.setRows(rows()); });
    m_rows.setRows(rows());
}

// Defined here because the unique_ptr needs the full Permissions type, which the header only
// forward declares.
SpotterPermissionsDemoModel::~SpotterPermissionsDemoModel() = default;

void SpotterPermissionsDemoModel::setKit(SpotterDemoKit *kit)
{
    if (m_kit == kit)
        return;
    m_kit = kit;
    emit kitChanged();
    follow();
}

void SpotterPermissionsDemoModel::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    emit activeChanged();
    follow();
}

void SpotterPermissionsDemoModel::componentComplete()
{
    // QML sets properties between classBegin() and this call, so kit and active may arrive in
    // either order. An object built from C++ skips both and follows at once, as m_complete starts
    // true.
    m_complete = true;
    follow();
}

void SpotterPermissionsDemoModel::follow()
{
    if (!m_complete)
        return;
    // Tested before the kit, so watching stops even when the kit is already gone. The holder is
    // kept, and with it the last known grants.
    if (!m_active) {
        if (m_permissions)
            m_permissions->stopWatching();
        return;
    }
    if (!m_kit)
        return;
    if (!m_permissions) {
        m_permissions = m_kit->makePermissions();
        connect(m_permissions.get(), &Permissions::grantsChanged, this, &SpotterPermissionsDemoModel::rowsChanged);
        connect(m_permissions.get(), &Permissions::helpChanged, this, &SpotterPermissionsDemoModel::helpChanged);
        m_rows.setRows(rows());
    }
    // follow() runs after every change of input, so a holder that already watches must not be
    // started again.
    if (!m_permissions->watching())
        m_permissions->startWatching(m_kit->clock());
}

bool SpotterPermissionsDemoModel::granted(Row row) const
{
    if (!m_permissions)
        return false;
    switch (row) {
    case screen: return m_permissions->screenRecording();
    case microphone: return m_permissions->microphone();
    case systemAudio: return m_permissions->systemAudio();
    }
    return false;
}

QList<SpotterPermissionsDemoModel::DemoRow> SpotterPermissionsDemoModel::rows() const
{
    struct Text {
        const char *symbol;
        const char *title;
        const char *detail;
    };
    static const Text texts[] = {
        {"doc.text.viewfinder", "Allow Spotter to see your screen", "Reads the text in your front window."},
        {"mic", "Allow Spotter to hear you", "Your microphone, while a session runs."},
        {"speaker.wave.2", "Allow Spotter to hear the call", "This computer's sound, for the other side."},
    };
    QList<DemoRow> out;
    // The table's order and the bound of 3 must match Row, since the index is cast to it to look
    // up the grant.
    for (int i = 0; i < 3; ++i)
        out << DemoRow{QString::fromUtf8(texts[i].symbol), QString::fromUtf8(texts[i].title),
                       QString::fromUtf8(texts[i].detail), granted(Row(i))};
    return out;
}

QString SpotterPermissionsDemoModel::help() const
{
    return m_permissions ? m_permissions->help() : QString();
}

bool SpotterPermissionsDemoModel::watching() const
{
    return m_permissions && m_permissions->watching();
}

void SpotterPermissionsDemoModel::allow(int row)
{
    if (!m_permissions)
        return;
    switch (row) {
    case screen: m_permissions->requestScreenCapture(); break;
    case microphone: m_permissions->requestMicrophone(); break;
    case systemAudio: m_permissions->requestSystemAudio(); break;
    // Row arrives as a plain int from QML; a value such as 3 asks for nothing.
    default: break;
    }
}

} // namespace Velto

#include "moc_SpotterPermissionsDemoModel.cpp"
