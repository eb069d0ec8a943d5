/*
 * Drives the permissions screen on top of its own Permissions object. Each grantsChanged() from
 * there reaches grantsRead(), which tells dictation about a changed Accessibility grant and emits
 * rowsChanged(); that signal rebuilds the rows and has canContinue read again. Watching runs
 * between show() and leave(), and the way forward is the `next` callback, called by proceed() or
 * skip().
 */
#include "Features/Onboarding/PermissionsStepModel.h"

#include <QtCore/QVariantMap>

namespace Velto {

PermissionsStepModel::PermissionsStepModel(Deps deps, std::function<void()> next, QObject *parent)
    : QObject(parent), m_deps(std::move(deps)), m_next(std::move(next))
{
    connect(m_deps.permissions.get(), &Permissions::grantsChanged, this, &PermissionsStepModel::grantsRead);
    connect(m_deps.permissions.get(), &Permissions::helpChanged, this, &PermissionsStepModel::helpChanged);
    // The baseline for grantsRead(), taken before watching starts so that the first real read can
    // count as a change.
    m_accessibility = m_deps.permissions->accessibility();
    // Connected before outside listeners can be, so the rows are already rebuilt when those
    // receive rowsChanged().
    connect(this, &PermissionsStepModel::rowsChanged, this, [this] { m_rows.setRows(rows()); });
    m_rows.setRows(rows());
}

PermissionsStepModel::~PermissionsStepModel()
{
    // The members still exist in the destructor body, so the watcher can be stopped through them.
    leave();
}

void PermissionsStepModel::show()
{
    if (m_shown)
        return;
    // Must come before startWatching(), which reads the grants before it returns: grantsRead()
    // calls dictation only while this is set.
    m_shown = true;
    // The first read turns the fresh state into the real one, so a grant
    // already there is told once right after the step shows.
    m_deps.permissions->startWatching(m_deps.clock);
}

void PermissionsStepModel::leave()
{
    m_shown = false;
    m_deps.permissions->stopWatching();
}

void PermissionsStepModel::grantsRead()
{
    const bool accessibility = m_deps.permissions->accessibility();
    if (accessibility != m_accessibility) {
        // Updated even when the step is hidden, so each change is compared with the latest value.
        m_accessibility = accessibility;
        if (m_shown && m_deps.grantsChanged)
            m_deps.grantsChanged();
    }
    emit rowsChanged();
}

bool PermissionsStepModel::allowed(Row row) const
{
    const Permissions &p = *m_deps.permissions;
    switch (row) {
    case microphone: return p.microphone();
    // Asked counts as allowed (nothing tells a refusal until a call is
    // recorded), but a refusal that is known is not shown as allowed: its
    // row offers the settings again, without holding "Continue" back.
    case systemAudio:
        return p.systemAudioGrant() == QLatin1String("asked") || p.systemAudioGrant() == QLatin1String("allowed");
    case accessibility: return p.accessibility();
    }
    return false;
}

QList<PermissionStepRow> PermissionsStepModel::rows() const
{
    struct Text {
        Row row;
        const char *symbol;
        const char *title;
        const char *detail;
    };
    // The order must match Row, as allow() takes the row's number: 1 is systemAudio.
    static const Text texts[] = {
        {microphone, "mic", "Microphone", "Your side of the call, and dictation."},
        {systemAudio, "speaker.wave.2", "System audio", "Everyone else on the call."},
        {accessibility, "character.cursor.ibeam", "Accessibility", "Types your words where your cursor is."},
    };
    QList<PermissionStepRow> out;
    for (const Text &t : texts)
        out << PermissionStepRow{QString::fromLatin1(t.symbol), QString::fromLatin1(t.title),
                                 QString::fromLatin1(t.detail), allowed(t.row)};
    return out;
}

void PermissionsStepModel::allow(int row)
{
    // The rows are not touched here; a changed grant comes back through grantsRead().
    Permissions &p = *m_deps.permissions;
    switch (Row(row)) {
    case microphone: p.requestMicrophone(); break;
    case systemAudio:
        // A known refusal goes straight to the help text; otherwise requestSystemAudio() decides
        // between asking and the settings.
        if (p.systemAudioGrant() == QLatin1String("denied"))
            p.openSystemAudio();
        else
            p.requestSystemAudio();
        break;
    case accessibility: p.requestAccessibility(); break;
    }
}

bool PermissionsStepModel::proceed()
{
    // Checked again here because Return can call this without the button. True means the check
    // passed, even if no callback is set.
    if (!canContinue())
        return false;
    if (m_next)
        m_next();
    return true;
}

void PermissionsStepModel::skip()
{
    if (m_next)
        m_next();
}

} // namespace Velto

#include "moc_PermissionsStepModel.cpp"
