#pragma once

#include "Platform/Keys/DesktopShortcut.h"

#include <QtCore/QObject>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace Velto {

class DictationLog;

/// The dictation key where the desktop binds no global shortcut for apps
/// (GNOME has no global-shortcuts portal): a keyboard shortcut of the
/// desktop's own, set up with the user's click, that starts Velto with the
/// dictation argument. Each press starts hands-free listening or finishes
/// it. What it shows is what the desktop holds, read back; nothing is
/// offered where a held key or the portal's chord already works.
class DictationShortcut : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The app makes the dictation shortcut.")
    /// "Set up a keyboard shortcut" can be offered: the desktop takes one
    /// and no other key is armed.
    Q_PROPERTY(bool offered READ offered NOTIFY changed)
    /// The desktop holds Velto's shortcut.
    Q_PROPERTY(bool bound READ bound NOTIFY changed)
    /// The bound key as users read it ("Alt+Super+D"); empty when none is.
    Q_PROPERTY(QString label READ label NOTIFY changed)
    /// Why the last set-up or removal failed; empty otherwise.
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(QString setUpText READ setUpText CONSTANT)
    Q_PROPERTY(QString removeText READ removeText CONSTANT)
public:
    /// `desktop` may be null (no desktop that takes shortcuts); `otherKeyArmed`
    /// says whether a held key or the portal's chord is armed.
    DictationShortcut(Platform::Keys::DesktopShortcut *desktop, std::function<bool()> otherKeyArmed,
                      DictationLog *log = nullptr, QObject *parent = nullptr);
    ~DictationShortcut() override;

    bool offered() const;
    bool bound() const { return m_bound.has_value(); }
    QString label() const { return m_bound ? m_bound->label : QString(); }
    QString error() const { return m_error; }
    static QString setUpText() { return QStringLiteral("Set up a keyboard shortcut"); }
    static QString removeText() { return QStringLiteral("Remove the shortcut"); }
    /// How the bound shortcut is used, for the key card and the first run.
    static QString howToUse(const QString &label);
    /// What to do where nothing is bound and a shortcut can be set up.
    static QString offerText();
    /// Where the user changes the bound shortcut.
    static QString whereToChange();

    /// Adds the shortcut to the desktop (the user's click).
    Q_INVOKABLE void setUp();
    /// Takes it out of the desktop again (the user's click).
    Q_INVOKABLE void remove();
    /// Reads the desktop's shortcuts again (another key armed or lost, say).
    Q_INVOKABLE void refresh();

signals:
    void changed();

private:
    void log(const QString &line) const;
    Platform::Keys::DesktopShortcut *m_desktop;
    std::function<bool()> m_otherKeyArmed;
    DictationLog *m_log;
    std::optional<Platform::Keys::DesktopShortcut::Bound> m_bound;
    bool m_otherArmed = false;
    QString m_error;
};

} // namespace Velto
