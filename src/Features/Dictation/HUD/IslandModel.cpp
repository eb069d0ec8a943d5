/*
 * Holds what the island's views bind to and derives their drawing values on demand. Each setter
 * compares first and emits only on a change, so writing the same state again does not wake the
 * views. Button presses travel the other way, as names matched back to kinds and handed to the
 * owner's callbacks.
 */
#include "Features/Dictation/HUD/IslandModel.h"

#include "Design/Theme.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QVariantMap>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Velto {

IslandModel::IslandModel(IslandLayout layout, QObject *parent) : QObject(parent), m_layout(std::move(layout))
{
    m_actions.setRows(actions());
}

void IslandModel::setContent(const IslandContent &content)
{
    if (m_content == content)
        return;
    m_content = content;
    // The rows are replaced before the signal, so a view reacting to contentChanged already finds
    // the matching buttons.
    m_actions.setRows(actions());
    emit contentChanged();
}

void IslandModel::setAppIcon(std::optional<QImage> icon)
{
    // Same picture object (cache key), not same pixels: the icon is shared.
    const auto key = [](const std::optional<QImage> &i) { return i ? i->cacheKey() : qint64(-1); };
    if (key(m_appIcon) == key(icon))
        return;
    m_appIcon = std::move(icon);
    emit appIconChanged();
}

void IslandModel::setLevel(double level)
{
    if (m_level == level)
        return;
    m_level = level;
    emit levelChanged();
}

void IslandModel::setPointerInside(bool inside)
{
    if (m_pointerInside == inside)
        return;
    m_pointerInside = inside;
    emit pointerInsideChanged();
}

IslandGlowLook IslandGlowLook::of(IslandGlow glow, double level, double islandWidth, double t)
{
    const QColor white(255, 255, 255);
    QColor soft = white;
    soft.setAlphaF(0.7);
    const double l = std::clamp(level, 0.0, 1.0);
    // Swings on a cosine from 0.22 at t = 0 to 0.5 half a period later, and back.
    const auto breathing = [t](double period) {
        return 0.22 + 0.28 * (1 - std::cos(2 * std::numbers::pi * t / period)) / 2;
    };
    IslandGlowLook look;
    switch (glow) {
    case IslandGlow::breathe: look = {soft, std::min(islandWidth - 60, 90.0), 1, breathing(7), 3, 0.1}; break;
    // Follows the voice level instead of time, so its frame is 0: level 0.5 gives opacity 0.75 and
    // radius 8.
    case IslandGlow::level:
        look = {Design::Theme::primary(), islandWidth - 100, 1.5, 0.5 + 0.5 * l, 4 + 8 * l, 0};
        break;
    // The short 1.2 second cycle asks for 30 redraws a second, where the slow 7 second breathing
    // gets by with 10.
    case IslandGlow::working: look = {soft, islandWidth - 140, 1, breathing(1.2), 3, 1.0 / 30}; break;
    case IslandGlow::flash: look = {white, islandWidth - 120, 1, 0.75, 8, 0}; break;
    case IslandGlow::still: look = {soft, islandWidth - 140, 1, 0.4, 3, 0}; break;
    }
    // The margins taken off above can exceed a narrow island: 100 - 140 would be -40, so the width
    // stops at 0.
    look.width = std::max(look.width, 0.0);
    return look;
}

double IslandModel::textOpacity() const
{
    switch (m_content.style) {
    case IslandTextStyle::live: return 0.8;
    case IslandTextStyle::settled: return 0.94;
    case IslandTextStyle::dim: return 0.45;
    }
    return 0.8;
}

bool IslandModel::textOverflows() const
{
    // Only live words can overflow, as the other styles wrap. Words measuring 500 overflow,
    // because their room is at most 400.
    return m_content.style == IslandTextStyle::live
           && m_layout.measure(m_content.text, IslandLayout::textFont) > textWidth();
}

QVariantMap IslandModel::glowLook(double t) const
{
    const QSizeF size = islandSize();
    const IslandGlowLook look = IslandGlowLook::of(m_content.glow, m_level, size.width(), t);
    return {{QStringLiteral("colour"), look.colour}, {QStringLiteral("width"), look.width},
            {QStringLiteral("height"), look.height}, {QStringLiteral("opacity"), look.opacity},
            {QStringLiteral("radius"), look.radius}, {QStringLiteral("frame"), look.frame}};
}

bool IslandModel::chipActive() const
{
    return m_content.chip && m_content.chip->startsWith(QChar(0x21A9));
}

QList<IslandAction> IslandModel::actions() const
{
    QList<IslandAction> out;
    for (const auto &a : {m_content.secondary, m_content.action})
        if (a)
            out.append(*a);
    return out;
}

void IslandModel::perform(const QString &kind)
{
    // The name must equal caseName of a listed kind, the same text the actionKind role gives the
    // view. An unknown name does nothing, and so would a new kind that is not added to this list.
    for (auto k : {IslandActionKind::undo, IslandActionKind::useMyWords, IslandActionKind::switchLetters,
                   IslandActionKind::stop, IslandActionKind::openSettings, IslandActionKind::copy,
                   IslandActionKind::error, IslandActionKind::askAgain}) {
        if (caseName(k) == kind && onPerform)
            onPerform(k);
    }
}

void IslandModel::cancel()
{
    if (onCancel)
        onCancel();
}

QVariantList IslandModel::advanceLevels()
{
    // One timer serves all models. Only differences between its readings matter to the roll, so
    // where it starts counting is of no account.
    static QElapsedTimer timer;
    if (!timer.isValid())
        timer.start();
    QVariantList out;
    for (double b : levels.advance(timer.elapsed()))
        out.append(b);
    return out;
}

} // namespace Velto

#include "moc_IslandModel.cpp"
