// Chords built on a poster: modifiers go down in order and always come back
// up, even when a key can't be posted.

#include "Platform/Sim/FakeKeyPoster.h"

#include <gtest/gtest.h>

using namespace Velto::Platform;
using Keys::PostKey;
using Stroke = Sim::FakeKeyPoster::Stroke;

namespace {

const PostKey ctrl = PostKey::sym(Keys::Keysym::controlL), shift = PostKey::sym(Keys::Keysym::shiftL),
              a = PostKey::sym('a');

TEST(KeyPoster, ChordsReleaseEveryModifierTheyPressed)
{
    const struct {
        const char *name;
        QList<PostKey> missing;
        bool ok;
        QList<Stroke> strokes;
    } cases[] = {
        {"all there", {}, true, {{ctrl, true}, {shift, true}, {a, true}, {a, false}, {shift, false}, {ctrl, false}}},
        {"no key", {a}, false, {{ctrl, true}, {shift, true}, {shift, false}, {ctrl, false}}},
        {"no second modifier", {shift}, false, {{ctrl, true}, {ctrl, false}}},
        {"no first modifier", {ctrl}, false, {}},
    };
    for (const auto &c : cases) {
        Sim::FakeKeyPoster poster;
        poster.missing = c.missing;
        EXPECT_EQ(poster.chord({ctrl, shift}, a), c.ok) << c.name;
        EXPECT_EQ(poster.strokes, c.strokes) << c.name;
    }
}

} // namespace
