#pragma once

#include "Platform/Keys/KeyPoster.h"

#include <QtCore/QByteArray>

#include <memory>

namespace Velto::Platform::Keys {

class PostedKeys;

/// Posts keys through XTest on an X11 display, over a private connection
/// opened on first use. Each key is written to `posted` (shared with the
/// display's X11KeySource) just before it is sent, except the user's keys
/// of postAsUser().
class X11KeyPoster final : public KeyPoster {
public:
    struct Options {
        QByteArray display; ///< empty: $DISPLAY
    };
    explicit X11KeyPoster(PostedKeys &posted);
    X11KeyPoster(PostedKeys &posted, Options options);
    ~X11KeyPoster() override;

    bool canPost() override;
    bool post(PostKey key, bool press) override;
    bool typeScalar(char32_t scalar) override;
    void prepareScalars(const QList<char32_t> &scalars) override;
    void releaseSpares() override;
    bool postAsUser(PostKey key, bool press) override;
    bool warpPointer(QPoint at) override;
    bool postMotion(QPoint at) override;
    std::optional<QPoint> pointerPosition() override;

private:
    struct Display;
    bool open();
    bool postKey(PostKey key, bool press, bool asUser);

    PostedKeys &m_posted;
    Options m_options;
    std::unique_ptr<Display> m_display;
    bool m_opened = false;
};

} // namespace Velto::Platform::Keys
