#pragma once
// Reading the controller's answer to a physical button's command (see replycode.h).

#include <QJsonArray>

#include <optional>

#include "replycode.h"

// The work mode's code, the answer to "set_virtual_welding".
std::optional<int> extractReturnInt(const QJsonArray& reply);
