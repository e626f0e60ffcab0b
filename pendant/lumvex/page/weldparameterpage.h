#pragma once
// The weld data page: the thirty process data sets and the ten speed-matching tables of the
// controller, listed, opened one at a time in an editor and saved with one command each.
// Editable only at operator level 3 and above; the main switch does not lock it.

#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "page/weldparamset.h"

class PageReadState;
class QShowEvent;
class QTableWidget;
class WeldSettingPage;

namespace Ui {
class WeldParameterPage;
}  // namespace Ui

class WeldParameterPage : public QWidget {
    Q_OBJECT

  public:
    WeldParameterPage(WeldSettingPage* settingPage, QWidget* parent = nullptr);
    ~WeldParameterPage() override;

    void initStyle();

    void openConfig(int row);
    void openMatching(int row);

    // The wire-feed switch cascade of the process data editor.
    void initEnableStatus();
    void SetRampStartStatus(const int& mode);
    void SetRampEndStatus(const int& mode);
    void setFushionRampStatus();
    void updateJobFieldsVisibility();

    // Process data sets. The loaders answer false when the controller's data could not be read.
    bool InitTableProecessData();
    bool loadWeldParamConfigFromJson(const QString& name);
    void initWeldingFushionConfig();
    QJsonObject createProcessDataJson();

    // Speed-matching tables.
    void initTableWidget();
    void initMatchTableWidget();
    void addRowToMatchTable(QTableWidget* table, int number, double speed, double power,
                            double frequency, double duty);
    bool InitTableMatchData();
    bool loadWeldMatchConfigFromJson(const QString& name);
    bool parseMatchParamToTable(const QJsonObject& root, const QString& name, QTableWidget* table,
                                int startRow, int startColumn, int maxRows, int maxColumns);
    bool validateMatchingTableParams();
    QJsonObject createMatchDataJson();

    // True when the controller confirmed the save.
    bool checkSaveResult(const QJsonArray& reply, const QString& command);

    void applyDetailConfigPageScale();
    void compactDetailConfigPageLayout();
    void applyDetailConfigGroupBoxInsets();
    void unifyEndingWireSubPanelsLayout();
    void tuneDetailConfigHeaderLayout();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void initConnect();
    void onDetailed();
    void onBack();
    void onSave();
    void onStackChanged(int index);
    bool reloadList(int tab);
    // Reads what the current view shows (a list, a data set or a table) from the controller.
    void readCurrentView();
    void noteViewRead(bool loaded);
    // What Save would send from the current view; nothing from the lists.
    QJsonArray currentEdits();
    void onRetractionSwitched(bool on);
    void onCompensationSwitched(bool on);
    void setEditorValue(const weldparam::ParamField& field, int value);
    QJsonValue editorValue(const weldparam::ParamField& field) const;
    void styleDetailComboBoxes();
    void styleDetailSpinBoxes();

    Ui::WeldParameterPage* ui;
    // Kept for the laser-welding page's wiring; this page never asks it.
    QPointer<WeldSettingPage> settingPage_;
    PageReadState* reads_ = nullptr;
    int currentNumber_ = 1;
};
