/*
 * Lays out, fills, reads and writes the form shared by the arc and full-circle welding motion
 * editors. setupForm creates the widgets and has to run before initUI, which loads the project's
 * names and the defaults. An insert editor then calls insertLine, which also saves the points; a
 * property editor calls fillWith and later propertyLine. Both ways end in lineOf, whose argument
 * order has to match the one fillFromArguments reads. The form carries the trailing comment and
 * the run angle's original text between reading and writing.
 */
#include "tl/wmoveform.h"
#include "tl/tlformparts.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <cmath>
#include <exception>

#include "tl/setuppointwidget.h"
#include "tl/tllaserweldlog.h"
#include "tl/tllaserwelduilt.h"
#include "venkit/interfacemanager.h"

namespace {

const QString kQuote = QStringLiteral("\"");

using tlform::exactIndex;
using tlform::makeCombo;
using tlform::makeLabel;
using tlform::selectOrAdd;

// The names the controller knows without any project data, offered after the project's own.
QStringList builtInSpeeds() {
    QStringList names;
    for (int v : {5,   10,  20,  30,   40,   50,   60,   80,   100,  150,  200,  300, 400,
                  500, 600, 800, 1000, 1500, 2000, 2500, 3000, 4000, 5000, 6000, 7000}) {
        names << QStringLiteral("v%1").arg(v);
    }
    return names;
}

QStringList builtInZones() {
    QStringList names{QStringLiteral("fine")};
    for (int z : {0, 1, 5, 10, 15, 20, 30, 40, 50, 60, 80, 100, 150, 200}) {
        names << QStringLiteral("z%1").arg(z);
    }
    return names;
}

QSpacerItem* expandingSpacer() {
    return new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
}

// A name missing from the list falls back to the first entry instead of being added, unlike
// selectOrAdd; this suits defaults, not arguments read from a line.
void selectOrFirst(QComboBox* combo, const QString& text) {
    const int index = exactIndex(combo, text);
    combo->setCurrentIndex(index >= 0 ? index : 0);
}

// Quoting makes empty arguments visible in the log: p1 and an empty text give ("p1", "").
QString quotedList(const QStringList& items) {
    QStringList quoted;
    for (const QString& item : items) {
        quoted.append(kQuote + item + kQuote);
    }
    return QStringLiteral("(%1)").arg(quoted.join(QStringLiteral(", ")));
}

// On Windows the log names the class too, as in WMoveCPropertyWidget::FillWith; elsewhere it is
// plain FillWith.
QString fillWithName(const char* editorClass) {
#ifdef Q_OS_WIN
    return QLatin1String(editorClass) + QStringLiteral("::FillWith");
#else
    Q_UNUSED(editorClass)
    return QStringLiteral("FillWith");
#endif
}

// An empty argument of the line is shown as no selection and written back empty.
void selectArgument(QComboBox* combo, const QString& text) {
    if (text.isEmpty()) {
        combo->setCurrentIndex(-1);
    } else {
        selectOrAdd(combo, text);
    }
}

// Returns the line's own text while the box still shows the value showRunDeg left there, so
// opening and saving a line does not alter an angle the box cannot show. Otherwise the box
// decides; six significant digits are enough for its range and two decimals, as in 1234.56.
QString runDegText(const Ui_WMoveForm& form) {
    if (!form.writtenRunDeg.isNull() && form.sbxRunDeg->value() == form.shownRunDeg) {
        return form.writtenRunDeg;
    }
    return QString::number(form.sbxRunDeg->value(), 'g', 6);
}

// The combo box holds bare names, so the quotes removed on reading are added again here. No
// selection gives an empty argument without quotes.
QString rotTypeText(const Ui_WMoveForm& form) {
    return form.cbxRotType->currentIndex() < 0 ? QString()
                                               : kQuote + form.cbxRotType->currentText() + kQuote;
}

// Keeps the written text whenever the box cannot show it exactly. For 4000 the box stops at 3600,
// the values differ and "4000" is kept; for 360.0 they agree, so nothing is kept and 360 is
// written. A text that is no finite number, such as a variable name, shows as 0 and is kept too.
void showRunDeg(Ui_WMoveForm& form, const QString& written) {
    bool ok = false;
    const double value = written.toDouble(&ok);
    const bool number = ok && std::isfinite(value);
    form.sbxRunDeg->setValue(number ? value : 0);
    // Read back from the box, since setValue rounds to two decimals and clamps to the range.
    form.shownRunDeg = form.sbxRunDeg->value();
    form.writtenRunDeg = number && form.shownRunDeg == value ? QString() : written;
}

// Gives, for example, LsMoveC(p1, p2, v100, fine, tool0, wobj0); followed by the kept comment. The
// work object is written even where the line that was read left it out.
QString lineOf(const Ui_WMoveForm& form, const QString& instruction, QStringList arguments) {
    if (form.isFullCircle()) {
        arguments << runDegText(form) << rotTypeText(form);
    }
    arguments << form.cbxSpeed->currentText() << form.cbxZone->currentText()
              << form.cbxTool->currentText() << form.cbxWobj->currentText();
    return QStringLiteral("%1(%2);").arg(instruction, arguments.join(QStringLiteral(", "))) +
           form.comment;
}

QStringList pointArguments(const Ui_WMoveForm& form) {
    QStringList arguments;
    for (const SetUpPointWidget* row : form.pointRows) {
        arguments.append(row->getResult());
    }
    return arguments;
}

// Points, then (full circle) run angle and rotation type, then speed, zone and tool; the work
// object is optional.
int requiredArguments(const Ui_WMoveForm& form) {
    // With two point rows this makes 5 for LsMoveC and 7 for LsMoveCF.
    return form.pointRows.size() + (form.isFullCircle() ? 2 : 0) + 3;
}

void selectWobj(QComboBox* wobj, const QStringList& arguments, int position) {
    // Selected first as the default for a line that ends with the tool; a work object in the line
    // then replaces it, even when that argument is empty.
    selectOrFirst(wobj, QStringLiteral("wobj0"));
    if (position < arguments.size()) {
        selectArgument(wobj, arguments.at(position).trimmed());
    }
}

void fillFromArguments(Ui_WMoveForm& form, const QStringList& arguments, const char* editorClass) {
    // Checked before any widget changes, so a short line leaves the fields as they were and the
    // at() calls below stay in range.
    if (arguments.size() < requiredArguments(form)) {
        lumva::log::warning(lumva::log::editorLogName())
            << "LASER::" << fillWithName(editorClass)
            << " Missing required parameters! params:" << quotedList(arguments);
        return;
    }
    // The index moves on with each argument. In LsMoveCF, 0 and 1 are points, 2 the angle, 3 the
    // rotation type, 4 to 6 speed, zone and tool, and 7 the optional work object.
    int at = 0;
    for (SetUpPointWidget* row : form.pointRows) {
        row->setPointText(arguments.at(at++));
    }
    if (form.isFullCircle()) {
        showRunDeg(form, arguments.at(at++));
        selectArgument(form.cbxRotType,
                       lumva::util::removePrefixAndSuffix(arguments.at(at++), kQuote, kQuote));
    }
    selectArgument(form.cbxSpeed, arguments.at(at++));
    selectArgument(form.cbxZone, arguments.at(at++));
    selectArgument(form.cbxTool, arguments.at(at++));
    selectWobj(form.cbxWobj, arguments, at);
}

}  // namespace

