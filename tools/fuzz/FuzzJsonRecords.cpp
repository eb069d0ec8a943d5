// Strict JSON records: any body decodes or fails with a DecodingError, never
// anything else; integers come back exactly or fail; server dates are finite
// and within range.
// Links: velto_models

#include "Core/Json/JsonDecode.h"
#include "FuzzCheck.h"
#include "Models/Bodies.h"
#include "Models/ServerDate.h"
#include "Models/User.h"

#include <cmath>
#include <cstdint>

using namespace Velto;

namespace {
template <typename T>
std::optional<T> tryDecode(const QByteArray &body)
{
    try {
        return Json::decode<T>(body);
    } catch (const Json::DecodingError &) {
        return std::nullopt;
    }
}

void checkDate(const ServerDate &date)
{
    if (!date.seconds)
        return;
    FUZZ_CHECK(std::isfinite(*date.seconds));
    FUZZ_CHECK(std::fabs(*date.seconds) <= 8.64e12);
    FUZZ_CHECK(date.date().isValid());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char *>(data), qsizetype(size));
    tryDecode<User>(body);
    tryDecode<ExchangeResponse>(body);
    tryDecode<OnboardingState>(body);
    tryDecode<AudioURL>(body);
    tryDecode<QList<User>>(body);
    tryDecode<QStringList>(body);
    tryDecode<double>(body);
    tryDecode<bool>(body);

    // An integer that decodes is the number written: it reads back the same.
    if (const auto big = tryDecode<qint64>(body)) {
        FUZZ_CHECK(tryDecode<qint64>(QByteArray::number(*big)) == big);
        const auto asDouble = tryDecode<double>(body);
        FUZZ_CHECK(asDouble && std::fabs(*asDouble - double(*big)) <= std::fabs(double(*big)) * 1e-15 + 1);
    }
    if (const auto small = tryDecode<int>(body))
        FUZZ_CHECK(tryDecode<qint64>(body) == qint64(*small));

    // Dates: as a JSON value, and the body's text read as a timestamp.
    try {
        const QJsonValue value = Json::parse(body);
        checkDate(ServerDate::fromJsonValue(value));
        if (value.isArray())
            for (const QJsonValue &element : value.toArray())
                checkDate(ServerDate::fromJsonValue(element));
    } catch (const Json::DecodingError &) {
    }
    const QString text = QString::fromUtf8(body);
    if (const auto seconds = ServerDate::parseText(text)) {
        checkDate(ServerDate{seconds});
        // A line feed anywhere is never part of a timestamp.
        FUZZ_CHECK(!text.contains(u'\n'));
    }
    return 0;
}
