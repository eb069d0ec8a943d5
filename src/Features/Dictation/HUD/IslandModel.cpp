#include "Features/Dictation/HUD/IslandModel.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QVariantMap>

namespace Velto {

IslandModel::IslandModel(IslandLayout layout, QObject *parent) : QObject(parent), m_layout(std::move(layout)) {}

void IslandModel::setContent(const IslandContent &content)
{
    if (m_content == content)
        return;
    m_content = content;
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

void IslandModel::setNotch(std::optional<QSizeF> notch)
{
    if (m_notch == notch)
        return;
    m_notch = notch;
    emit notchChanged();
    emit contentChanged(); // the size follows the notch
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

bool IslandModel::chipActive() const
{
    return m_content.chip && m_content.chip->startsWith(QChar(0x21A9));
}

QVariantList IslandModel::actions() const
{
    QVariantList out;
    for (const auto &a : {m_content.secondary, m_content.action}) {
        if (!a)
            continue;
        out.append(QVariantMap{{QStringLiteral("label"), a->label},
                               {QStringLiteral("kind"), caseName(a->kind)},
                               {QStringLiteral("symbol"), islandSymbol(a->kind).value_or(QString())}});
    }
    return out;
}

void IslandModel::perform(const QString &kind)
{
    for (auto k : {IslandActionKind::undo, IslandActionKind::useMyWords, IslandActionKind::switchLetters,
                   IslandActionKind::stop, IslandActionKind::openSettings, IslandActionKind::copy,
                   IslandActionKind::error}) {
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
    static QElapsedTimer timer;
    if (!timer.isValid())
        timer.start();
    QVariantList out;
    for (double b : levels.advance(timer.elapsed()))
        out.append(b);
    return out;
}

} // namespace Velto
