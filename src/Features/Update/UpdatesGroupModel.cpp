/*
 * Supplies the Updates group in settings with its texts and its switch, read from the update store
 * and the settings at each call. Their change signals all lead to the one signal changed, on which
 * the view reads everything again. Writes and presses go straight to the settings or the store and
 * are dropped when that object is gone.
 */
#include "Features/Update/UpdatesGroupModel.h"

#include "Features/Settings/Store/Settings.h"
#include "Features/Update/UpdateFormat.h"
#include "Features/Update/UpdateStore.h"
#include "Platform/Clock.h"

namespace Velto {

using Kind = UpdateStore::Phase::Kind;

UpdatesGroupModel::UpdatesGroupModel(UpdateStore *store, Settings *settings, Platform::Clock *clock, QString running,
                                     QObject *parent)
    : QObject(parent), m_store(store), m_settings(settings), m_clock(clock), m_running(std::move(running))
{
    if (store) {
        connect(store, &UpdateStore::phaseChanged, this, &UpdatesGroupModel::changed);
        connect(store, &UpdateStore::offeredChanged, this, &UpdatesGroupModel::changed);
        connect(store, &UpdateStore::lastCheckedChanged, this, &UpdatesGroupModel::changed);
    }
    if (settings)
        connect(settings, &Settings::autoUpdateChanged, this, &UpdatesGroupModel::changed);
}

QString UpdatesGroupModel::offerTitle() const
{
    const auto offered = m_store ? m_store->offered() : std::nullopt;
    return offered ? m_store->offerTitle(*offered) : QString();
}

std::optional<QString> UpdatesGroupModel::checkNote() const
{
    if (!m_store)
        return std::nullopt;
    // The outcome of a check goes before its time: "Up to date" or the failure's sentence hides
    // "Checked ...". While a check runs, neither applies and the time of the last one shows.
    const UpdateStore::Phase phase = m_store->phase();
    if (phase.kind == Kind::upToDate)
        return QStringLiteral("Up to date");
    if (phase.kind == Kind::failed)
        return phase.sentence;
    const QDateTime last = m_store->lastChecked();
    // An invalid time means no check is on record, so there is no note.
    if (!last.isValid())
        return std::nullopt;
    const QDateTime now = m_clock ? m_clock->now() : QDateTime::currentDateTimeUtc();
    return QStringLiteral("Checked ") + UpdateFormat::relative(last, now);
}

bool UpdatesGroupModel::checking() const
{
    return m_store && m_store->phase().kind == Kind::checking;
}

bool UpdatesGroupModel::autoUpdate() const
{
    // Without settings the switch reads as on, and setAutoUpdate() drops what is written.
    return !m_settings || m_settings->autoUpdate();
}

void UpdatesGroupModel::setAutoUpdate(bool on)
{
    if (m_settings)
        m_settings->setAutoUpdate(on);
}

void UpdatesGroupModel::open()
{
    if (m_store)
        m_store->openWelcome();
}

void UpdatesGroupModel::check()
{
    if (m_store)
        m_store->checkNow();
}

} // namespace Velto

#include "moc_UpdatesGroupModel.cpp"
