#pragma once
// The weld setup page: the controller's device settings and the laser-weld main switch, which
// also decides whether the curve and weld IO pages may be edited.

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QWidget>

class PageReadState;
class QShowEvent;

namespace Ui {
class WeldSettingPage;
}  // namespace Ui

class WeldSettingPage : public QWidget {
    Q_OBJECT

  public:
    explicit WeldSettingPage(QWidget* parent = nullptr);
    ~WeldSettingPage() override;

    void initStyle();
    // The main switch's position, true = on; other pages stay read-only while it is on.
    bool getMainBtnStatus() const;
    // Enables or locks the five settings panels with Cancel and Save; the header stays as it is.
    void setAllPlaneStatus(bool enable);

  public slots:
    void onSwitchMain(bool on);
    void setRetractionPlanStatus(const bool& isOn);
    void setFeederPlanStatus(const bool& isOn);

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void initConnect();
    void initPlaneStatus();
    // Reads the controller's settings as at every show, and the panel states that follow.
    void readControllerValues();
    bool validateLaserCheckTime() const;
    QJsonObject saveServerConfigToJson();
    // False when the value is no settings object (the controller is not connected).
    bool loadServerConfigFromJson(const QJsonValue& value);
    // True when the controller confirmed the save.
    bool checkSaveResult(const QJsonArray& reply, const QString& command);
    void onSave();
    void onCancel();
    void switchOff();
    void switchOn();
    void applyContentScale();
    void applyCompactLayout();

    Ui::WeldSettingPage* ui;
    PageReadState* reads = nullptr;
};
