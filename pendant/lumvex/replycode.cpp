/*
 * Turns a controller reply into an optional code. findReturnCode walks the array in order and
 * gives each candidate's "return" to readReturnCode, which converts it by JSON type.
 */
#include "replycode.h"

#include <QJsonObject>

#include <cmath>
#include <limits>

namespace {

// Casting a double outside int's range is undefined, so both bounds are tested first: 1e12 gives
// 2147483647. NaN would slip through both tests, so the caller must filter it out.
int clampedCode(double value) {
    if (value >= static_cast<double>(std::numeric_limits<int>::max())) {
        return std::numeric_limits<int>::max();
    }
    if (value <= static_cast<double>(std::numeric_limits<int>::min())) {
        return std::numeric_limits<int>::min();
    }
    return static_cast<int>(value);
}

}  // namespace

std::optional<int> readReturnCode(const QJsonValue& result) {
    switch (result.type()) {
        case QJsonValue::Double: {
            const double value = result.toDouble();
            if (!std::isfinite(value) || value != std::trunc(value)) {
                return std::nullopt;
            }
            return clampedCode(value);
        }
        case QJsonValue::String: {
            bool ok = false;
            const int code = result.toString().toInt(&ok, 10);
            return ok ? std::optional<int>(code) : std::nullopt;
        }
        case QJsonValue::Bool:
            return result.toBool() ? 1 : 0;
        default:
            return std::nullopt;
    }
}

std::optional<int> findReturnCode(const QJsonArray& reply, const QString& service) {
    for (const QJsonValue& element : reply) {
        const QJsonObject group = element.toObject().value(QStringLiteral("Lumvara")).toObject();
        const QJsonObject answer = group.value(service).toObject();
        // Tests the optional, not its value, so a 0 ends the search too. An element of another
        // shape yields an undefined "return" and is passed over.
        if (const std::optional<int> code =
                readReturnCode(answer.value(QStringLiteral("return")))) {
            return code;
        }
    }
    return std::nullopt;
}
