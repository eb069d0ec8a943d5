#pragma once

#include "Platform/Keys/KeyPoster.h"
#include "Platform/Sim/FakeDesktop.h"

#include <QtCore/QSet>
#include <QtCore/QStringList>

namespace Velto::Platform::Sim {

/// A key sink: keys posted here are typed into the fake desktop's focused
/// field. Return and Tab type "\n" and "\t" (with any modifiers), BackSpace
/// deletes, Ctrl+V and Ctrl+Shift+V paste the desktop's paste source. A
/// key lands somewhere whether or not a field takes it, so posting
/// succeeds unless `refuse` is set.
/// `refuse` is a session where nothing can be posted (Wayland). Left and
/// Right move the caret; a paste of a picture reaches a field that takes
/// pictures.
class FakeDesktopKeys final : public Keys::KeyPoster {
public:
    explicit FakeDesktopKeys(FakeDesktop &desktop) : m_desktop(desktop) {}

    bool refuse = false;
    /// Keys that fail to post alone (a paste that can't be made, say).
    QList<quint32> missing;
    /// Each key press as "<modifiers+>name", e.g. "ctrl+v", "shift+Return".
    QStringList presses;
    QString typed;
    int spareReleases = 0;

    bool canPost() override { return !refuse; }
    bool post(Keys::PostKey key, bool press) override
    {
        using namespace Keys::Keysym;
        if (refuse)
            return false;
        const quint32 sym = key.keysym;
        if (sym == shiftL || sym == controlL || sym == altL || sym == altR || sym == superL) {
            if (press)
                m_held.insert(sym);
            else
                m_held.remove(sym);
            return true;
        }
        if (!press)
            return true;
        QString prefix;
        if (m_held.contains(controlL))
            prefix += QStringLiteral("ctrl+");
        if (m_held.contains(shiftL))
            prefix += QStringLiteral("shift+");
        if (m_held.contains(altL))
            prefix += QStringLiteral("alt+");
        if (missing.contains(sym))
            return false;
        if (sym == returnKey) {
            presses << prefix + QStringLiteral("Return");
            m_desktop.pressReturn();
            m_desktop.deliver(QStringLiteral("\n"));
            return true;
        }
        if (sym == tab) {
            presses << prefix + QStringLiteral("Tab");
            m_desktop.deliver(QStringLiteral("\t"));
            return true;
        }
        if (sym == backSpace) {
            presses << prefix + QStringLiteral("BackSpace");
            m_desktop.backspace();
            return true;
        }
        if (sym == left || sym == right) {
            presses << prefix + (sym == left ? QStringLiteral("Left") : QStringLiteral("Right"));
            m_desktop.moveCaret(sym == left ? -1 : 1);
            return true;
        }
        presses << prefix + QString(QChar(char16_t(sym)));
        if (sym == v && m_held.contains(controlL)) {
            if (m_desktop.pastePicture)
                if (const std::optional<QByteArray> png = m_desktop.pastePicture()) {
                    m_desktop.deliverPicture(*png);
                    return true;
                }
            if (!m_desktop.pasteSource)
                return true;
            const std::optional<QString> text = m_desktop.pasteSource();
            if (text)
                m_desktop.deliver(*text);
            return true;
        }
        return true;
    }
    bool typeScalar(char32_t scalar) override
    {
        if (refuse)
            return false;
        const QString text = QString::fromUcs4(&scalar, 1);
        typed += text;
        m_desktop.deliver(text);
        return true;
    }
    void releaseSpares() override { ++spareReleases; }

private:
    FakeDesktop &m_desktop;
    QSet<quint32> m_held;
};

} // namespace Velto::Platform::Sim
