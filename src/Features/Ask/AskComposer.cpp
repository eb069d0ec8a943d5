/*
 * Keeps the draft and the state the host sets, and turns what the user does into signals for the
 * host to act on. Setters store a value and signal only when it differs, while the send state,
 * tooltips and key name are worked out from the stored values on each read. Nothing is sent,
 * stopped or uploaded here.
 */
#include "Features/Ask/AskComposer.h"

#include "Features/Ask/AskFormat.h"
#include "Features/Ask/AskViewKit.h"
#include "Features/Ask/AskViews.h"
#include "Platform/Dialogs/OpenDialog.h"

namespace Velto {

AskComposer::AskComposer(Deps deps, QObject *parent) : QObject(parent), m_deps(std::move(deps)) {}

void AskComposer::setAsking(bool asking)
{
    if (m_asking == asking)
        return;
    m_asking = asking;
    emit stateChanged();
}

void AskComposer::setUploads(const QList<AskUpload> &uploads)
{
    if (m_uploads == uploads)
        return;
    m_uploads = uploads;
    // The chips are replaced before the signal, so its handlers see rows that match the uploads.
    m_chips.setRows(AskViews::chips(m_uploads));
    emit stateChanged();
}

void AskComposer::setRoom(int room)
{
    // Clamped before the comparison, so going from 0 to -2 counts as no change.
    room = std::max(room, 0);
    if (m_room == room)
        return;
    m_room = room;
    emit stateChanged();
}

void AskComposer::setKey(std::optional<DictationKey> key)
{
    if (m_key == key)
        return;
    m_key = key;
    emit stateChanged();
}

void AskComposer::setFocusToken(const QUuid &token)
{
    if (m_focusToken == token)
        return;
    m_focusToken = token;
    emit focusTokenChanged();
}

void AskComposer::setPlaceholder(const QString &placeholder)
{
    if (m_deps.placeholder == placeholder)
        return;
    m_deps.placeholder = placeholder;
    emit placeholderChanged();
}

void AskComposer::setText(const QString &text)
{
    if (m_text == text)
        return;
    m_text = text;
    emit textChanged();
    // The draft also decides whether sending is possible and whether the hint shows, and both are
    // notified by this signal.
    emit stateChanged();
}

bool AskComposer::uploading() const
{
    return AskViews::uploading(m_uploads);
}
bool AskComposer::canSend() const
{
    return AskViews::canSend(m_text, m_asking, m_uploads);
}
QString AskComposer::attachTooltip() const
{
    return AskViews::attachTooltip(m_room);
}
QString AskComposer::sendTooltip() const
{
    return AskViews::sendTooltip(uploading());
}
QString AskComposer::keyName() const
{
    return AskViews::keyName(m_key);
}

void AskComposer::setMeasured(double height)
{
    // Sub-point differences would make the field jitter as it lays out again.
    if (std::abs(height - m_measured) <= 0.5)
        return;
    m_measured = height;
    emit measuredChanged();
}

void AskComposer::submit()
{
    // Checked again here, since Return can be pressed while sending is not possible. The draft is
    // left for the host to clear.
    if (canSend())
        emit send();
}

void AskComposer::sendNow()
{
    submit();
}

void AskComposer::escape()
{
    if (m_asking)
        emit stop();
}

void AskComposer::focusChanged(bool focused)
{
    if (m_focused != focused) {
        m_focused = focused;
        emit stateChanged();
    }
    // Passed on at every call, even when the stored focus did not change.
    emit focusChange(focused);
}

bool AskComposer::pasteFiles()
{
    const QList<QUrl> urls = m_deps.kit ? m_deps.kit->clipboardFiles() : QList<QUrl>();
    if (urls.isEmpty())
        return false;
    emit files(urls);
    return true;
}

bool AskComposer::dropFiles(const QList<QUrl> &urls)
{
    // In a mixed drop only the local files are handed on, and the drop still counts as taken.
    QList<QUrl> local;
    for (const QUrl &url : urls)
        if (url.isLocalFile())
            local << url;
    if (local.isEmpty())
        return false;
    emit files(local);
    return true;
}

void AskComposer::attach()
{
    if (!m_deps.picker || m_room <= 0)
        return;
    const QPointer<AskComposer> self(this);
    const auto chosen = m_deps.picker->pickFiles(AskFormat::pickerMessage(), AskFormat::pickerFilters());
    // The dialog ran its own event loop: the composer may be gone.
    if (self && chosen && !chosen->isEmpty())
        emit files(*chosen);
}

void AskComposer::remove(const QString &id)
{
    // Text that is not a valid id parses to a null one and is ignored.
    const QUuid uuid(id);
    if (!uuid.isNull())
        emit removeUpload(uuid);
}

} // namespace Velto

#include "moc_AskComposer.cpp"
