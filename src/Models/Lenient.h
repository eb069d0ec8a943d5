#pragma once

#include "Core/Json/JsonDecode.h"

#include <QtCore/QJsonValue>

#include <optional>

namespace Velto {

/// A part of a record that must never fail the record around it. The value
/// is tried in place; failing that, a JSON string is read as a complete JSON
/// document of the same type (the service sometimes sends parts as text).
/// Anything else, including one bad element deep inside a list, leaves the
/// part absent: a list is kept whole or not at all. A string holding a string
/// that holds JSON is not unwrapped twice.
template <typename T>
struct Lenient {
    std::optional<T> value;

    static Lenient decode(const QJsonValue &json)
    {
        if (json.isUndefined() || json.isNull())
            return {};
        if (std::optional<T> inPlace = attempt(json))
            return {std::move(inPlace)};
        if (!json.isString())
            return {};
        QJsonValue inner;
        try {
            inner = Json::parse(json.toString().toUtf8());
        } catch (const Json::DecodingError &) {
            return {};
        }
        // The inner document is read as T itself: a null inside is no T.
        if (inner.isNull())
            return {};
        return {attempt(inner)};
    }

    bool has() const { return value.has_value(); }

private:
    static std::optional<T> attempt(const QJsonValue &json)
    {
        try {
            return Json::Codec<T>::decode(json);
        } catch (const Json::DecodingError &) {
            return std::nullopt;
        }
    }
};

} // namespace Velto
