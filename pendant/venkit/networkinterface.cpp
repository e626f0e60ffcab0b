/*
 * Exports the node that the corvane() object holds under a key as JSON, or returns JSON null
 * without a node.
 */
#include "venkit/networkinterface.h"

#include "kemrax/corvane.h"

namespace venkit {

NetworkInterface::NetworkInterface(QObject* parent) : BaseInterface(parent) {}

QJsonValue NetworkInterface::get(const QString& key) {
    kemra::ModuleObject* node = corvane()->get(nullptr, key);
    return node ? node->exportToJson(true) : QJsonValue();
}

}  // namespace venkit
