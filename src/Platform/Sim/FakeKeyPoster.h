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

    bool canPost() override { return !refuse; }
    bool post(Keys::PostKey key, bool press) override
    {
        if (refuse || missing.contains(key))
            return false;
        strokes.append({key, press});
        return true;
    }
};

} // namespace Velto::Platform::Sim
