// The keys pressed after the words: select-all (a spoken "select all",
// Ctrl+A) and Return, on the key poster, so the key source drops them as
// the app's own.

#include "Features/Dictation/Insert/Inserter.h"

#include "Features/Dictation/Insert/InsertStrategies.h"
#include "Platform/Clock.h"
#include "Platform/Keys/KeyPoster.h"

namespace Velto {

namespace Keysym = Platform::Keys::Keysym;
using Platform::Keys::PostKey;

QCoro::Task<bool> Inserter::postSelectAll(CancelToken cancel)
{
    Platform::Keys::KeyPoster &keys = m_s.keys;
    if (!keys.canPost())
        co_return false;
    const PostKey ctrl = PostKey::sym(Keysym::controlL);
    const PostKey a = PostKey::sym(quint32('a'));
    if (!keys.post(ctrl, true))
        co_return false;
    const bool down = keys.post(a, true);
    if (down) {
        try {
            co_await m_s.clock.sleep(std::chrono::milliseconds(8), cancel);
        } catch (const Cancelled &) {
            // A key left down would stay down for the user: it goes up.
        }
        keys.post(a, false);
    }
    keys.post(ctrl, false);
    co_return down;
}

bool Inserter::mayPressAfterWords(const FocusTarget &target) const
{
    if (AppClass::blocksActions(target.appClass, target.app.appId) || !m_s.keys.canPost())
        return false;
    // Only the application the words went to: a key in another one would
    // act on text the user never dictated.
    const std::optional<qint32> front = m_s.probe.frontmostPid();
    return front && *front == target.app.pid;
}

QCoro::Task<bool> Inserter::selectAll(FocusTarget target, CancelToken cancel)
{
    if (!mayPressAfterWords(target))
        co_return false;
    co_return co_await postSelectAll(cancel);
}

QCoro::Task<bool> Inserter::pressReturn(FocusTarget target)
{
    if (!mayPressAfterWords(target))
        co_return false;
    auto press = InsertStrategies::pressKey(m_s.keys, m_s.clock, Platform::Keys::Keysym::returnKey, 8);
    const bool ok = co_await std::move(press);
    co_return ok;
}

} // namespace Velto
