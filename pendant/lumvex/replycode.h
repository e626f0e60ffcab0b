#pragma once
// Reading the code a controller service answers. The reply is the data array of
// commandCustomData; an element answering service S reads {"Lumvara": {S: {"return": r}}}.
// The pages and the physical buttons read it the same way, so a reply that one of them takes
// for a refusal is never a success to the other.

#include <QJsonArray>
#include <QJsonValue>
#include <QString>

#include <optional>

// The code an answer's "return" holds: an integral number (beyond int clamped, so it stays a
// failure), a decimal integer as text, or a bool (true 1, false 0). Anything else, a fraction
// or a text such as "fail" or "-101.0" included, is no code.
std::optional<int> readReturnCode(const QJsonValue& result);

// The code of the first element that answers service with a readable "return". Empty when no
// element does, so a missing or unreadable answer is never taken for a success.
std::optional<int> findReturnCode(const QJsonArray& reply, const QString& service);
