#pragma once

#include "Platform/Keys/KeyPoster.h"

#include <QtCore/QList>

namespace Velto::Platform::Sim {

/// A key poster that keeps what it is asked to post, in order, and posts
/// nothing. `refuse` makes every post fail, as on Wayland; `missing` keys
/// fail alone, as a keysym no key of the keyboard types.
class FakeKeyPoster final : public Keys::KeyPoster {
public:
    struct Stroke {
        Keys::PostKey key;
        bool press = true;
        friend bool operator==(const Stroke &, const Stroke &) = default;
    };

    bool refuse = false;
    QList<Keys::PostKey> missing;
    QList<Stroke> strokes;
    /// The characters typed with typeScalar, in order.
    QString typed;
    int spareReleases = 0;
    /// Keys posted as the user's, in order.
    QList<Stroke> userStrokes;
    /// Pointer warps and motions, in order (a warp is marked `warp`).
    struct Move {
        QPoint at;
        bool warp = false;
        friend bool operator==(const Move &, const Move &) = default;
    };
    QList<Move> moves;
    QPoint pointer;

    bool canPost() override { return !refuse; }
    bool post(Keys::PostKey key, bool press) override
    {
        if (refuse || missing.contains(key))
            return false;
        strokes.append({key, press});
        return true;
    }
    bool typeScalar(char32_t scalar) override
    {
        if (refuse)
            return false;
        typed += QString::fromUcs4(&scalar, 1);
        return true;
    }
    void releaseSpares() override { ++spareReleases; }
    bool postAsUser(Keys::PostKey key, bool press) override
    {
        if (refuse || missing.contains(key))
            return false;
        userStrokes.append({key, press});
        return true;
    }
    bool warpPointer(QPoint at) override
    {
        if (refuse)
            return false;
        moves.append({at, true});
        pointer = at;
        return true;
    }
    bool postMotion(QPoint at) override
    {
        if (refuse)
            return false;
        moves.append({at, false});
        pointer = at;
        return true;
    }
    std::optional<QPoint> pointerPosition() override { return refuse ? std::nullopt : std::optional<QPoint>(pointer); }
};

} // namespace Velto::Platform::Sim
