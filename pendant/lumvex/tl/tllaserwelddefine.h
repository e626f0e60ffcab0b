#pragma once

#include <QObject>

namespace venkit {
class TLManager;
}

// Declares the welding instructions to the program editor; the registrations outlive it.
class TlLaserWeldDefine : public QObject {
    Q_OBJECT
  public:
    explicit TlLaserWeldDefine(QObject* parent = nullptr);

  private:
    void initLaserOn();
    void initLaserOff();
    void initParaSet();
    void initWireFwd();
    void initWireBwd();
    void initLsParamMatch();
    void initLsParaMatchOff();

    venkit::TLManager* manager = nullptr;
};
