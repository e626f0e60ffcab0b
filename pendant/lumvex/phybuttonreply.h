#pragma once
// Reading the controller's answer to a physical button's command. The reply is the data array of
// commandCustomData; an element answering service S reads {"Lumvara": {S: {"return": r}}}.

#include <QJsonArray>
#include <QString>

#include <optional>

// The code of the first element that answers service with a readable "return": a number (cut
// toward zero), a decimal text or a bool (true 1, false 0). Empty when no element does, so a
// missing answer is never taken for a success.
std::optional<int> findReturnCode(const QJsonArray& reply, const QString& service);

// The work mode's code, the answer to "set_virtual_welding".
std::optional<int> extractReturnInt(const QJsonArray& reply);
