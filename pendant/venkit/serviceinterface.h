/*
 * Adds nothing to BaseInterface except a constructor that requires a parent argument.
 */
#pragma once

#include "venkit/baseinterface.h"

namespace venkit {

class ServiceInterface : public BaseInterface {
  public:
    explicit ServiceInterface(QObject* parent);
};

}  // namespace venkit
