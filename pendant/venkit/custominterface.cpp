/*
 * Forwards the parent through BaseInterface, so QObject ownership applies here too.
 */
#include "venkit/custominterface.h"

namespace venkit {

CustomInterface::CustomInterface(QObject* parent) : BaseInterface(parent) {}

}  // namespace venkit
