#pragma once

#include "Features/Dictation/Keys/ArmedKey.h"
#include "Models/User.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QVariantMap>

#include <optional>

namespace Velto::ReadyTexts {

/// One line of what Velto now does.
struct Feature {
    QString symbol;
    QString title;
    QString detail;
    bool operator==(const Feature &) const = default;
};

/// The first run's last screen. The button and the foot note are chosen
/// independently: a note can have an id and still be being written.
struct Ready {
    QString title;
    QString subtitle;
    QList<Feature> features;
    QString button;
    QString footNote;
};

/// `key`: the dictation key that is armed (none bound: the line says so and
/// what to do); `webHost`: the web app as a place; `triedVoice`: a dictation
/// came through on the voice step (only then does the key's line say it was
/// just tried); `trayShown`: the desktop shows tray icons; `keepRunning`: the
/// setting that keeps the app in the tray when its window closes. Only with
/// both does the foot note promise the tray.
Ready ready(const User &user, const std::optional<QString> &noteId, bool notePending, const ArmedKey &key,
            const QString &webHost, bool triedVoice = true, bool trayShown = true, bool keepRunning = true);

/// {title, subtitle, features: [{symbol, title, detail}], button, footNote}.
QVariantMap toMap(const Ready &ready);

} // namespace Velto::ReadyTexts
