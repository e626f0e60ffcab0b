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

    // Process data sets.
    void InitTableProecessData();
    void loadWeldParamConfigFromJson(const QString& name);
    void initWeldingFushionConfig();
    QJsonObject createProcessDataJson();

    // Speed-matching tables.
    void initTableWidget();
    void initMatchTableWidget();
    void addRowToMatchTable(QTableWidget* table, int number, double speed, double power,
                            double frequency, double duty);
    void InitTableMatchData();
    void loadWeldMatchConfigFromJson(const QString& name);
    bool parseMatchParamToTable(const QJsonObject& root, const QString& name, QTableWidget* table,
                                int startRow, int startColumn, int maxRows, int maxColumns);
    bool validateMatchingTableParams();
    QJsonObject createMatchDataJson();

    void checkSaveResult(const QJsonArray& reply, const QString& command);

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
    void reloadList(int tab);
    void onRetractionSwitched(bool on);
    void onCompensationSwitched(bool on);
    void setEditorValue(const weldparam::ParamField& field, int value);
    QJsonValue editorValue(const weldparam::ParamField& field) const;
    void styleDetailComboBoxes();
    void styleDetailSpinBoxes();

    Ui::WeldParameterPage* ui;
    // Kept for the laser-welding page's wiring; this page never asks it.
    QPointer<WeldSettingPage> settingPage_;
    int currentNumber_ = 1;
};
