#pragma once

#include <QObject>
#include <QString>

#include "venkit/tlmanager.h"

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
    void initLsMoveL();
    void initLsMoveC();
    void initLsMoveCF();

    venkit::TLManager* manager = nullptr;
};

// Registers the insert and then the property factory of a motion instruction once more.
void forceMotionWidgets(venkit::TLManager* manager, const QString& name,
                        const venkit::TLContentFactory& insertFactory,
                        const venkit::TLContentFactory& propertyFactory);
