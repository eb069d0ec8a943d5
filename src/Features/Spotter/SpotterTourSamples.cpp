/*
 * Supplies the fixed example texts of the Spotter tour: an answer, a short conversation, a
 * suggestion and the badges. The constructor copies the lines and badges into row models once.
 */
#include "Features/Spotter/SpotterTourSamples.h"

namespace Velto {

QString SpotterTourSamples::answer()
{
    return QStringLiteral("Launch is set for May 4. If they ask about the delay, say it moved a week for the security "
                          "review, and offer the beta list this week.");
}

// The last line asks for the launch date, which suggestion() answers; change them together.
QList<SpotterListenDemoModel::Line> SpotterTourSamples::lines()
{
    return {{QStringLiteral("Me"), QStringLiteral("Thanks for joining. Shall we start with the timeline?")},
            {QStringLiteral("Them"), QStringLiteral("Sure. When is the launch now?")}};
}

// Repeats the date, the security review and the beta list of answer(), so the two samples must
// stay in step.
QString SpotterTourSamples::suggestion()
{
    return QStringLiteral("Say: May 4, after the security review. Offer them the beta list this week.");
}

QList<SpotterTourSamples::Badge> SpotterTourSamples::badges()
{
    return {{QStringLiteral("eye"), QStringLiteral("Shows in screen shares and recordings")},
            {QStringLiteral("circle.fill"), QStringLiteral("A dot whenever it listens")},
            {QStringLiteral("text.alignleft"), QStringLiteral("Your screen is read as text")},
            {QStringLiteral("tray"), QStringLiteral("Nothing saved unless you choose")}};
}

SpotterTourSamples::SpotterTourSamples(QObject *parent) : QObject(parent)
{
    m_lines.setRows(lines());
    m_badges.setRows(badges());
}

} // namespace Velto

#include "moc_SpotterTourSamples.cpp"
