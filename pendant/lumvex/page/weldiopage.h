#pragma once
// The weld IO page: the 24 IO channels of the controller's weld IO configuration, each assigned
// to a native signal, a group signal or a register element, in an output and an input table.

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QComboBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QResizeEvent;
class QShowEvent;
class QSpacerItem;
class QTabWidget;
class QTableWidget;
class QVBoxLayout;
class EnableButton;
class PageReadState;
class WeldSettingPage;
class WeldioPage;
struct IoRowTemplate;

// One channel row: the widgets it refers to (owned by its table) and what its template says.
struct WeldIoRow {
    QString key;
    QString enabledKey;
    QComboBox* typeCombo = nullptr;
    QComboBox* portCombo = nullptr;
    QComboBox* biasCombo = nullptr;
    EnableButton* enableSwitch = nullptr;
    QLabel* nameLabel = nullptr;
    int kind = 0;
    bool regCodeTwo = false;
    bool hasSwitch = false;
    bool portRequired = false;
    bool alwaysActive = false;
    bool isOutput = false;
    std::function<QStringList(int)> portItems;
};

class Ui_WeldioPage {
  public:
    QVBoxLayout* verticalLayout_main = nullptr;
    QTabWidget* tabWidget_io = nullptr;
    QWidget* tab_output = nullptr;
    QVBoxLayout* verticalLayout_output = nullptr;
    QTableWidget* tableWidget_output = nullptr;
    QWidget* tab_input = nullptr;
    QVBoxLayout* verticalLayout_input = nullptr;
    QTableWidget* tableWidget_input = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QSpacerItem* horizontalSpacer = nullptr;
    QPushButton* pushButton_Cancel = nullptr;
    QPushButton* pushButton_Save = nullptr;

    void setupUi(WeldioPage* page);
    void retranslateUi(WeldioPage* page);
};

class WeldioPage : public QWidget {
    Q_OBJECT

  public:
    WeldioPage(WeldSettingPage* settingPage, QWidget* parent);
    ~WeldioPage() override;

    void initStyle();

    // False when the value is no IO configuration (the controller is not connected).
    bool loadWeldIOConfigFromJson(const QJsonValue& value);
    void applyIoPageOperateStatus();
    // The part of it that follows the main switch and the rows' switches.
    void applyIoRowsEditable();
    void setRowPlaneStatus(const WeldIoRow& row, bool enabled);
    QString translateIoRowName(const QString& key, const char* label) const;

    // Save's sequence; true only when the controller confirmed the save.
    bool saveWeldIoConfig();
    bool checkLaserPortConfigValid();
    bool checkBackPortConfigValid();
    bool validateRowRegPort(const WeldIoRow& row) const;
    bool checkRowsPortConflict(const QVector<WeldIoRow>& rows) const;
    bool checkRowsPortRule(const QVector<WeldIoRow>& rows) const;
    bool checkIOconfigRule();
    QJsonObject saveWeldIOConfigToJson();
    bool checkSaveResult(const QJsonArray& reply, const QString& command);

    void scheduleIoLayoutRefresh(bool force);
    void fitIoTableHeights();

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void initIoTables();
    void initConnect();
    void initComBox();
    void buildTable(QTableWidget* table, const std::vector<IoRowTemplate>& templates,
                    QVector<WeldIoRow>& rows);
    void connectRow(const WeldIoRow& row);
    void layoutCurrentTab();
    void cancelWeldIoConfig();
    // Reads the controller's IO configuration with its port lists; false when not linked.
    bool readControllerValues();

    std::unique_ptr<Ui_WeldioPage> ui;
    QPointer<WeldSettingPage> settingPage;
    QVector<WeldIoRow> outputRows;
    QVector<WeldIoRow> inputRows;
    // Points into outputRows, which is reserved to its full size before it is filled.
    WeldIoRow* retractRow = nullptr;
    PageReadState* reads = nullptr;
    bool layoutRefreshPending = false;
    bool layoutRefreshForced = false;
};
