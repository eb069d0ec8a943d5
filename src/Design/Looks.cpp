/*
 * Turns plain state such as a status, a count or a flag into the texts, colours, widths and menu
 * rows that the views draw. The functions keep no state: apart from their arguments they read only
 * the theme, the integration tables and the bundled pictures. All but one are static;
 * `confirmation` needs the instance, because it finds the JavaScript engine through it.
 */
#include "Design/Looks.h"

#include "Models/Integrations/IntegrationMeta.h"
#include "Design/PlatformIcons.h"
#include "Design/Theme.h"

#include <QtCore/QTextBoundaryFinder>
#include <QtCore/QUuid>
#include <QtGui/QFontMetricsF>
#include <QtQml/QJSEngine>

#include <algorithm>
#include <cmath>

namespace Velto::Design {

Looks::Looks(QObject *parent) : QObject(parent) {}

QString Looks::statusChipText(const QString &status)
{
    if (status == u"ready")
        return {};
    if (status == u"uploading")
        return QStringLiteral("Uploading");
    if (status == u"uploaded" || status == u"transcribing")
        return QStringLiteral("Transcribing");
    if (status == u"extracting" || status == u"embedding" || status == u"relating")
        return QStringLiteral("Writing notes");
    if (status == u"failed")
        return QStringLiteral("Needs a look");
    // Any status not named above, an empty one included, ends here and still shows a chip; only
    // "ready" hides it.
    return QStringLiteral("Processing");
}

QString Looks::tabCountText(const QVariantMap &counts, const QString &name)
{
    const auto it = counts.constFind(name);
    if (it == counts.constEnd())
        return {};
    bool ok = false;
    const qlonglong n = it->toLongLong(&ok);
    // `ok` is false when the value does not convert to a number. That case, zero and negative
    // counts all give an empty text, which `tabName` then takes to mean the name alone.
    return ok && n >= 1 ? QString::number(n) : QString();
}

// Tries each space as the single line break and keeps the break whose wider half is narrowest.
// With a room of 100 and halves of 40/90 or 70/60, the wider halves are 90 and 70, so the result
// is 71.
double Looks::balancedWidth(const QString &text, const QFont &font, double room)
{
    const QFontMetricsF metrics(font);
    if (metrics.horizontalAdvance(text) <= room)
        return room;
    double best = room;
    for (qsizetype at = text.indexOf(u' '); at > 0; at = text.indexOf(u' ', at + 1)) {
        const double wider =
            std::max(metrics.horizontalAdvance(text.left(at)), metrics.horizontalAdvance(text.mid(at + 1)));
        // A break whose wider half overflows the room is skipped. If none fits, the text needs
        // more than two lines and `best` stays the full room.
        if (wider <= room)
            best = std::min(best, std::ceil(wider) + 1);
    }
    return best;
}

QString Looks::tabName(const QVariantMap &counts, const QString &name)
{
    const QString count = tabCountText(counts, name);
    return count.isEmpty() ? name : name + u' ' + count;
}

double Looks::tileBorder(double size)
{
    // The floor applies to tiles smaller than 25: a size of 20 would give 0.4 and gets 0.5, while
    // 40 gives 0.8.
    return std::max(0.02 * size, 0.5);
}

QString Looks::tileSymbol(const QString &kind, const QString &platform)
{
    if (kind == u"platform") {
        if (platform == u"dictation")
            return QStringLiteral("waveform");
        if (platform == u"mic")
            return QStringLiteral("mic.fill");
    }
    return QStringLiteral("video.fill");
}

QColor Looks::tileColour(const QString &kind, const QString &platform)
{
    if (kind == u"platform" && platform == u"dictation")
        return QColor(0x8B, 0x6C, 0xF5);
    return Theme::primary();
}

QString Looks::brandTilePicture(const QString &provider)
{
    const QString name = Velto::IntegrationMeta::icon(provider);
    // A provider can have a picture name without a bundled file. Both cases return empty, so the
    // view falls back to the letter.
    if (name.isEmpty() || !PlatformIcons::bundled(name))
        return {};
    return name;
}

QString Looks::brandTileLetter(const QString &provider)
{
    const QString name = Velto::IntegrationMeta::tileName(provider);
    // Takes the first grapheme, not the first UTF-16 unit: cutting at one unit could split a
    // surrogate pair or drop a combining accent. For an empty name there is no next boundary and
    // the result is empty.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, name);
    const qsizetype end = finder.toNextBoundary();
    return end > 0 ? name.left(end) : QString();
}

QColor Looks::personFill(bool lit, bool pending)
{
    // Pending is tested first, so it wins when a person is both pending and lit.
    if (pending)
        return Qt::transparent;
    if (lit)
        return Theme::alpha(Theme::primary(), 0.35);
    return QColor::fromRgbF(1, 1, 1, 0.1f);
}

QColor Looks::personText(bool pending)
{
    return pending ? Theme::secondary() : Theme::text();
}

QColor Looks::chipFill(bool lit)
{
    return lit ? Theme::alpha(Theme::primary(), 0.22) : Theme::fill();
}

QColor Looks::chipBorder(bool lit)
{
    return lit ? Theme::alpha(Theme::primary(), 0.4) : Theme::hairline();
}

QColor Looks::chipText(bool lit)
{
    return lit ? Theme::text() : Theme::secondary();
}

double Looks::clampProgress(double progress)
{
    return std::clamp(progress, 0.0, 1.0);
}

QString Looks::menuPillText(const QString &value, const QVariantList &options)
{
    for (const QVariant &o : options) {
        const QVariantMap m = o.toMap();
        if (m.value(QStringLiteral("id")).toString() == value)
            return m.value(QStringLiteral("label")).toString();
    }
    return value;
}

QVariantList Looks::menuPillRows(const QString &value, const QVariantList &options)
{
    QVariantList rows;
    for (const QVariant &o : options) {
        const QVariantMap m = o.toMap();
        const QString id = m.value(QStringLiteral("id")).toString();
        // Each row whose id equals `value` is checked, so ids should be unique: `menuPillText`
        // takes the label of the first match only.
        rows.append(QVariantMap{{QStringLiteral("id"), id},
                                {QStringLiteral("title"), m.value(QStringLiteral("label")).toString()},
                                {QStringLiteral("checked"), id == value}});
    }
    return rows;
}

QJSValue Looks::confirmation(const QString &title, const QString &line, const QString &confirm, const QJSValue &action)
{
    // An instance that no engine knows has nothing to create the object with; the caller then gets
    // an undefined value.
    QJSEngine *engine = qjsEngine(this);
    if (!engine)
        return {};
    QJSValue v = engine->newObject();
    // The new id keeps two questions with identical texts distinguishable.
    v.setProperty(QStringLiteral("id"), QUuid::createUuid().toString(QUuid::WithoutBraces));
    v.setProperty(QStringLiteral("title"), title);
    v.setProperty(QStringLiteral("line"), line);
    v.setProperty(QStringLiteral("confirm"), confirm);
    v.setProperty(QStringLiteral("action"), action);
    return v;
}

} // namespace Velto::Design

#include "moc_Looks.cpp"
