#pragma once
// Stateless interface objects that plugins may hold; the facade does the work.

#include <QObject>

namespace venkit {

class BaseInterface : public QObject {
  public:
    explicit BaseInterface(QObject* parent);
};

}  // namespace venkit
