/*
 * Names the one service whose code counts as the work mode's.
 */
#include "phybuttonreply.h"

#include <QString>

std::optional<int> extractReturnInt(const QJsonArray& reply) {
    return findReturnCode(reply, QStringLiteral("set_virtual_welding"));
}
