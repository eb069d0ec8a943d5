/*
 * Turns received D-Bus values into typed ones or into nothing, and makes foreign text fit for
 * display. The header's typed reads send undecoded values through container(), so a wrong
 * signature is refused before anything is streamed.
 */
#include "Platform/DBusAnswer.h"

namespace Velto::Platform::DBus {

std::optional<QDBusArgument> container(const QVariant &value, const char *signature)
{
    if (!signature || value.metaType() != QMetaType::fromType<QDBusArgument>())
        return std::nullopt;
    QDBusArgument arg = value.value<QDBusArgument>();
    // Only a received value can be read; one being built has no type yet.
    if (arg.currentType() == QDBusArgument::UnknownType || arg.currentSignature().toLatin1() != signature)
        return std::nullopt;
    return arg;
}

std::optional<PortalResponse> portalResponse(const QDBusMessage &signal)
{
    const auto response = argument<uint>(signal, 0);
    const auto results = argument<QVariantMap>(signal, 1);
    // A signal with a third argument is refused even when the first two fit.
    if (!response || !results || signal.arguments().size() != 2)
        return std::nullopt;
    return PortalResponse{*response, *results};
}

std::optional<QString> boundedString(const QVariant &value, qsizetype limit)
{
    const auto text = read<QString>(value);
    if (!text || text->size() > limit)
        return std::nullopt;
    return text;
}

// Collects one character beyond the limit to learn whether the text is too long: with limit 4,
// "abcdef" grows to "abcde", is cut back to "abc" and returned as "abc…".
QString shownText(const QString &text, qsizetype limit)
{
    QString out;
    qsizetype count = 0; // code points in `out`
    qsizetype cut = 0;   // where `out` holds limit - 1 of them
    bool gap = false;
    const auto add = [&](QStringView piece) {
        if (count == limit - 1)
            cut = out.size();
        out += piece;
        ++count;
    };
    for (qsizetype i = 0; i < text.size() && count <= limit; ++i) {
        const QChar c = text.at(i);
        if (c.category() == QChar::Other_Format)
            continue; // direction marks and the like would turn the sentence around
        if (c.isSpace() || c.category() == QChar::Other_Control) {
            // The space is added only once another character follows, so none leads or trails.
            gap = !out.isEmpty();
            continue;
        }
        if (gap) {
            add(u" ");
            gap = false;
            if (count > limit)
                break;
        }
        // A surrogate pair counts as one character and is never split.
        const bool pair = c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        add(QStringView(text).mid(i, pair ? 2 : 1));
        if (pair)
            ++i;
    }
    if (count <= limit)
        return out;
    out.truncate(cut);
    while (out.endsWith(u' '))
        out.chop(1);
    return out + QChar(0x2026);
}

} // namespace Velto::Platform::DBus
