/*
 * Builds the permission rows and the login switch from the objects behind the settings page, and
 * passes clicks on to them. A change of grants arrives as rowsChanged, whose handler refills the
 * row model. The login state is cached, and reread() alone changes it, from the autostart entry.
 */
#include "Features/Settings/Page/GeneralPane.h"

#include "Features/Permissions/Permissions.h"
#include "Features/Settings/Page/SettingsPageHost.h"
#include "Features/Settings/Page/SettingsPageModel.h"
#include "Features/Settings/Store/Settings.h"
#include "Platform/Autostart/Autostart.h"

#include <QtCore/QVariantMap>

namespace Velto {

GeneralPane::GeneralPane(QObject *parent) : QObject(parent)
{
    connect(this, &GeneralPane::rowsChanged, this, [this] { m_rows.setRows(rows()); });
    // Fills the model before there is a page, with each row shown as off.
    m_rows.setRows(rows());
}

GeneralPane::~GeneralPane() = default;

bool GeneralPane::isOn(Row row, bool microphone, bool accessibility, const QString &systemAudioGrant)
{
    switch (row) {
    case Row::microphone: return microphone;
    case Row::accessibility: return accessibility;
    case Row::systemAudio: return systemAudioGrant == u"allowed" || systemAudioGrant == u"asked";
    }
    return false;
}

GeneralPane::Request GeneralPane::request(Row row, const QString &systemAudioGrant)
{
    switch (row) {
    case Row::microphone: return Request::microphone;
    case Row::accessibility: return Request::accessibility;
    // Unasked, asked and allowed all give askSystemAudio; Permissions::requestSystemAudio() then
    // puts the question only for unasked.
    case Row::systemAudio: return systemAudioGrant == u"denied" ? Request::openSystemAudio : Request::askSystemAudio;
    }
    return Request::microphone;
}

void GeneralPane::setPage(SettingsPageModel *page)
{
    if (m_page == page)
        return;
    if (m_page)
        disconnect(m_page, nullptr, this, nullptr);
    m_page = page;
    if (m_page) {
        // The page's holder is its own for life, so its grants are followed
        // once; a new host brings a new holder.
        const auto follow = [this] {
            // This runs again on each hostChanged, perhaps with the same holder. Without
            // UniqueConnection one change of grants would then rebuild the rows several times.
            if (Permissions *held = permissions())
                connect(held, &Permissions::grantsChanged, this, &GeneralPane::rowsChanged, Qt::UniqueConnection);
            // Sent without a holder too, so that the rows fall back to off.
            emit rowsChanged();
            reread();
        };
        connect(m_page, &SettingsPageModel::hostChanged, this, follow);
        // The page may already have its host, in which case no hostChanged would come to start
        // this.
        follow();
    }
    emit pageChanged();
}

Permissions *GeneralPane::permissions() const
{
    return m_page ? m_page->permissions() : nullptr;
}

QList<PermissionRow> GeneralPane::rows() const
{
    struct Shown {
        Row row;
        const char *title;
        const char *note;
    };
    static const Shown shown[] = {
        {Row::microphone, "Microphone", nullptr},
        {Row::accessibility, "Accessibility", "Types your words"},
        {Row::systemAudio, "System audio", "Hears the other side of a call"},
    };
    const Permissions *held = permissions();
    QList<PermissionRow> out;
    for (const Shown &s : shown) {
        const bool on = held && isOn(s.row, held->microphone(), held->accessibility(), held->systemAudioGrant());
        // A request for Accessibility that did not hold says why in the row.
        const QString problem = held && s.row == Row::accessibility && !on ? held->accessibilityProblem() : QString();
        // The problem takes the place of the usual note: "Types your words" returns once
        // accessibility holds or the problem is empty.
        QString note = s.note ? QString::fromUtf8(s.note) : QString();
        if (!problem.isEmpty())
            note = problem;
        out << PermissionRow{QString::fromUtf8(s.title), note, on};
    }
    return out;
}

void GeneralPane::allow(int row)
{
    Permissions *held = permissions();
    // The row comes from QML as a plain int, so it is checked to lie within 0 to 2 before the cast
    // to Row.
    if (!held || row < Row::microphone || row > Row::systemAudio)
        return;
    switch (request(Row(row), held->systemAudioGrant())) {
    case Request::microphone: held->requestMicrophone(); break;
    // Switching the accessibility bus on is the Linux form of granting
    // trust; posting keys (XTest) asks nothing, so the same click only
    // reads it again.
    case Request::accessibility:
        // The request returns no result; the refresh() after it shows the outcome in the row
        // without waiting for a watch.
        held->requestAccessibility();
        held->refresh();
        break;
    case Request::askSystemAudio: held->requestSystemAudio(); break;
    case Request::openSystemAudio: held->openSystemAudio(); break;
    }
}

void GeneralPane::setLaunchAtLogin(bool on)
{
    SettingsPageHost *host = m_page ? m_page->host() : nullptr;
    if (host && host->settings())
        host->settings()->setLaunchAtLogin(on);
    // The state is read back from the entry, not taken from `on`: if switching on did not take,
    // m_launchAtLogin stays false and the signal below turns the switch back.
    reread();
    // The switch shows the item's real state, also when that is what it showed.
    emit launchAtLoginChanged();
}

void GeneralPane::reread()
{
    SettingsPageHost *host = m_page ? m_page->host() : nullptr;
    // A missing page, host or autostart item reads as off.
    const Platform::Autostart *item = host ? host->deps().autostart : nullptr;
    const bool on = item && item->enabled();
    if (on == m_launchAtLogin)
        return;
    m_launchAtLogin = on;
    emit launchAtLoginChanged();
}

} // namespace Velto

#include "moc_GeneralPane.cpp"
