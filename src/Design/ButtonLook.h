/*
 * Holds a button's inputs and exposes the look computed from them to QML. The view writes variant,
 * size and state flags; the read-only properties are getters over those fields, and all of them
 * share one change signal. A change to any input therefore makes every bound output re-evaluate,
 * even those it does not affect, and no getter needs its own dependency list.
 */
#pragma once

#include <QtCore/QObject>
#include <QtGui/QColor>
#include <QtQml/qqmlregistration.h>

namespace Velto::Design {

/// What one push button looks like for its style and state: the rules of
/// the shared button style, decided here so views only draw them.
/// A button is lit while hovered, enabled and not loading; it is pressed
/// while held and enabled.
class ButtonLook : public QObject {
    Q_OBJECT
    QML_ELEMENT

public:
    enum Variant { Primary, Secondary, Accent, Ghost };
    // Registers the enum with the meta-object system, so QML can write the values by name, as in
    // ButtonLook.Accent.
    Q_ENUM(Variant)
    enum Size { Small, Medium, Large };
    Q_ENUM(Size)

private:
    Q_PROPERTY(Variant variant READ variant WRITE setVariant NOTIFY changed)
    Q_PROPERTY(Size size READ size WRITE setSize NOTIFY changed)
    Q_PROPERTY(bool icon READ icon WRITE setIcon NOTIFY changed)
    Q_PROPERTY(bool loading READ loading WRITE setLoading NOTIFY changed)
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY changed)
    Q_PROPERTY(bool hovered READ hovered WRITE setHovered NOTIFY changed)
    Q_PROPERTY(bool pressed READ pressed WRITE setPressed NOTIFY changed)

    Q_PROPERTY(bool lit READ lit NOTIFY changed)
    Q_PROPERTY(double scale READ scale NOTIFY changed)
    Q_PROPERTY(QColor foreground READ foreground NOTIFY changed)
    Q_PROPERTY(bool hasBackground READ hasBackground NOTIFY changed)
    Q_PROPERTY(QColor fillColor READ fillColor NOTIFY changed)
    Q_PROPERTY(bool material READ material NOTIFY changed)
    Q_PROPERTY(QColor borderColor READ borderColor NOTIFY changed)
    Q_PROPERTY(double borderWidth READ borderWidth NOTIFY changed)
    Q_PROPERTY(QColor shadowColor READ shadowColor NOTIFY changed)
    Q_PROPERTY(double shadowBlur READ shadowBlur NOTIFY changed)
    Q_PROPERTY(double shadowOffsetY READ shadowOffsetY NOTIFY changed)
    Q_PROPERTY(QColor spinnerColor READ spinnerColor NOTIFY changed)
    Q_PROPERTY(double height READ height NOTIFY changed)
    Q_PROPERTY(double sidePadding READ sidePadding NOTIFY changed)
    Q_PROPERTY(double fontPixelSize READ fontPixelSize NOTIFY changed)

public:
    explicit ButtonLook(QObject *parent = nullptr);

    /// The label ink on the light primary fill.
    static QColor ink();
    /// The accent fill while lit.
    static QColor irisHover();

    Variant variant() const { return m_variant; }
    void setVariant(Variant v);
    Size size() const { return m_size; }
    void setSize(Size s);
    bool icon() const { return m_icon; }
    void setIcon(bool on);
    bool loading() const { return m_loading; }
    void setLoading(bool on);
    bool enabled() const { return m_enabled; }
    void setEnabled(bool on);
    bool hovered() const { return m_hovered; }
    void setHovered(bool on);
    bool pressed() const { return m_pressed; }
    void setPressed(bool on);

    // Computed from three flags rather than stored: when loading starts under the pointer, a
    // primary fill falls from 1 back to 0.92 with no hover change, and returns when loading ends.
    bool lit() const { return m_hovered && m_enabled && !m_loading; }
    // Loading is not consulted here, so a held button still shrinks to 0.97 while it loads.
    double scale() const { return m_pressed && m_enabled ? 0.97 : 1.0; }
    QColor foreground() const;
    bool hasBackground() const;
    QColor fillColor() const;
    bool material() const;
    QColor borderColor() const;
    double borderWidth() const;
    QColor shadowColor() const;
    double shadowBlur() const;
    double shadowOffsetY() const;
    QColor spinnerColor() const;
    double height() const;
    double sidePadding() const;
    double fontPixelSize() const;

signals:
    // A new derived property must name this signal as its NOTIFY, or bindings to it will not
    // update.
    void changed();

private:
    // Defined in the source file, so only code there can instantiate it; the setters are its
    // callers.
    template <typename T>
    void assign(T &field, T value);

    // The defaults describe a resting, enabled, medium primary button: 34 high, 18 of side
    // padding, white fill at 0.92.
    Variant m_variant = Primary;
    Size m_size = Medium;
    bool m_icon = false;
    bool m_loading = false;
    bool m_enabled = true;
    bool m_hovered = false;
    bool m_pressed = false;
};

} // namespace Velto::Design
