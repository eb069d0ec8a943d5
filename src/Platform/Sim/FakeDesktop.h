#pragma once

#include "Platform/Accessibility/Accessibility.h"
#include "Platform/Accessibility/WindowTexts.h"
#include "Platform/Accessibility/Writer.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QMutex>
#include <QtCore/QSet>
#include <QtCore/QThread>

#include <functional>
#include <map>

namespace Velto::Platform::Sim {

/// A desktop of applications and elements that tests script: roles, text,
/// caret and selection, reported counts, attributes that fail or answer
/// late, web areas and ancestor chains. Both readers (other applications
/// and this process) read the same tree; every call is logged with the
/// thread it came on, so tests can tell what was asked and where. Its
/// top-level windows and the text objects they show are scripted apart.
class FakeDesktop final : public Accessibility::Desktop, public Accessibility::WindowTexts {
public:
    using Attribute = Accessibility::Attribute;
    using ElementRef = Accessibility::ElementRef;

    /// How a field takes a write: it shows the text, accepts the call and
    /// shows nothing, shows it changed (upper-cased), or refuses the call.
    enum class Write { accept, ignore, reformat, refuse };

    /// One element. Its text is `text`; the selection is in UTF-16 units.
    struct Element {
        QString id;
        qint32 pid = 0;
        QString parent;                       ///< "" at the top
        QHash<Attribute, QString> attributes; ///< role, subrole, title, url, ...
        QStringList domClasses;
        std::optional<QString> text; ///< the field's text; absent for non-text elements
        std::optional<Accessibility::TextRange> selection;
        std::optional<qint64> reportedCount; ///< overrides the text's length
        bool rangeSettable = true;
        bool selectedTextSettable = true;
        bool stringForRangeFails = false;
        bool valueFails = false;
        int delayMs = 0; ///< every answer comes this late (over 250 ms: none)
        /// What the field makes of text written into it (by accessibility,
        /// a paste or keys).
        Write write = Write::accept;
        /// Overrides `write` for accessibility writes alone.
        std::optional<Write> accessibleWrite;
        /// The written text shows only after this many selection reads.
        int writeLagReads = 0;
        /// Backspaces show only after this many selection reads (what is
        /// typed later waits behind them, as an application's queue does).
        int deleteLagReads = 0;
        /// Backspaces never show.
        bool deletesNeverShow = false;
        /// A paste of a picture lands (as U+FFFC in the text, its bytes in
        /// `pictures`); otherwise a picture paste changes nothing.
        bool takesPictures = false;
        QList<QByteArray> pictures;
        /// Return presses that reached the field.
        int returns = 0;
    };

    struct App {
        Accessibility::Frontmost info;
        QString focusedWindow;  ///< element id
        QString focusedElement; ///< element id, inside the app
        /// The menu bar has an Edit > Paste item bound to Ctrl+V.
        bool pasteMenu = false;
        /// Pressing it takes this long (past the deadline: not pressed).
        int pasteMenuMs = 0;
    };

    /// One call the probe made.
    struct Call {
        QString what;
        QString element;
        bool mainThread = false;
    };

    /// A top-level window and the text objects inside it, in the
    /// application's order; `unreadable` answers its texts with none.
    struct Window {
        Accessibility::DesktopWindow info;
        QList<Accessibility::TextPiece> texts;
        bool unreadable = false;
    };

    FakeDesktop();

    // Scripting. Tests set these before (or between) reads.
    void addApp(const Accessibility::Frontmost &info);
    App &app(qint32 pid);
    Element &add(Element element);
    Element &element(const QString &id);
    void setFrontmost(std::optional<qint32> pid);
    /// The application's top-level window that has the focus (0: the
    /// desktop names none, as on Wayland); another number is another window
    /// of the same process.
    void setFocusedWindow(qint32 pid, quint32 window);
    /// The desktop-wide focus; "" for none. A hidden focus is only found
    /// inside its application (as before a focus event arrived).
    void setFocus(const QString &elementId, bool systemWideVisible = true);
    void setBusAnswers(bool answers) { m_busAnswers = answers; }
    void setOwnPid(qint32 pid) { m_ownPid = pid; }
    /// The focus only shows once the tree was woken (an application that
    /// exposes nothing before accessibility is switched on).
    void setFocusNeedsWake(bool needs) { m_focusNeedsWake = needs; }
    void setWoken(bool woken);
    /// The windows, front to back.
    void setWindows(const QList<Window> &windows);
    /// Accessibility switched on for the whole session (the bus answering
    /// is `setBusAnswers`).
    void setAccessibilityOn(bool on);

