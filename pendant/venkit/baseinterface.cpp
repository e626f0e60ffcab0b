/*
 * Hands the parent to QObject, which deletes the object with it.
 */
#include "venkit/baseinterface.h"

namespace venkit {

BaseInterface::BaseInterface(QObject* parent) : QObject(parent) {}

}  // namespace venkit
