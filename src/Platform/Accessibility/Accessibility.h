#pragma once

// Reading other applications' focused fields. The interface speaks in the
// terms the dictation code uses (the role names of Roles below, offsets in
// UTF-16 code units); the Linux implementation maps AT-SPI onto them.

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace Velto::Platform::Accessibility {

/// The roles the dictation code tells apart, named by their AT-SPI roles.
/// Each value is the name traces, self-check lines and the application
/// tables record for it, so they stay exactly as they are.
namespace Roles {
inline constexpr QLatin1String text("AXTextArea");   ///< TEXT (multi-line), TERMINAL, DOCUMENT_TEXT
inline constexpr QLatin1String entry("AXTextField"); ///< ENTRY, and TEXT on one line
inline constexpr QLatin1String passwordText("AXSecureTextField");
inline constexpr QLatin1String searchEntry("AXSearchField");
inline constexpr QLatin1String comboBox("AXComboBox"); ///< COMBO_BOX, AUTOCOMPLETE
inline constexpr QLatin1String documentWeb("AXWebArea");
inline constexpr QLatin1String frame("AXWindow");     ///< FRAME, DIALOG, WINDOW
inline constexpr QLatin1String panel("AXGroup");      ///< PANEL, FILLER, SECTION, GROUPING
inline constexpr QLatin1String label("AXStaticText"); ///< LABEL, STATIC
inline constexpr QLatin1String pushButton("AXButton");
inline constexpr QLatin1String application("AXApplication");
inline constexpr QLatin1String menu("AXMenu");
inline constexpr QLatin1String menuBar("AXMenuBar");
inline constexpr QLatin1String menuItem("AXMenuItem");
inline constexpr QLatin1String link("AXLink");
} // namespace Roles

/// One accessibility element: on Linux an AT-SPI object (its bus name and
/// object path); this process's own elements have an empty bus name.
struct ElementRef {
    QString busName;
    QString objectPath;
    bool operator==(const ElementRef &) const = default;
};

/// A stretch of a field's text, in UTF-16 code units.
struct TextRange {
    qint64 location = 0;
    qint64 length = 0;
    bool operator==(const TextRange &) const = default;
};

/// The front application.
struct Frontmost {
    qint32 pid = 0;
    QString appId; ///< the alias table's identifier, else the desktop-file id, else WM_CLASS; "" when none
    QString name;  ///< "" when absent
    std::optional<QString> appPath;
    /// The front top-level window (its X window); 0 where the desktop names
    /// no window (Wayland, where only the application can be read).
    quint32 window = 0;
    /// How this desktop names the application (its desktop-file id, else its
    /// WM_CLASS): what logs show, where `appId` may be another system's key.
    QString entry;
    bool operator==(const Frontmost &) const = default;
};

/// Text attributes of an element. Roles come as Roles names them.
enum class Attribute {
    role,
    subrole,
    roleDescription,
    identifier,
    domIdentifier,
    description,
    title,
    placeholder,
    value,    ///< the whole text of a field
    url,      ///< a web area's page address
    document, ///< a document's address when it has no URL
};

/// Whether a write to an element would be taken.
enum class Settable { selectedRange, selectedText };

/// Conversations with the elements of one kind of application. Every call
/// is bounded (250 ms in the Linux implementation); a failed, timed-out or
/// ill-typed answer is absent (or false, or empty).
class Reader {
public:
    virtual ~Reader() = default;
    /// The application element of a process.
    virtual std::optional<ElementRef> applicationElement(qint32 pid) = 0;
    /// The active window of an application.
    virtual std::optional<ElementRef> focusedWindow(const ElementRef &app) = 0;
    /// The focused element of the whole desktop.
    virtual std::optional<ElementRef> focusedElement() = 0;
    /// The focused element inside one application.
    virtual std::optional<ElementRef> focusedElementOf(const ElementRef &app) = 0;
    virtual std::optional<QString> text(const ElementRef &element, Attribute attribute) = 0;
    /// The element's DOM class names (web content); empty when it has none.
    virtual QStringList domClassList(const ElementRef &element) = 0;
    virtual std::optional<ElementRef> parent(const ElementRef &element) = 0;
    /// The selection, or the caret as an empty selection.
    virtual std::optional<TextRange> selectedRange(const ElementRef &element) = 0;
    virtual bool isSettable(const ElementRef &element, Settable what) = 0;
    /// The length of the field's text in UTF-16 code units.
    virtual std::optional<qint64> characterCount(const ElementRef &element) = 0;
    virtual std::optional<QString> stringForRange(const ElementRef &element, TextRange range) = 0;
};

/// The desktop as the focus probe sees it.
class Desktop {
public:
    virtual ~Desktop() = default;
    /// The front application; main thread.
    virtual std::optional<Frontmost> frontmost() = 0;
    /// Whether other applications can be read: the accessibility bus answers.
    virtual bool busAnswers() = 0;
    virtual qint32 ownPid() const = 0;
    /// Other applications; called from one worker thread at a time, never
    /// from the main thread.
    virtual Reader &reader() = 0;
    /// This process's own windows; main thread only (a bus call to ourselves
    /// would wait on the thread that must answer it).
    virtual Reader &ownReader() = 0;
};

/// The session-wide switches that make toolkits expose their trees
/// (org.a11y.Status). Absent when the switch can't be read.
class A11ySwitches {
public:
    virtual ~A11ySwitches() = default;
    virtual std::optional<bool> isEnabled() = 0;
    virtual void setEnabled(bool on) = 0;
    virtual std::optional<bool> screenReaderEnabled() = 0;
    virtual void setScreenReaderEnabled(bool on) = 0;
};

/// The role name for an AT-SPI role number (Accessibility::Role of
/// at-spi2-core); "" for a role that has no counterpart.
QString roleName(quint32 atspiRole);

} // namespace Velto::Platform::Accessibility