    /// The desktop-wide focus ("" for none).
    QString focusedId() const;
    /// Writes `text` at the focused field's selection as its application
    /// would (see Write); false when nothing is focused or the field
    /// refuses. Used by the writers, the key sink and the paste menu.
    bool deliver(const QString &text);
    bool deliverTo(const QString &elementId, const QString &text, bool accessibility = false);
    /// Removes the character before the caret of the focused field.
    bool backspace();
    /// Moves the focused field's caret one character left (-1) or right (1).
    bool moveCaret(int step);
    /// Pastes a picture into the focused field, when it takes pictures.
    bool deliverPicture(const QByteArray &png);
    /// Counts a Return press on the focused field.
    void pressReturn();
    /// The picture a paste reads, when the clipboard holds one.
    std::function<std::optional<QByteArray>()> pastePicture;
    /// The clipboard a paste reads (its fetch counts), when set.
    std::function<std::optional<QString>()> pasteSource;
    /// Writers for other applications and for this process's windows.
    Accessibility::Writer &writer() { return m_writer; }

    QList<Call> calls() const;
    void clearCalls();
    int callCount(const QString &what) const;

    // Accessibility::Desktop
    std::optional<Accessibility::Frontmost> frontmost() override;
    /// Also WindowTexts' answer: the bus answers whether or not
    /// accessibility is switched on.
    bool busAnswers() override { return m_busAnswers; }
    qint32 ownPid() const override { return m_ownPid; }
    Accessibility::Reader &reader() override { return m_other; }
    Accessibility::Reader &ownReader() override { return m_own; }

    // Accessibility::WindowTexts
    bool allowed() override;
    QList<Accessibility::DesktopWindow> windows() override;
    std::optional<QList<Accessibility::TextPiece>> texts(const Accessibility::DesktopWindow &window) override;

private:
    class TreeReader final : public Accessibility::Reader {
    public:
        explicit TreeReader(FakeDesktop &desktop) : m_desktop(desktop) {}
        std::optional<ElementRef> applicationElement(qint32 pid) override;
        std::optional<ElementRef> focusedWindow(const ElementRef &app) override;
        std::optional<ElementRef> focusedElement() override;
        std::optional<ElementRef> focusedElementOf(const ElementRef &app) override;
        std::optional<QString> text(const ElementRef &element, Attribute attribute) override;
        QStringList domClassList(const ElementRef &element) override;
        std::optional<ElementRef> parent(const ElementRef &element) override;
        std::optional<Accessibility::TextRange> selectedRange(const ElementRef &element) override;
        bool isSettable(const ElementRef &element, Accessibility::Settable what) override;
        std::optional<qint64> characterCount(const ElementRef &element) override;
        std::optional<QString> stringForRange(const ElementRef &element, Accessibility::TextRange range) override;

    private:
        FakeDesktop &m_desktop;
    };

    // Logs the call and answers the element, or none when it is missing or
    // too slow.
    const Element *visit(const QString &what, const ElementRef &ref);
    ElementRef refOf(const QString &id) const;

    mutable QMutex m_mutex;
    std::map<qint32, App> m_apps;
    std::map<QString, Element> m_elements;
    std::optional<qint32> m_front;
    QString m_focus;
    bool m_focusVisible = true;
    bool m_busAnswers = true;
    bool m_focusNeedsWake = false;
    bool m_woken = false;
    qint32 m_ownPid = 1;
    QList<Call> m_calls;
    QList<Window> m_windows;
    bool m_accessibilityOn = true;
    class TreeWriter final : public Accessibility::Writer {
    public:
        explicit TreeWriter(FakeDesktop &desktop) : m_desktop(desktop) {}
        bool setSelectedText(const ElementRef &element, const QString &text) override;
        bool setSelectedRange(const ElementRef &element, Accessibility::TextRange range) override;
        std::optional<Accessibility::TextRange> selectedRange(const ElementRef &element) override;
        bool pressPasteMenuItem(qint32 pid, std::chrono::milliseconds deadline) override;

    private:
        FakeDesktop &m_desktop;
    };
    struct Pending {
        QString id;
        QString text;
        int reads;
        int deletes = 0; ///< backspaces instead of text
    };
    bool pendingFor(const QString &id) const;
    void deleteLocked(Element &e);
    void applyLocked(Element &e, const QString &text);

    QList<Pending> m_pending;
    TreeWriter m_writer{*this};
    TreeReader m_other{*this};
    TreeReader m_own{*this};
    QThread *m_mainThread = nullptr;
};

/// The session's accessibility switches, with the history of writes.
class FakeA11ySwitches final : public Accessibility::A11ySwitches {
public:
    std::optional<bool> isEnabled() override { return m_enabled; }
    void setEnabled(bool on) override
    {
        m_enabled = on;
        writes.push_back(on ? QStringLiteral("enabled=on") : QStringLiteral("enabled=off"));
        if (desktop)
            desktop->setWoken(on);
    }
    std::optional<bool> screenReaderEnabled() override { return m_reader; }
    void setScreenReaderEnabled(bool on) override
    {
        m_reader = on;
        writes.push_back(on ? QStringLiteral("reader=on") : QStringLiteral("reader=off"));
    }

    /// Sets the state without logging a write (someone else did it).
    void preset(bool enabled, bool reader)
    {
        m_enabled = enabled;
        m_reader = reader;
    }

    QStringList writes;
    FakeDesktop *desktop = nullptr; ///< told when the tree wakes

private:
    bool m_enabled = false;
    bool m_reader = false;
};

} // namespace Velto::Platform::Sim
