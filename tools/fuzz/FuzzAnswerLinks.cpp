// Links an answer brings: what reaches the desktop is a web address with a
// host, as it came, or "mailto:" with plain recipients and nothing else (no
// attach, cc, bcc or body field); reading what reached it again gives the
// same text.
// Links: velto_ask_views

#include "FuzzCheck.h"
#include "Features/Ask/AskMarkdown.h"

#include <cstdint>

using namespace Velto;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString link = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<QUrl> address = AskMarkdown::outsideAddress(link);
    FUZZ_CHECK(AskMarkdown::opensOutside(link) == address.has_value());
    if (!address)
        return 0;
    FUZZ_CHECK(address->isValid());
    const QString scheme = address->scheme();
    if (scheme == u"mailto") {
        FUZZ_CHECK(!address->hasQuery() && !address->hasFragment());
        FUZZ_CHECK(address->host().isEmpty() && address->userInfo().isEmpty());
        const QString encoded = address->toString(QUrl::FullyEncoded);
        FUZZ_CHECK(!encoded.contains(u'?') && !encoded.contains(u'&') && !encoded.contains(u'#'));
        for (const QString &recipient : address->path().split(u','))
            FUZZ_CHECK(recipient.count(u'@') == 1);
    } else {
        FUZZ_CHECK(scheme.compare(QLatin1String("http"), Qt::CaseInsensitive) == 0
                   || scheme.compare(QLatin1String("https"), Qt::CaseInsensitive) == 0);
        FUZZ_CHECK(!address->host().isEmpty());
        FUZZ_CHECK(*address == QUrl(link, QUrl::StrictMode));
    }
    const QString handed = address->toString(QUrl::FullyEncoded);
    const std::optional<QUrl> again = AskMarkdown::outsideAddress(handed);
    FUZZ_CHECK(again && again->toString(QUrl::FullyEncoded) == handed);
    return 0;
}
