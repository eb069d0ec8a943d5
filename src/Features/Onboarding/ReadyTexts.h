#pragma once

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

/// How dictation is started from any app where no key is held: the
/// desktop's keyboard shortcut (pressed to start, again to finish), bound on
/// `label` or not yet set up.
struct DesktopShortcutLine {
    bool bound = false;
    QString label;
};

/// `keyLabel`: the dictation key as running text names it; `webHost`: the
/// web app as a place; `triedVoice`: a dictation came through on the voice
/// step (only then does the key's line say it was just tried); `shortcut`:
/// where no key can be held, the desktop's shortcut instead of the key.
Ready ready(const User &user, const std::optional<QString> &noteId, bool notePending, const QString &keyLabel,
            const QString &webHost, bool triedVoice = true,
            const std::optional<DesktopShortcutLine> &shortcut = std::nullopt);

/// {title, subtitle, features: [{symbol, title, detail}], button, footNote}.
QVariantMap toMap(const Ready &ready);

} // namespace Velto::ReadyTexts
