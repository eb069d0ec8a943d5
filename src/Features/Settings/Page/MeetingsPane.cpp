/*
 * Turns the meeting settings into the texts of the choice rows and picked texts back into
 * settings. A pick only writes to Settings; the signals tied to changed in setSettings() then have
 * the texts read again. The list of watched services depends on no setting and is filled once, in
 * the constructor.
 */
#include "Features/Settings/Page/MeetingsPane.h"

#include "Core/Wiring/Follow.h"
#include "Models/Meetings/MeetingCatalog.h"
#include "Platform/Apps/AppAliases.h"

#include <QtCore/QVariantMap>

namespace Velto {

MeetingsPane::MeetingsPane(QObject *parent) : QObject(parent)
{
    m_watched.setRows(watched());
}

QStringList MeetingsPane::callModeOptions()
{
    using Mode = Settings::CallMode;
    // These are the same raw values that callModeFrom() compares with, so an option picked from
    // this list finds its mode again.
    return {Settings::rawValue(Mode::ask), Settings::rawValue(Mode::autoRecord), Settings::rawValue(Mode::off)};
}

Settings::CallMode MeetingsPane::callModeFrom(const QString &text)
{
    using Mode = Settings::CallMode;
    // Ask is not looked for, since it is also the answer for unknown text.
    for (Mode mode : {Mode::autoRecord, Mode::off}) {
        if (text == Settings::rawValue(mode))
            return mode;
    }
    return Mode::ask;
}

QString MeetingsPane::silenceText(int minutes)
{
    return QString::number(minutes) + QStringLiteral(" min");
}

int MeetingsPane::silenceFrom(const QString &text)
{
    bool ok = false;
    // "10 min" gives 10 and "soon" gives 5. The number isn't held to silenceChoices: "3 min" gives
    // 3.
    const int minutes = text.section(u' ', 0, 0).toInt(&ok, 10);
    return ok ? minutes : 5;
}

QString MeetingsPane::keepText(int days)
{
    if (days == 1)
        return QStringLiteral("1 day");
    if (days == 365)
        return QStringLiteral("1 year");
    return QString::number(days) + QStringLiteral(" days");
}

// Searches by the text keepText() makes, so the choices need texts that differ. "1 year" finds
// 365, while "2 days" matches no choice and gives 7.
int MeetingsPane::keepFrom(const QString &text)
{
    for (int days : keepChoices) {
        if (keepText(days) == text)
            return days;
    }
    return 7;
}

QString MeetingsPane::watchedName(MeetingPlatform platform)
{
    switch (platform) {
    case MeetingPlatform::slack: return QStringLiteral("Slack");
    case MeetingPlatform::unknown: return QStringLiteral("Call");
    // A platform without a display name is shown as "Call", like an unknown one.
    default: return displayName(platform).value_or(QStringLiteral("Call"));
    }
}

QString MeetingsPane::watchedTile(MeetingPlatform platform)
{
    return tilePlatform(platform);
}

void MeetingsPane::setSettings(Settings *settings)
{
    // One signal serves all three settings, so a change to one has every text read again.
    if (follow(this, m_settings, settings, &MeetingsPane::changed, &Settings::callModeChanged,
               &Settings::silenceStopMinutesChanged, &Settings::keepDaysChanged))
        emit changed();
}

QString MeetingsPane::callModeText() const
{
    return m_settings ? Settings::rawValue(m_settings->callMode()) : QString();
}

QStringList MeetingsPane::silenceOptions() const
{
    QStringList out;
    for (int minutes : silenceChoices)
        out << silenceText(minutes);
    return out;
}

QString MeetingsPane::silenceText() const
{
    return m_settings ? silenceText(m_settings->silenceStopMinutes()) : QString();
}

QStringList MeetingsPane::keepOptions() const
{
    QStringList out;
    for (int days : keepChoices)
        out << keepText(days);
    return out;
}

QString MeetingsPane::keepText() const
{
    return m_settings ? keepText(m_settings->keepDays()) : QString();
}

QList<WatchedService> MeetingsPane::watched()
{
    QList<WatchedService> out;
    for (const MeetingCatalog::Watched &entry : MeetingCatalog::watched()) {
        // A call application with no Linux client can't be watched here;
        // a service met only in the browser always can.
        if (entry.appId && Platform::Apps::linuxIdsFor(*entry.appId).isEmpty())
            continue;
        out << WatchedService{watchedName(entry.platform), watchedTile(entry.platform)};
    }
    return out;
}

double MeetingsPane::watchedOpacity() const
{
    // Only the off mode dims the list; without settings it stays fully visible.
    return m_settings && m_settings->callMode() == Settings::CallMode::off ? 0.4 : 1.0;
}

void MeetingsPane::pickCallMode(const QString &text)
{
    if (m_settings)
        m_settings->setCallMode(callModeFrom(text));
}

void MeetingsPane::pickSilence(const QString &text)
{
    if (m_settings)
        m_settings->setSilenceStopMinutes(silenceFrom(text));
}

// Text that matches no choice is not ignored: the fallback of keepFrom(), 7 days, is written to
// the settings.
void MeetingsPane::pickKeep(const QString &text)
{
    if (m_settings)
        m_settings->setKeepDays(keepFrom(text));
}

} // namespace Velto

#include "moc_MeetingsPane.cpp"
