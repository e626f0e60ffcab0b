#pragma once

#include <QJsonValue>
#include <QString>

#include "venkit/baseinterface.h"

namespace venkit {

class NetworkInterface : public BaseInterface {
    Q_OBJECT
  public:
    explicit NetworkInterface(QObject* parent);

    // The service object's data under key, without a link check.
    QJsonValue get(const QString& key);
};

}  // namespace venkit
