#pragma once

#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

class QComboBox;
class QDoubleSpinBox;
class QGridLayout;
class QLabel;
class QVBoxLayout;
class QWidget;
class SetUpPointWidget;

// The form shared by the welding-motion editors: point rows, then (full circle only) run angle
// and rotation type, then speed, zone, tool and work object.
class Ui_WMoveForm {
  public:
    QVBoxLayout* verticalLayout = nullptr;
    QGridLayout* gridLayout_2 = nullptr;
    QLabel* label_6 = nullptr;
    QDoubleSpinBox* sbxRunDeg = nullptr;
    QLabel* label_7 = nullptr;
    QComboBox* cbxRotType = nullptr;
    QLabel* label_2 = nullptr;
    QComboBox* cbxSpeed = nullptr;
    QLabel* label_5 = nullptr;
    QComboBox* cbxZone = nullptr;
    QLabel* label = nullptr;
    QComboBox* cbxTool = nullptr;
    QLabel* label_4 = nullptr;
    QComboBox* cbxWobj = nullptr;

    // Top to bottom.
    QList<SetUpPointWidget*> pointRows;
    // Label texts of the point rows, untranslated.
    QStringList pointLabels;
    // The editor's class name: translation context of every label.
    const char* context = "";
    // A run angle the spin box cannot hold exactly (empty, no number, out of range, more
    // decimals) is written back as the line had it until the operator changes the value.
    QString writtenRunDeg;
    double shownRunDeg = 0;
    // The comment of the line read last, with the blanks before it: written back with the line.
    QString comment;

    bool isFullCircle() const { return sbxRunDeg != nullptr; }

  protected:
    void setupForm(QWidget* form, const char* contextName, const QStringList& pointObjectNames,
                   const QStringList& pointLabelTexts, bool fullCircle, QSize size);

  private:
    void setupCircleRows(QWidget* form);
    void setupMotionRows(QWidget* form, int firstRow);
    void retranslateUi();
};

namespace lumva::wmove {

// Proposes point names, fills the lists and selects the current tool and work object.
void initUI(Ui_WMoveForm& form);
// Builds the line, teaching new points first and proposing fresh names afterwards.
QString insertLine(Ui_WMoveForm& form, const QString& instruction);
// Builds the line from the form as it stands.
QString propertyLine(const Ui_WMoveForm& form, const QString& instruction);
// Reads an existing line into the form; editorClass names the editor in its log lines.
void fillWith(Ui_WMoveForm& form, const QString& line, const char* editorClass);
// Editing needs operator level 3 or above.
bool operatorMayEdit();

}  // namespace lumva::wmove
