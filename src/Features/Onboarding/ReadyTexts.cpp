#include "Features/Onboarding/ReadyTexts.h"

#include <QtCore/QVariantList>

namespace Velto::ReadyTexts {

Ready ready(const User &user, const std::optional<QString> &noteId, bool notePending, const QString &keyLabel,
            const QString &webHost, bool triedVoice, const std::optional<DesktopShortcutLine> &shortcut)
{
    Ready r;
    r.title = QStringLiteral("You're set, ") + user.firstName();
    r.subtitle = QStringLiteral("Velto takes it from here.");
    r.features = {
        {QStringLiteral("video"), QStringLiteral("When a call starts"),
         QStringLiteral("Velto asks once, then takes notes. Nothing to remember.")},
        {QStringLiteral("doc.text"), QStringLiteral("When it ends"),
         QStringLiteral("Summary, decisions and who owes what, on this computer, your phone and ") + webHost
             + QStringLiteral(".")},
        {QStringLiteral("mic"), QStringLiteral("Anywhere else"),
         QStringLiteral("Hold ") + keyLabel
             + (triedVoice ? QStringLiteral(" and talk. You just tried it.") : QStringLiteral(" and talk, in any app."))},
    };
    if (shortcut) {
        r.features.last().detail = shortcut->bound
            ? QStringLiteral("Press %1 to talk in any app, and again to finish.").arg(shortcut->label)
            : QStringLiteral("Set up a keyboard shortcut to talk in any app: press it to start, and again to finish.");
    }
    r.button = noteId ? QStringLiteral("Open my first note") : QStringLiteral("Open Velto");
    r.footNote = notePending ? QStringLiteral("Your first note is still being written. Velto tells you when it's ready.")
                             : QStringLiteral("It keeps running in the system tray when you close the window.");
    return r;
}

QVariantMap toMap(const Ready &ready)
{
    QVariantList features;
    for (const Feature &f : ready.features)
        features << QVariantMap{{QStringLiteral("symbol"), f.symbol},
                                {QStringLiteral("title"), f.title},
                                {QStringLiteral("detail"), f.detail}};
    return {{QStringLiteral("title"), ready.title},
            {QStringLiteral("subtitle"), ready.subtitle},
            {QStringLiteral("features"), features},
            {QStringLiteral("button"), ready.button},
            {QStringLiteral("footNote"), ready.footNote}};
}

} // namespace Velto::ReadyTexts
