/*
 * Turns symbol names into coloured SVG icons and paints them as Qt Quick items. A fixed table maps
 * a symbol to a file name, Icons::file makes that a resource path, and Icons::svg loads the text,
 * caches it uncoloured and puts the colour into a copy. SymbolImage::paint asks for that text and
 * renders it in the middle of the item. The table is constant once built, while the text cache
 * changes as icons are first used and is guarded by a mutex, since painting can happen on the
 * scene graph's render thread.
 */
#include "Design/Icons.h"

#include <QtCore/QFile>
#include <QtCore/QHash>
#include <QtCore/QMutex>
#include <QtGui/QPainter>
#include <QtSvg/QSvgRenderer>

namespace Velto::Design {

namespace {
// One row of the table. `file` has neither folder nor extension; Icons::file adds both. Several
// symbols may share a file, as "circle.dashed" and "circle.dotted" do, but a symbol should appear
// once: for a repeated one the later row would win.
struct Entry {
    const char *symbol;
    const char *file;
};

// Symbol name -> icon of the bundled set. Weights: bold for line symbols
// (the design draws them semibold or bold), fill for the ".fill" names.
constexpr Entry kTable[] = {
    {"checkmark", "check-bold"},
    {"xmark", "x-bold"},
    {"chevron.up.chevron.down", "caret-up-down-bold"},
    {"chevron.left", "caret-left-bold"},
    {"chevron.right", "caret-right-bold"},
    {"chevron.down", "caret-down-bold"},
    {"chevron.up", "caret-up-bold"},
    {"waveform", "waveform-bold"},
    {"mic", "microphone-bold"},
    {"mic.fill", "microphone-fill"},
    {"video.fill", "video-camera-fill"},
    {"globe", "globe-bold"},
    {"doc.text", "file-text-bold"},
    {"arrow.up.right", "arrow-up-right-bold"},
    {"plus", "plus-bold"},
    {"checkmark.circle.fill", "check-circle-fill"},
    {"checkmark.circle", "check-circle-bold"},
    {"trash", "trash-bold"},
    {"record.circle", "record-bold"},
    {"powerplug", "plug-bold"},
    {"ellipsis", "dots-three-bold"},
    {"doc.on.doc", "copy-bold"},
    {"stop.fill", "stop-fill"},
    {"sparkle", "sparkle-bold"},
    {"sidebar.left", "sidebar-bold"},
    {"sidebar.right", "sidebar-simple-bold"},
    {"paperplane", "paper-plane-tilt-bold"},
    {"paperclip", "paperclip-bold"},
    {"magnifyingglass", "magnifying-glass-bold"},
    {"eye", "eye-bold"},
    {"eye.slash", "eye-slash-bold"},
    {"clock", "clock-bold"},
    {"checkmark.square.fill", "check-square-fill"},
    {"checklist", "list-checks-bold"},
    // Drawn for the app in the set's bold weight where the set has no match.
    {"square", "drawn-square"},
    {"folder", "drawn-folder"},
    {"at", "drawn-at"},
    {"scalemass", "drawn-scales"},
    {"sparkles", "drawn-sparkles"},
    {"arrow.clockwise", "arrow-clockwise-bold"},
    {"xmark.circle.fill", "x-circle-fill"},
    {"xmark.circle", "x-circle-bold"},
    {"users", "users-bold"},
    {"tray", "tray-bold"},
    {"text.bubble", "chat-text-bold"},
    {"square.on.circle", "shapes-bold"},
    {"square.grid.2x2", "squares-four-bold"},
    {"play.fill", "play-fill"},
    {"pause.fill", "pause-fill"},
    {"pin.fill", "push-pin-fill"},
    {"person.badge.plus", "user-plus-bold"},
    {"pencil", "pencil-simple-bold"},
    {"lock.fill", "lock-fill"},
    {"lock", "lock-bold"},
    {"link", "link-bold"},
    {"gearshape", "gear-six-bold"},
    {"exclamationmark.circle.fill", "warning-circle-fill"},
    {"exclamationmark.circle", "warning-circle-bold"},
    {"exclamationmark.triangle", "warning-bold"},
    {"envelope", "envelope-bold"},
    {"doc.text.viewfinder", "scan-bold"},
    {"clock.arrow.circlepath", "clock-counter-clockwise-bold"},
    {"calendar", "calendar-bold"},
    {"calendar.badge.plus", "calendar-plus-bold"},
    {"calendar.badge.clock", "calendar-check-bold"},
    {"arrow.uturn.backward", "arrow-u-up-left-bold"},
    {"arrow.up.doc", "file-arrow-up-bold"},
    {"arrow.up", "arrow-up-bold"},
    {"arrow.right", "arrow-right-bold"},
    {"arrow.down", "arrow-down-bold"},
    {"arrow.up.left.and.arrow.down.right", "arrows-out-bold"},
    {"bubble.left", "chat-circle-bold"},
    {"bubble.left.and.text.bubble.right", "chats-bold"},
    {"building.2", "buildings-bold"},
    {"building.columns", "bank-bold"},
    {"character.cursor.ibeam", "cursor-text-bold"},
    {"checkmark.shield", "shield-check-bold"},
    {"chevron.left.forwardslash.chevron.right", "code-bold"},
    {"circle.dashed", "circle-dashed-bold"},
    {"circle.dotted", "circle-dashed-bold"},
    {"circle.fill", "circle-fill"},
    {"doc.badge.plus", "file-plus-bold"},
    {"hand.raised", "hand-bold"},
    {"pencil.and.ruler", "pencil-ruler-bold"},
    {"person.2", "users-bold"},
    {"person.crop.circle", "user-circle-bold"},
    {"person.line.dotted.person", "users-three-bold"},
    {"plus.bubble", "chat-circle-dots-bold"},
    {"point.3.connected.trianglepath.dotted", "graph-bold"},
    {"power.circle", "power-bold"},
    {"quote.bubble", "quotes-bold"},
    {"rectangle.3.group", "cards-bold"},
    {"rectangle.on.rectangle.slash", "selection-slash-bold"},
    {"rectangle.portrait.and.arrow.right", "sign-out-bold"},
    {"rectangle.split.3x1", "columns-bold"},
    {"slider.horizontal.3", "sliders-horizontal-bold"},
    {"speaker.wave.2", "speaker-high-bold"},
    {"sun.max", "sun-bold"},
    {"text.alignleft", "text-align-left-bold"},
    {"textformat.alt", "text-aa-bold"},
    {"transform.scale", "arrows-out-simple-bold"},
    // The summary shapes' symbols and the versions panel's unpinned pin.
    {"shippingbox", "package-bold"},
    {"heart", "heart-bold"},
    {"lightbulb", "lightbulb-bold"},
    {"pin", "push-pin-bold"},
    // The integrations catalogue's categories.
    {"video", "video-camera-fill"},
    {"terminal", "code-bold"},
    // The Tasks page's completion tile.
    {"target", "drawn-target"},
    // The first run's answer tiles.
    {"flag", "flag-bold"},
    {"briefcase", "briefcase-bold"},
    {"graduationcap", "graduation-cap-bold"},
    {"person", "user-bold"},
    {"newspaper", "newspaper-bold"},
    // The settings rail's Meetings tab.
    {"phone", "drawn-phone"},
    // The palette's rows: the dictation key, the trace copy, open at login.
    {"keyboard", "drawn-keyboard"},
    {"stethoscope", "drawn-stethoscope"},
    {"power", "power-bold"},
};

// Builds the hash on the first call; C++ makes the initialisation of a local static thread-safe,
// and nothing changes the map afterwards, so reading it takes no lock. It is returned by reference
// because Icons::file compares iterators from two separate calls, which must belong to the same
// hash.
const QHash<QString, QString> &table()
{
    static const QHash<QString, QString> map = [] {
        QHash<QString, QString> m;
        for (const Entry &e : kTable)
            m.insert(QString::fromLatin1(e.symbol), QString::fromLatin1(e.file));
        return m;
    }();
    return map;
}

// Guards g_svgText only.
QMutex g_mutex;
// The colour is not part of the key, so one entry serves all tints of a symbol. Entries are never
// dropped, but unknown symbols are turned away before they get here, so the table's size bounds
// the cache.
QHash<QString, QByteArray> g_svgText; // symbol -> SVG text with currentColor
} // namespace

Icons::Icons(QObject *parent) : QObject(parent) {}

bool Icons::has(const QString &symbol)
{
    return table().contains(symbol);
}

// Gives an empty string for a symbol that isn't in the table. "mic" becomes
// ":/qt/qml/Velto/Design/icons/microphone-bold.svg"; whether that resource exists is not checked
// here.
QString Icons::file(const QString &symbol)
{
    const auto it = table().constFind(symbol);
    if (it == table().constEnd())
        return {};
    return QStringLiteral(":/qt/qml/Velto/Design/icons/") + *it + QStringLiteral(".svg");
}

// The order is that of the hash, so a caller that shows the names must sort them.
QStringList Icons::names()
{
    return table().keys();
}

// Returns an empty array when the symbol is unknown or its file can't be opened, which paint takes
// as nothing to draw.
QByteArray Icons::svg(const QString &symbol, const QColor &color)
{
    const QString path = file(symbol);
    if (path.isEmpty())
        return {};
    QByteArray text;
    {
        // Held across the file read, so two threads asking for the same new symbol don't both load
        // it, and released before the colouring, which works on `text` alone.
        QMutexLocker lock(&g_mutex);
        auto it = g_svgText.find(symbol);
        if (it == g_svgText.end()) {
            QFile f(path);
            // A failed open is stored too, as empty text, so later calls don't try the file again.
            it = g_svgText.insert(symbol, f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray());
        }
        // Shares the cached bytes; the replace below detaches this copy, so the cache keeps its
        // currentColor marks for the next colour.
        text = *it;
    }
    // The alpha is left out of the hex name and written as fill-opacity instead, because Qt's form
    // with alpha puts it first, which SVG doesn't read that way. QColor(255, 0, 0, 128) gives
    // "#ff0000" and "0.5020".
    const QByteArray fillColor = color.name(QColor::HexRgb).toLatin1();
    const QByteArray opacity = QByteArray::number(color.alphaF(), 'f', 4);
    // Matches this exact spelling wherever it occurs. An icon added to the set must write its
    // fills this way to be tinted; a stroke set to currentColor is left alone.
    text.replace("fill=\"currentColor\"", "fill=\"" + fillColor + "\" fill-opacity=\"" + opacity + "\"");
    return text;
}

SymbolImage::SymbolImage(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    // Needed here because setSize returns early when given the value m_size already has, and the
    // item would then have no implicit size.
    setImplicitSize(m_size, m_size);
    setAntialiasing(true);
}

void SymbolImage::setSymbol(const QString &symbol)
{
    if (m_symbol == symbol)
        return;
    m_symbol = symbol;
    emit symbolChanged();
    update();
}

void SymbolImage::setColor(const QColor &color)
{
    if (m_color == color)
        return;
    m_color = color;
    emit colorChanged();
    update();
}

// Has no update() of its own: paint works from width() and height(), not m_size. Without an
// explicit size the item is resized by the new implicit one; with an explicit size the drawing
// stays the same.
void SymbolImage::setSize(double size)
{
    if (qFuzzyCompare(m_size, size))
        return;
    m_size = size;
    setImplicitSize(size, size);
    emit sizeChanged();
}

// Parses the SVG anew on each paint, so the current symbol and colour are picked up without any
// state kept between paints.
void SymbolImage::paint(QPainter *painter)
{
    const QByteArray text = Icons::svg(m_symbol, m_color);
    if (text.isEmpty())
        return;
    QSvgRenderer renderer(text);
    // The largest centred square that fits, so the icon isn't stretched in an oblong item: 24 by
    // 16 gives a side of 16 and a box starting at (4, 0).
    const double side = std::min(width(), height());
    const QRectF box((width() - side) / 2, (height() - side) / 2, side, side);
    renderer.render(painter, box);
}

} // namespace Velto::Design

#include "moc_Icons.cpp"
