/*
 * Constructs the interface by passing its parent on to BaseInterface.
 */
#include "venkit/serviceinterface.h"

namespace venkit {

ServiceInterface::ServiceInterface(QObject* parent) : BaseInterface(parent) {}

}  // namespace venkit
