/*
 * Composes the closing screen's wording from the values passed in and flattens it for QML. ready()
 * fills the title, the feature lines and the button, then picks one foot note by priority; toMap()
 * copies that result into nested variant maps under fixed string keys. Neither function keeps any
 * state.
 */
#include "Features/Onboarding/ReadyTexts.h"

#include <QtCore/QVariantList>

namespace Velto::ReadyTexts {

Ready ready(const User &user, const std::optional<QString> &noteId, bool notePending, const ArmedKey &key,
            const QString &webHost, bool triedVoice, bool trayShown, bool keepRunning)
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
        {QStringLiteral("mic"), QStringLiteral("Anywhere else"), key.sentence(triedVoice)},
    };
    // Only the presence of an id counts. With an id and notePending both set, the button offers
    // the note while the foot note says it is still being written.
    r.button = noteId ? QStringLiteral("Open my first note") : QStringLiteral("Open Velto");
    // The first match wins, so a pending note hides the tray advice. A missing tray is tested
    // before the setting: with trayShown false and keepRunning true, the text still says that
    // closing quits.
    if (notePending)
        r.footNote = QStringLiteral("Your first note is still being written. Velto tells you when it's ready.");
    else if (!trayShown)
        r.footNote = QStringLiteral("This desktop shows no tray icons, so closing the window quits Velto.");
    else if (!keepRunning)
        r.footNote = QStringLiteral("Closing the window quits Velto; Settings can keep it running in the tray.");
    else
        r.footNote = QStringLiteral("It keeps running in the system tray when you close the window.");
    return r;
}

QVariantMap toMap(const Ready &ready)
{
    QVariantList features;
    // Appending in order keeps the lines as ready() listed them.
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