void Ui_WMoveForm::setupForm(QWidget* form, const char* contextName,
                             const QStringList& pointObjectNames,
                             const QStringList& pointLabelTexts, bool fullCircle, QSize size) {
    // Set before retranslateUi below, which translates in this context; initUI uses it again for
    // the point labels.
    context = contextName;
    pointLabels = pointLabelTexts;
    if (form->objectName().isEmpty()) {
        form->setObjectName(QLatin1String(contextName));
    }
    form->resize(size);
    form->setWindowTitle(QStringLiteral("Form"));
    verticalLayout = new QVBoxLayout(form);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->addItem(expandingSpacer());
    for (const QString& name : pointObjectNames) {
        auto* row = new SetUpPointWidget(form);
        row->setObjectName(name);
        verticalLayout->addWidget(row);
        pointRows.append(row);
    }
    gridLayout_2 = new QGridLayout();
    gridLayout_2->setObjectName(QStringLiteral("gridLayout_2"));
    gridLayout_2->setHorizontalSpacing(10);
    if (fullCircle) {
        setupCircleRows(form);
    }
    // The circle rows occupy grid rows 0 and 1, so the motion rows start at 2 after them.
    setupMotionRows(form, fullCircle ? 2 : 0);
    verticalLayout->addLayout(gridLayout_2);
    verticalLayout->addItem(expandingSpacer());
    retranslateUi();
}

