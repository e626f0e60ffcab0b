#include "phybuttonreply.h"

#include <QJsonObject>
#include <QJsonValue>

#include <cmath>
#include <limits>

namespace {

// A number beyond int stays a failure instead of overflowing the conversion.
int truncatedCode(double value) {
    if (value >= static_cast<double>(std::numeric_limits<int>::max())) {
        return std::numeric_limits<int>::max();
    }
    if (value <= static_cast<double>(std::numeric_limits<int>::min())) {
        return std::numeric_limits<int>::min();
    }
    return static_cast<int>(std::trunc(value));
}

// Some services answer the code as text ("0", "-201"); text that is no number is no answer.
std::optional<int> readCode(const QJsonValue& result) {
    switch (result.type()) {
        case QJsonValue::Double:
            return truncatedCode(result.toDouble());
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

}  // namespace

std::optional<int> findReturnCode(const QJsonArray& reply, const QString& service) {
    for (const QJsonValue& element : reply) {
        const QJsonObject group = element.toObject().value(QStringLiteral("Lumvara")).toObject();
        const QJsonObject answer = group.value(service).toObject();
        if (const std::optional<int> code = readCode(answer.value(QStringLiteral("return")))) {
            return code;
        }
    }
    return std::nullopt;
}

std::optional<int> extractReturnInt(const QJsonArray& reply) {
    return findReturnCode(reply, QStringLiteral("set_virtual_welding"));
}
