#pragma once
// The framework's facade: commands to the controller plugins and the pendant application's
// robot state, project data, IO lists and service data.

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>

class QWidget;

namespace venkit {

class InterfaceManager;

// The process-wide facade, created in the calling (GUI) thread on first use.
InterfaceManager& venKitInterface();

class InterfaceManager : public QObject {
    Q_OBJECT
  public:
    ~InterfaceManager() override;

    // Controller commands through the service object; the answer's "data" array, empty when
    // there is none.
    QJsonArray commandCustomData(QObject* caller, const QJsonArray& args);
    QJsonArray commandCustomData(QObject* caller, const QJsonObject& object);
    QJsonArray commandCustomData(QObject* caller, const QString& group, const QJsonObject& params);
    QJsonArray commandCustomData(QObject* caller, const QString& group, const QString& command,
                                 const QString& value);

    QJsonValue getNodeData(const QString& key);
    bool rcRequest(const QString& name, const QString& command, const QJsonValue& value,
                   int timeoutMs);
    // JSON null when the controller manager brings back no reply.
    QJsonValue rcExecRequest(const QString& name, const QString& command, const QJsonValue& value,
                             bool wait, int timeoutMs);
    bool getRobotConnected();

    // Service data; every operation needs the task network link.
    QJsonValue getCorvaneData(const QString& key);
    QJsonValue getCorvaneData(const QString& key, const QString& subKey);
    bool setCorvaneData(const QString& key, const QVariant& value);
    bool setCorvaneData(const QString& key, const QString& subKey, const QVariant& value);
    bool commandCorvaneData(const QString& key, const QVariant& value);
    QJsonValue execCommandCorvaneData(const QString& key, const QVariant& value);

    // Network events on the bus; the result is the subscription id.
    QString connectNetworkStatus(bool connect, const QString& pluginName, QObject* context,
                                 std::function<void()> callback, const QString& key);
    void disconnectNetworkStatus(bool connect, const QString& pluginName, const QString& id);
    void initEventSystem();

    // Service-key watches carried by the bus as CorvaneDataChange events.
    bool connectCorvaneData(const QString& pluginName, const QString& serviceKey,
                            std::function<void(const QVariant&)> valueCallback,
                            const QString& subscriberKey);
    bool disconnectCorvaneData(const QString& pluginName, const QString& serviceKey,
                               const QString& subscriptionId);

    // Robot state and control.
    QString getRobotID();
    bool getRobotEleStatus();
    bool getRobotOperateIsHand();
    QString getRobotPhyStatus();
    int getUserOperateLevel();
    QString getRobotIP();
    QString getRobotType();
    int getRobotModelType();
    bool changeRobotPowerStatue(bool on, bool exec);
    bool changeRobotModelStatue(bool manual, bool exec);
    bool startRunningFilter(bool enable);
    bool stopRunningFilter(bool enable);
    bool startRunning();
    bool stopRunning();
    QString getCurTool();
    QString getCurWobj();

    // Variables, points and projects.
    bool addVarData(const QString& name, const QVariant& value, bool pers);
    bool updateVarData(const QString& name, const QVariant& value);
    QJsonObject getVarObjDataByName(const QString& name);
    QStringList getVarDataList(const QString& type);
    QJsonObject getPointObjDataByName(const QString& name);
    QJsonValue getCurrentPointData(const QString& tool, const QString& wobj);
    int checkPointSame(const QString& a, const QString& b);
    bool addCurrentPoint(const QString& name, bool joint, const QString& tool, const QString& wobj);
    QVector<double> getPointDataByName(const QString& name);
    QStringList getPointNameList();
    int changeProject(const QString& name);
    QStringList getProjectList();
    QStringList getToolList();
    QStringList getWobjList();
    QStringList getSpeedList();
    QStringList getZoneList();

    // IO signals and registers.
    bool getIOValue(const QString& name);
    QStringList getIOByType(const QString& type);
    QStringList getIOByType(int code);
    QHash<QString, QVariant> getIOHash();
    QJsonValue getRegisterValue();
    QHash<QString, QStringList> getRegisterHash();

    // ---- Controller data links, IO writes, persistent variables, projects and moves. ----
    // Declared here, defined in a source file of their own.
    bool setIOValue(const QString& signalName, int ioType, bool value);
    bool setIOValue(const QString& signalName, const QString& ioTypeName, bool value);
    QVector<QVariant> getRegistedPERSVars();
    int registPERSVars(const QVector<QString>& persNames);
    int setValuesOfPERSVars(const QVector<QString>& persNames, const QVector<QVariant>& newValues);
    QVector<QString> getValuesOfPERSVars(const QVector<QString>& persNames);
    void changeCartPoint(const QString& pointName, const QVector<double>& pose);
    bool delVarData(const QList<QString>& varNames);
    bool delVarData(const QString& varName);
    bool rcRequestFullCommand(const QString& command, const QJsonValue& request, int timeoutMs);
    QJsonValue rcExecRequestFullCommand(const QString& command, const QJsonValue& request,
                                        bool execOption, int timeoutMs);
    int createProject(const QString& projectName, const QString& description, bool setCurrent);
    int removeProject(const QString& projectName);
    void moveToStart(int& result, const QString& pointName, int speed, bool jointMove);
    void moveToStart(int& result, const QString& pointName, int speed, bool withConf,
                     bool jointMove);
    void moveToStop();
    int checkPointMoveTo(const QString& fromPoint, const QString& toPoint);
    // ---- End of the operations defined elsewhere. ----

  signals:
    // Both links to the controller are up.
    void sigNetworkConnect();
    // The controller manager lost its link; status is the flag it reported.
    void sigNetworkDisConnect(bool status);

  private:
    class InterfaceManagerPrivate;
    friend InterfaceManager& venKitInterface();
    friend class InterfaceManagerPrivate;

    explicit InterfaceManager(QObject* parent = nullptr);
    void onControllerConnected();
    void onControllerDisconnected(bool status);
    void onServiceLinkChanged(const QVariant& value);

    std::unique_ptr<InterfaceManagerPrivate> d;
};

// The framework version, 1.101.2.7.
QString GetPluginVersion();
// Stores the application's right expand side bar (null when it has none) in *out; always 0.
int GetRightExpandSideBar(QWidget** out);

}  // namespace venkit