void Ui_WMoveForm::setupCircleRows(QWidget* form) {
    label_6 = makeLabel(form, "label_6");
    sbxRunDeg = new QDoubleSpinBox(form);
    sbxRunDeg->setObjectName(QStringLiteral("sbxRunDeg"));
    sbxRunDeg->setButtonSymbols(QAbstractSpinBox::NoButtons);
    sbxRunDeg->setDecimals(2);
    // The same limits as the runAngle pattern; setValue clamps anything beyond them.
    sbxRunDeg->setRange(-359, 3600);
    sbxRunDeg->setValue(360);
    label_7 = makeLabel(form, "label_7");
    cbxRotType = makeCombo(form, "cbxRotType");
    gridLayout_2->addWidget(label_6, 0, 0);
    gridLayout_2->addWidget(sbxRunDeg, 0, 1, 1, 3);
    gridLayout_2->addWidget(label_7, 1, 0);
    gridLayout_2->addWidget(cbxRotType, 1, 1, 1, 3);
}

void Ui_WMoveForm::setupMotionRows(QWidget* form, int firstRow) {
    label_2 = makeLabel(form, "label_2");
    cbxSpeed = makeCombo(form, "cbxSpeed");
    label_5 = makeLabel(form, "label_5");
    cbxZone = makeCombo(form, "cbxZone");
    label = makeLabel(form, "label");
    cbxTool = makeCombo(form, "cbxTool");
    label_4 = makeLabel(form, "label_4");
    cbxWobj = makeCombo(form, "cbxWobj");
    gridLayout_2->addWidget(label_2, firstRow, 0);
    gridLayout_2->addWidget(cbxSpeed, firstRow, 1);
    gridLayout_2->addWidget(label_5, firstRow, 2);
    gridLayout_2->addWidget(cbxZone, firstRow, 3);
    gridLayout_2->addWidget(label, firstRow + 1, 0);
    gridLayout_2->addWidget(cbxTool, firstRow + 1, 1);
    gridLayout_2->addWidget(label_4, firstRow + 1, 2);
    gridLayout_2->addWidget(cbxWobj, firstRow + 1, 3);
}

void Ui_WMoveForm::retranslateUi() {
    const auto text = [this](const char* source) {
        return QCoreApplication::translate(context, source);
    };
    // Both labels are created together in setupCircleRows, so one test covers them.
    if (label_6) {
        label_6->setText(text("RunDeg(rundeg): "));
        label_7->setText(text("RotType(rottype): "));
    }
    label_2->setText(text("Speed(V): "));
    label_5->setText(text("Zone(Z): "));
    label->setText(text("Tool(T): "));
    label_4->setText(text("Wobj(W): "));
}

