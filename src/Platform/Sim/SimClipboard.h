#pragma once

#include "Platform/Clipboard/Clipboard.h"

#include <functional>
#include <optional>

namespace Velto::Platform::Sim {

/// A clipboard with one item, a change counter and hooks: `foreignWrite`
/// is another application copying, `fetch` is a target reading the item
/// for a paste. `text` is the plain text of the item, `writes` counts ours.
class SimClipboard final : public Clipboard {
public:
    std::optional<QString> text;
    int writes = 0;
    QList<ClipboardFlavor> item;
    /// Called on each of our writes, after it took effect.
    std::function<void()> onWrite;

    void setPlainText(const QString &value) override { write({{QStringLiteral("text/plain"), value.toUtf8()}}); }
    int changeCount() override { return m_count; }
    bool ownsContents() override { return m_owned; }
    ClipboardSnapshot snapshot() override
    {
        ClipboardSnapshot s;
        for (const ClipboardFlavor &f : item)
            if (!f.data.isEmpty())
                s.flavors.append(f);
        return s;
    }
    int write(const QList<ClipboardFlavor> &flavors) override
    {
        set(flavors);
        m_owned = !flavors.isEmpty();
        m_fetches = 0;
        ++writes;
        if (onWrite)
            onWrite();
        return m_count;
    }
    int fetches() override { return m_fetches; }

    /// Another application copies `flavors`.
    void foreignWrite(const QList<ClipboardFlavor> &flavors)
    {
        set(flavors);
        m_owned = false;
    }
    void foreignCopy(const QString &value) { foreignWrite({{QStringLiteral("text/plain"), value.toUtf8()}}); }
    /// A target reads the item's plain text for a paste.
    std::optional<QString> fetch()
    {
        ++m_fetches;
        return text;
    }

    /// A target reads the item's picture for a paste, when it has one.
    std::optional<QByteArray> fetchPicture()
    {
        for (const ClipboardFlavor &f : item)
            if (f.type == QLatin1String("image/png")) {
                ++m_fetches;
                return f.data;
            }
        return std::nullopt;
    }

private:
    void set(const QList<ClipboardFlavor> &flavors)
    {
        item = flavors;
        text.reset();
        for (const ClipboardFlavor &f : flavors)
            if (f.type == QLatin1String("text/plain"))
                text = QString::fromUtf8(f.data);
        ++m_count;
    }

    int m_count = 0;
    int m_fetches = 0;
    bool m_owned = false;
};

} // namespace Velto::Platform::Sim
