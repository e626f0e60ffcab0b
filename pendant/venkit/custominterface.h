/*
 * Adds a distinct type to BaseInterface without state or behaviour.
 */
#pragma once

#include "venkit/baseinterface.h"

namespace venkit {

class CustomInterface : public BaseInterface {
  public:
    explicit CustomInterface(QObject* parent);
};

}  // namespace venkit