namespace lumva::wmove {

void initUI(Ui_WMoveForm& form) {
    for (int i = 0; i < form.pointRows.size(); ++i) {
        form.pointRows[i]->init(i + 1);
        // The labels are stored untranslated and looked up here, not in retranslateUi. Each index
        // in pointLabels belongs to the row with the same index.
        form.pointRows[i]->setPointName(
            QCoreApplication::translate(form.context, form.pointLabels.at(i).toUtf8().constData()));
    }
    if (form.isFullCircle()) {
        form.cbxRotType->clear();
        form.cbxRotType->addItems(
            {QStringLiteral("RotAxis"), QStringLiteral("ConstPose"), QStringLiteral("FixedAxis")});
        form.cbxRotType->setCurrentIndex(0);
    }
    venkit::InterfaceManager& facade = venkit::venKitInterface();
    form.cbxSpeed->addItems(facade.getSpeedList());
    // Put ahead of the project's speeds, so NULL is the speed selected at first.
    form.cbxSpeed->insertItem(0, QStringLiteral("NULL"));
    tlform::addMissing(form.cbxSpeed, builtInSpeeds());
    form.cbxSpeed->setCurrentIndex(0);
    form.cbxZone->addItems(facade.getZoneList());
    tlform::addMissing(form.cbxZone, builtInZones());
    form.cbxZone->setCurrentIndex(0);
    form.cbxTool->addItems(facade.getToolList());
    tlform::addMissing(form.cbxTool, {QStringLiteral("tool0")});
    // The pendant's current tool is preselected; if the list lacks it, the first entry is.
    selectOrFirst(form.cbxTool, facade.getCurTool());
    form.cbxWobj->addItems(facade.getWobjList());
    tlform::addMissing(form.cbxWobj, {QStringLiteral("wobj0")});
    selectOrFirst(form.cbxWobj, facade.getCurWobj());
}

QString insertLine(Ui_WMoveForm& form, const QString& instruction) {
    // Read before saving and refreshing, so the line names the points as chosen when the call
    // began, whatever the refresh does to the lists.
    const QStringList points = pointArguments(form);
    venkit::InterfaceManager& facade = venkit::venKitInterface();
    // New points are taught in the pendant's current frames, whatever the line names.
    for (SetUpPointWidget* row : form.pointRows) {
        row->savePoint(facade.getCurTool(), facade.getCurWobj());
    }
    // A separate loop, so that each row refreshes after all points have been saved, not just its
    // own.
    for (SetUpPointWidget* row : form.pointRows) {
        row->refreshPointList();
    }
    return lineOf(form, instruction, points);
}

QString propertyLine(const Ui_WMoveForm& form, const QString& instruction) {
    return lineOf(form, instruction, pointArguments(form));
}

void fillWith(Ui_WMoveForm& form, const QString& line, const char* editorClass) {
    try {
        QString name;
        QStringList arguments;
        QString comment;
        // The comment goes into a local variable first, so a line that cannot be split into name
        // and arguments leaves the form's comment unchanged.
        const QString call = tlform::callOfLine(line, comment);
        // Every argument keeps its position: an empty one stays empty where it stands.
        if (!lumva::util::extractFunctionAndArguments(call, name, arguments)) {
            return;
        }
        form.comment = comment;
        fillFromArguments(form, arguments, editorClass);
    } catch (const std::exception& error) {
        lumva::log::warning(lumva::log::editorLogName())
            << "LASER::" << fillWithName(editorClass)
            << " std::exception:" << QString::fromUtf8(error.what());
    } catch (...) {
        lumva::log::warning(lumva::log::editorLogName())
            << "LASER::" << fillWithName(editorClass) << " Caught an unknown exception!";
    }
}

bool operatorMayEdit() {
    // Level 3 is the lowest that may insert or replace a line; level 2 is refused.
    return venkit::venKitInterface().getUserOperateLevel() > 2;
}

}  // namespace lumva::wmove
