#include "Features/Update/UpdateStore.h"

#include "Platform/UserDefaults.h"

#include <cmath>

namespace Velto {

bool UpdateStore::Phase::installing() const
{
    return kind == Kind::downloading || kind == Kind::verifying || kind == Kind::unpacking ||
           kind == Kind::restarting;
}

UpdateStore::UpdateStore(Settings *settings, Platform::UserDefaults *defaults, QObject *parent)
    : QObject(parent), m_settings(settings), m_defaults(defaults)
{
    if (m_defaults) {
        m_dismissedBuild = m_defaults->integerValue(dismissedKey);
        m_welcomedBuild = m_defaults->integerValue(welcomedKey);
    }
}

void UpdateStore::start() { m_started = true; }

void UpdateStore::setPhase(Phase phase)
{
    if (m_phase == phase)
        return;
    m_phase = std::move(phase);
    emit phaseChanged();
}

void UpdateStore::setOffered(std::optional<UpdateFeed::Release> release)
{
    if (m_offered == release)
        return;
    m_offered = std::move(release);
    emit offeredChanged();
}

void UpdateStore::setWelcomeOpen(bool open)
{
    if (m_welcomeOpen == open)
        return;
    m_welcomeOpen = open;
    emit welcomeOpenChanged();
}

std::optional<UpdateFeed::Release> UpdateStore::pending() const
{
    if (m_phase.kind != Phase::Kind::available || !m_phase.release)
        return std::nullopt;
    const UpdateFeed::Release &r = *m_phase.release;
    if (r.isCritical() || r.build != m_dismissedBuild)
        return r;
    return std::nullopt;
}

void UpdateStore::dismiss()
{
    setWelcomeOpen(false);
    if (!m_offered)
        return;
    const bool changed = m_dismissedBuild != m_offered->build;
    m_dismissedBuild = m_offered->build;
    if (m_defaults)
        m_defaults->set(dismissedKey, m_dismissedBuild);
    // What is pending depends on the dismissed build.
    if (changed)
        emit phaseChanged();
}

void UpdateStore::openWelcome()
{
    if (!m_offered)
        return;
    if (m_offered->build != m_welcomedBuild) {
        m_welcomedBuild = m_offered->build;
        if (m_defaults)
            m_defaults->set(welcomedKey, m_welcomedBuild);
    }
    setWelcomeOpen(true);
}

std::optional<QString> UpdateStore::menuLine() const
{
    if (m_phase.installing())
        return QStringLiteral("Installing Velto, ") + progressLabel();
    if (const auto r = pending())
        return QStringLiteral("Update to ") + r->version;
    return std::nullopt;
}

QString UpdateStore::progressLabel() const
{
    switch (m_phase.kind) {
    case Phase::Kind::downloading:
        return QString::number(qint64(std::floor(m_phase.fraction * 100))) + QLatin1Char('%');
    case Phase::Kind::verifying: return QStringLiteral("checking the download");
    case Phase::Kind::unpacking: return QStringLiteral("unpacking");
    case Phase::Kind::restarting: return QStringLiteral("restarting");
    default: return {};
    }
}

} // namespace Velto
