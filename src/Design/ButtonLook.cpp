/*
 * Derives a button's colours and measures from its variant, size and state flags, afresh on each
 * call, so no cached value can go stale. Setters store through one helper whose single signal
 * makes bindings read the derived values again. Where being disabled matters, it is tested before
 * the variant's own colours.
 */
#include "Design/ButtonLook.h"

#include "Design/Colours.h"
#include "Design/Theme.h"

namespace Velto::Design {

ButtonLook::ButtonLook(QObject *parent) : QObject(parent) {}

QColor ButtonLook::ink()
{
    static const QColor c(0x0B, 0x0B, 0x0D);
    return c;
}

QColor ButtonLook::irisHover()
{
    static const QColor c(0x7E, 0x73, 0xC5);
    return c;
}

// Emits only on a real change, and after the field is stored, so listeners already read the new
// look.
template <typename T>
void ButtonLook::assign(T &field, T value)
{
    if (field == value)
        return;
    field = value;
    emit changed();
}

void ButtonLook::setVariant(Variant v)
{
    assign(m_variant, v);
}
void ButtonLook::setSize(Size s)
{
    assign(m_size, s);
}
void ButtonLook::setIcon(bool on)
{
    assign(m_icon, on);
}
void ButtonLook::setLoading(bool on)
{
    assign(m_loading, on);
}
void ButtonLook::setEnabled(bool on)
{
    assign(m_enabled, on);
}
void ButtonLook::setHovered(bool on)
{
    assign(m_hovered, on);
}
void ButtonLook::setPressed(bool on)
{
    assign(m_pressed, on);
}

QColor ButtonLook::foreground() const
{
    if (!m_enabled)
        return white(0.3);
    switch (m_variant) {
    case Secondary:
    case Accent: return white(1);
    // A hovered ghost that is loading is not lit and keeps the secondary colour.
    case Ghost: return lit() ? white(1) : Theme::secondary();
    case Primary: break;
    }
    return ink();
}

bool ButtonLook::hasBackground() const
{
    return m_variant != Ghost;
}

QColor ButtonLook::fillColor() const
{
    // Tested before the disabled case, so a disabled ghost stays clear instead of gaining the 0.06
    // fill.
    if (m_variant == Ghost)
        return Qt::transparent;
    if (!m_enabled)
        return white(0.06);
    switch (m_variant) {
    case Primary: return white(lit() ? 1 : 0.92);
    case Secondary: return white(lit() ? 0.13 : 0.08);
    case Accent: return lit() ? irisHover() : Theme::primary();
    case Ghost: break;
    }
    return Qt::transparent;
}

bool ButtonLook::material() const
{
    return m_enabled && m_variant == Secondary;
}

QColor ButtonLook::borderColor() const
{
    if (!m_enabled)
        return Qt::transparent;
    switch (m_variant) {
    case Primary: return white(0.6);
    case Secondary: return white(0.14);
    case Accent: return white(0.18);
    case Ghost: break;
    }
    return Qt::transparent;
}

double ButtonLook::borderWidth() const
{
    if (!m_enabled)
        return 0;
    switch (m_variant) {
    case Primary:
    case Accent: return 0.5;
    case Secondary: return 1;
    case Ghost: break;
    }
    return 0;
}

QColor ButtonLook::shadowColor() const
{
    if (!m_enabled)
        return Qt::transparent;
    if (m_variant == Primary)
        return QColor::fromRgbF(0, 0, 0, 0.28f);
    if (m_variant == Accent)
        return Theme::alpha(Theme::primary(), 0.3);
    return Qt::transparent;
}

// Blur and offset both follow the shadow colour's alpha, so a variant given a shadow there gets
// its geometry too, and a disabled button loses all three together.
double ButtonLook::shadowBlur() const
{
    return shadowColor().alpha() > 0 ? 9 : 0;
}

double ButtonLook::shadowOffsetY() const
{
    return shadowColor().alpha() > 0 ? 6 : 0;
}

QColor ButtonLook::spinnerColor() const
{
    return m_variant == Primary ? ink() : white(1);
}

double ButtonLook::height() const
{
    switch (m_size) {
    case Small: return 28;
    case Large: return 42;
    // Medium leaves the switch for the return below it, which also covers a value outside the
    // enum.
    case Medium: break;
    }
    return 34;
}

// The icon flag outranks the variant, and the variant the size: a large ghost gets 10, a large
// icon button 0.
double ButtonLook::sidePadding() const
{
    if (m_icon)
        return 0;
    if (m_variant == Ghost)
        return 10;
    switch (m_size) {
    case Small: return 14;
    case Large: return 24;
    case Medium: break;
    }
    return 18;
}

double ButtonLook::fontPixelSize() const
{
    switch (m_size) {
    case Small: return 12;
    case Large: return 14;
    case Medium: break;
    }
    return 13;
}

} // namespace Velto::Design

#include "moc_ButtonLook.cpp"
