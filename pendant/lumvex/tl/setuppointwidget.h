#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

class QComboBox;
class QDoubleSpinBox;
class QGridLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

class Ui_SetUpPointWidget {
  public:
    QVBoxLayout* verticalLayout_2 = nullptr;
    QGridLayout* gridLayout = nullptr;
    QLabel* lblPoint = nullptr;
    QComboBox* cbxPoint = nullptr;
    QPushButton* btnOffs = nullptr;
    QPushButton* btnReltool = nullptr;
    QWidget* wgtPointParam = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    QGridLayout* glyt = nullptr;
    QLabel* label_15 = nullptr;
    QLabel* label_16 = nullptr;
    QDoubleSpinBox* sbxX = nullptr;
    QLabel* label_14 = nullptr;
    QDoubleSpinBox* sbxY = nullptr;
    QLabel* label_13 = nullptr;
    QDoubleSpinBox* sbxZ = nullptr;
    QLabel* lblAngle = nullptr;
    QLabel* lblA = nullptr;
    QDoubleSpinBox* sbxA = nullptr;
    QLabel* lblB = nullptr;
    QDoubleSpinBox* sbxB = nullptr;
    QLabel* lblC = nullptr;
    QDoubleSpinBox* sbxC = nullptr;

    void setupUi(QWidget* form);
    void retranslateUi(QWidget* form);
};

// One robtarget argument: an existing or proposed point, optionally displaced with Offs or
// RelTool; turns the choice into argument text and back, and teaches a new point.
class SetUpPointWidget : public QWidget {
    Q_OBJECT
  public:
    explicit SetUpPointWidget(QWidget* parent = nullptr);
    ~SetUpPointWidget() override;

    // Refills the point list and proposes the rank-th free name "p<n>".
    void init(int rank);
    void setPointName(const QString& text);
    QString getResult() const;
    void setPointText(const QString& text);
    // Teaches the robot's pose under the typed name when no point of that name exists.
    void savePoint(const QString& tool, const QString& wobj);
    void refreshPointList();

  private slots:
    void onBtnOffsClicked();
    void onBtnRelToolClicked();

  private:
    void resetSbx();
    void initPointListCbx(QComboBox* combo, const QString& proposal);
    void initInsertPointListCbx(QComboBox* combo, int rank);
    static QString getNewPointPName(const QStringList& names, int rank);
    static QString getNewName(const QStringList& names, const QString& prefix, int rank);
    void setToggleStyle(QPushButton* button, bool active);
    void setAngleRowVisible(bool visible);
    void showOffs(const QStringList& parameters);
    void showRelTool(const QStringList& parameters);
    void showAsTyped(const QString& text);
    QString builtResult() const;

    Ui_SetUpPointWidget* ui = nullptr;
    int rank = 1;
    bool offsActive = false;
    bool relToolActive = false;
    // The offset text last shown and what the widgets then gave: written back as it stands
    // (digits, spelling) while the operator changes nothing.
    QString shownText;
    QString shownResult;
};
