/*
 * Turns a point argument into widget state and back. setPointText splits the text over the combo
 * box, the two toggles and the spin boxes; getResult rebuilds it through builtResult, or returns
 * the received text while the rebuilt one is unchanged. The flags offsActive and relToolActive,
 * never both true, decide which form is built, and the code that sets them also sets the button
 * colours and the panel's visibility. Point names come from the venkit interface, which also
 * teaches new points. Reading the result teaches nothing: savePoint is a separate call.
 */
#include "tl/setuppointwidget.h"
#include "tl/tlformparts.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDebug>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QSpacerItem>
#include <QVBoxLayout>

#include "UiScale.h"
#include "tl/tllaserweldlog.h"
#include "tl/tllaserwelduilt.h"
#include "venkit/interfacemanager.h"
#include "venkit/plugincommon.h"

namespace {

const char* const kActiveStyle = R"(
    QPushButton{background:rgb(194, 37, 43);color:white;}
)";
const char* const kInactiveStyle = R"(
    QPushButton{
        background:rgb(211, 220, 230); color:black;
    }
)";

using tlform::makeLabel;

QDoubleSpinBox* makeSpinBox(QWidget* parent, const char* name,
                            QAbstractSpinBox::CorrectionMode correction) {
    auto* box = new QDoubleSpinBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setButtonSymbols(QAbstractSpinBox::NoButtons);
    box->setDecimals(6);
    // The same limit is tested in allValues before a text is loaded, because setValue would
    // silently clamp a larger number and change the operator's value.
    box->setRange(-999999, 999999);
    box->setValue(0);
    box->setCorrectionMode(correction);
    return box;
}

QPushButton* makeToggle(QWidget* parent, const char* name, const char* text) {
    auto* button = new QPushButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setText(QLatin1String(text));
    button->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    return button;
}

// Six significant digits, not six decimals: 123.4567 becomes "123.457" and 0.00001 becomes
// "1e-05". A box can therefore hold more digits than the built text shows, which is one reason
// getResult prefers the received text.
QString number(double value) {
    return QString::number(value, 'g', 6);
}

// A message to the operator through the plugin's message path.
void tellOperator(venkit::enThrowLogLevel level, const QString& text) {
    venkit::ThrowLog(QStringLiteral("Lumvara"), level, text);
}

}  // namespace

// Creates the widgets as children of form or of the parameter panel, so Qt's parent ownership
// deletes them. Must run once, before anything else uses the pointers.
void Ui_SetUpPointWidget::setupUi(QWidget* form) {
    if (form->objectName().isEmpty()) {
        form->setObjectName(QStringLiteral("SetUpPointWidget"));
    }
    form->resize(594, 180);
    form->setWindowTitle(QStringLiteral("Form"));
    verticalLayout_2 = new QVBoxLayout(form);
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    verticalLayout_2->setContentsMargins(0, 0, 0, 0);

    gridLayout = new QGridLayout();
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    lblPoint = makeLabel(form, "lblPoint");
    cbxPoint = new QComboBox(form);
    cbxPoint->setObjectName(QStringLiteral("cbxPoint"));
    // Must be editable: setEditText works only on an editable combo box, and the operator types
    // names here that are not in the list yet.
    cbxPoint->setEditable(true);
    cbxPoint->setMinimumWidth(200);
    cbxPoint->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    btnOffs = makeToggle(form, "btnOffs", "offs");
    btnReltool = makeToggle(form, "btnReltool", "reltool");
    gridLayout->addWidget(lblPoint, 0, 0);
    gridLayout->addWidget(cbxPoint, 0, 1);
    gridLayout->addWidget(btnOffs, 0, 2);
    gridLayout->addWidget(btnReltool, 0, 3);
    verticalLayout_2->addLayout(gridLayout);

    // Both value rows sit in one panel, so a single hide() or show() covers everything a plain
    // point does not need.
    wgtPointParam = new QWidget(form);
    wgtPointParam->setObjectName(QStringLiteral("wgtPointParam"));
    wgtPointParam->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    verticalLayout = new QVBoxLayout(wgtPointParam);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->addItem(new QSpacerItem(20, 5, QSizePolicy::Minimum, QSizePolicy::Preferred));
    glyt = new QGridLayout();
    glyt->setObjectName(QStringLiteral("glyt"));
    glyt->setHorizontalSpacing(10);

    QWidget* panel = wgtPointParam;
    label_15 = makeLabel(panel, "label_15");
    label_16 = makeLabel(panel, "label_16", QStringLiteral("X"));
    sbxX = makeSpinBox(panel, "sbxX", QAbstractSpinBox::CorrectToNearestValue);
    label_14 = makeLabel(panel, "label_14", QStringLiteral("Y"));
    sbxY = makeSpinBox(panel, "sbxY", QAbstractSpinBox::CorrectToPreviousValue);
    label_13 = makeLabel(panel, "label_13", QStringLiteral("Z"));
    sbxZ = makeSpinBox(panel, "sbxZ", QAbstractSpinBox::CorrectToPreviousValue);
    lblAngle = makeLabel(panel, "lblAngle");
    lblA = makeLabel(panel, "lblA", QStringLiteral("A"));
    sbxA = makeSpinBox(panel, "sbxA", QAbstractSpinBox::CorrectToNearestValue);
    lblB = makeLabel(panel, "lblB", QStringLiteral("B"));
    sbxB = makeSpinBox(panel, "sbxB", QAbstractSpinBox::CorrectToPreviousValue);
    lblC = makeLabel(panel, "lblC", QStringLiteral("C"));
    sbxC = makeSpinBox(panel, "sbxC", QAbstractSpinBox::CorrectToPreviousValue);

    // The two lists must have the same length, as the loop below indexes both with one counter.
    // Their seven widgets fill columns 0 to 6, which leaves column 7 for the stretching spacer.
    const QList<QWidget*> positionRow{label_15, label_16, sbxX, label_14, sbxY, label_13, sbxZ};
    const QList<QWidget*> angleRow{lblAngle, lblA, sbxA, lblB, sbxB, lblC, sbxC};
    for (int column = 0; column < positionRow.size(); ++column) {
        glyt->addWidget(positionRow[column], 0, column);
        glyt->addWidget(angleRow[column], 1, column);
    }
    glyt->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 7);
    verticalLayout->addLayout(glyt);
    verticalLayout->addItem(new QSpacerItem(20, 5, QSizePolicy::Minimum, QSizePolicy::Preferred));
    verticalLayout_2->addWidget(wgtPointParam);

    retranslateUi(form);
    // Matches slots named on_object_signal only. The click slots of SetUpPointWidget are named
    // differently, so the constructor connects them itself; a second connection would toggle twice
    // per click and cancel itself.
    QMetaObject::connectSlotsByName(form);
}

// Sets the point label as well, so calling this again later would replace a text given through
// setPointName.
void Ui_SetUpPointWidget::retranslateUi(QWidget*) {
    lblPoint->setText(QStringLiteral("p(robtarget): "));
    label_15->setText(QCoreApplication::translate("SetUpPointWidget", "Position(mm): "));
    lblAngle->setText(QCoreApplication::translate("SetUpPointWidget", "Euler(\302\260): "));
}

// setupUi comes first because the connections, styles and init all use the widgets it creates. The
// row starts as a plain point with the first free name proposed.
SetUpPointWidget::SetUpPointWidget(QWidget* parent) : QWidget(parent), ui(new Ui_SetUpPointWidget) {
    ui->setupUi(this);
    connect(ui->btnOffs, &QPushButton::clicked, this, &SetUpPointWidget::onBtnOffsClicked);
    connect(ui->btnReltool, &QPushButton::clicked, this, &SetUpPointWidget::onBtnRelToolClicked);
    setToggleStyle(ui->btnOffs, false);
    setToggleStyle(ui->btnReltool, false);
    init(1);
}

SetUpPointWidget::~SetUpPointWidget() {
    // Frees only the struct of pointers; the widgets are children of this widget and go with it.
    delete ui;
}

// Replaces the text in the combo box with a fresh proposal and remembers the rank, so that
// refreshPointList can repeat the same choice. With rank 1, once p1 is in the project the next
// refresh proposes p2.
void SetUpPointWidget::init(int newRank) {
    rank = newRank;
    initInsertPointListCbx(ui->cbxPoint, rank);
    ui->wgtPointParam->hide();
}

void SetUpPointWidget::refreshPointList() {
    init(rank);
}

void SetUpPointWidget::setPointName(const QString& text) {
    ui->lblPoint->setText(text);
}

QString SetUpPointWidget::getResult() const {
    const QString result = builtResult();
    // Keeps the operator's spelling: "offs(p1,10.0,0,0)" rebuilds as "Offs(p1,10,0,0)", which
    // equals shownResult, so the original is returned. With X changed to 11 the result is
    // "Offs(p1,11,0,0)"; setting X back to 10 brings the original text back.
    return !shownText.isEmpty() && result == shownResult ? shownText : result;
}

// Reads the current widgets and flags only, never shownText, so setPointText can use it to record
// what a freshly loaded text rebuilds to.
QString SetUpPointWidget::builtResult() const {
    const QString name = ui->cbxPoint->currentText();
    QStringList values{number(ui->sbxX->value()), number(ui->sbxY->value()),
                       number(ui->sbxZ->value())};
    if (offsActive) {
        // The two-argument arg() fills both places in one pass, so a percent sign and digit inside
        // the name are not taken for a placeholder.
        return QStringLiteral("Offs(%1,%2)").arg(name, values.join(QLatin1Char(',')));
    }
    if (relToolActive) {
        values << number(ui->sbxA->value()) << number(ui->sbxB->value())
               << number(ui->sbxC->value());
        return QStringLiteral("RelTool(%1,%2)").arg(name, values.join(QLatin1Char(',')));
    }
    return name;
}

namespace {

// Offset values the spin boxes can hold.
bool allValues(const QStringList& texts) {
    for (const QString& text : texts) {
        bool ok = false;
        const double value = text.toDouble(&ok);
        // Hexadecimal text such as "0x0A" fails the conversion, and 1000000 exceeds the boxes'
        // range; either sends the whole argument to showAsTyped.
        if (!ok || qAbs(value) > 999999) {
            return false;
        }
    }
    return true;
}

}  // namespace

void SetUpPointWidget::setPointText(const QString& text) {
    // Dropped first, so that a text from an earlier call cannot be returned for the new one. It is
    // set again only when the widgets could take all the values.
    shownText.clear();
    if (!text.contains(QLatin1Char('(')) && !text.contains(QLatin1Char(')'))) {
        ui->cbxPoint->setEditText(text);
        return;
    }
    QString function;
    QStringList parameters;
    if (!lumva::util::extractFunctionAndParameters(text, function, parameters)) {
        lumva::log::warning() << "setPointText"
                              << "(" << __LINE__ << "):ExtractFunctionAndParameters failed";
        return showAsTyped(text);
    }
    // The function name matches in any letter case, while builtResult writes the fixed spellings
    // Offs and RelTool.
    const bool offs = function.compare(QLatin1String("Offs"), Qt::CaseInsensitive) == 0;
    const bool relTool = function.compare(QLatin1String("RelTool"), Qt::CaseInsensitive) == 0;
    if (offs && parameters.size() != 4) {
        lumva::log::warning() << "setPointText"
                              << "(" << __LINE__ << "):Offs paramter number invalid";
    } else if (relTool && parameters.size() != 7) {
        lumva::log::warning() << "setPointText"
                              << "(" << __LINE__ << "):RelTool paramter number invalid";
    }
    // Offs needs the point and three values, RelTool the point and six. Any other function name
    // fails here too, without a warning, and is kept as typed. The value check then skips the
    // first parameter, which is the point name.
    const bool fits = (offs && parameters.size() == 4) || (relTool && parameters.size() == 7);
    // What the widgets cannot show stays the operator's text, written back unchanged.
    if (!fits || !allValues(parameters.mid(1))) {
        return showAsTyped(text);
    }
    if (offs) {
        showOffs(parameters);
    } else {
        showRelTool(parameters);
    }
    shownText = text;
    // Must come after the show call, since it reads the boxes and flags that call has just set. It
    // is the baseline getResult compares with to notice a change.
    shownResult = builtResult();
}

// Puts the complete text, parentheses included, into the combo box. With both flags off,
// builtResult returns the combo text alone, so the argument passes through without being rebuilt.
void SetUpPointWidget::showAsTyped(const QString& text) {
    setToggleStyle(ui->btnOffs, false);
    setToggleStyle(ui->btnReltool, false);
    ui->cbxPoint->setEditText(text);
    offsActive = false;
    relToolActive = false;
    ui->wgtPointParam->hide();
}

void SetUpPointWidget::showOffs(const QStringList& parameters) {
    setToggleStyle(ui->btnOffs, true);
    ui->cbxPoint->setEditText(parameters.at(0));
    ui->sbxX->setValue(parameters.at(1).toDouble());
    ui->sbxY->setValue(parameters.at(2).toDouble());
    ui->sbxZ->setValue(parameters.at(3).toDouble());
    // Offs carries no angles; zeroing them keeps values of an earlier RelTool from staying in the
    // hidden row.
    ui->sbxA->setValue(0);
    ui->sbxB->setValue(0);
    ui->sbxC->setValue(0);
    offsActive = true;
    relToolActive = false;
    ui->wgtPointParam->show();
    setAngleRowVisible(false);
}

void SetUpPointWidget::showRelTool(const QStringList& parameters) {
    setToggleStyle(ui->btnReltool, true);
    ui->cbxPoint->setEditText(parameters.at(0));
    // The order of the boxes is the order of RelTool's arguments, shifted by one for the point
    // name: in RelTool(p3,0,0,0,0,0,90) the 90 is parameter 6 and lands in sbxC.
    const QList<QDoubleSpinBox*> boxes{ui->sbxX, ui->sbxY, ui->sbxZ, ui->sbxA, ui->sbxB, ui->sbxC};
    for (int i = 0; i < boxes.size(); ++i) {
        boxes[i]->setValue(parameters.at(i + 1).toDouble());
    }
    offsActive = false;
    relToolActive = true;
    ui->wgtPointParam->show();
    setAngleRowVisible(true);
}

// Returns quietly for a listed, blank or already existing name, and tells the operator when the
// name differs only in letter case or teaching fails. The combo list is not refilled here;
// refreshPointList does that.
void SetUpPointWidget::savePoint(const QString& tool, const QString& wobj) {
    const QString name = ui->cbxPoint->currentText();
    if (ui->cbxPoint->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0) {
        return;
    }
    // A blank name would put a nameless point into the project.
    if (name.trimmed().isEmpty()) {
        return;
    }
    venkit::InterfaceManager& facade = venkit::venKitInterface();
    // Asked again because the combo box holds the names from the last init, and points may have
    // been added since.
    const QStringList existing = facade.getPointNameList();
    if (existing.contains(name)) {
        qDebug() << "Point" << name << "already exists, skip adding.";
        return;
    }
    // Teaching replaces points of the same name in any letter case; an existing one is kept, and
    // the line that names it moves to it.
    const int sameName = existing.indexOf(
        QRegularExpression(QRegularExpression::anchoredPattern(QRegularExpression::escape(name)),
                           QRegularExpression::CaseInsensitiveOption));
    // The name was escaped for this search, so characters such as a dot count literally. Typing
    // "P3" while "p3" exists ends here: the exact comparison above missed it, and teaching would
    // have replaced p3.
    if (sameName >= 0) {
        tellOperator(venkit::enThrowLogLevel::Warning,
                     tr("Point %1 was not taught: it is the existing point %2.")
                         .arg(name, existing.at(sameName)));
        return;
    }
    if (!facade.addCurrentPoint(name, false, tool, wobj)) {
        tellOperator(
            venkit::enThrowLogLevel::Error,
            tr("Point %1 was not taught: the controller gave no robot position.").arg(name));
    }
}

void SetUpPointWidget::onBtnOffsClicked() {
    // Acts only on the button's own signal; in a direct call sender() is null and nothing changes.
    if (sender() != ui->btnOffs) {
        return;
    }
    setToggleStyle(ui->btnReltool, false);
    // The branch reads the state before the click, so the flag is flipped only afterwards. Coming
    // from RelTool, offsActive is still false: the panel stays open, the values return to zero and
    // the angle row disappears.
    if (offsActive) {
        ui->wgtPointParam->hide();
        setToggleStyle(ui->btnOffs, false);
    } else {
        setToggleStyle(ui->btnOffs, true);
        ui->wgtPointParam->show();
        resetSbx();
        setAngleRowVisible(false);
    }
    offsActive = !offsActive;
    // Cleared in both branches, which keeps the two modes exclusive.
    relToolActive = false;
}

void SetUpPointWidget::onBtnRelToolClicked() {
    if (sender() != ui->btnReltool) {
        return;
    }
    setToggleStyle(ui->btnOffs, false);
    qDebug() << (relToolActive ? "true" : "false");
    if (relToolActive) {
        setToggleStyle(ui->btnReltool, false);
        ui->wgtPointParam->hide();
    } else {
        setToggleStyle(ui->btnReltool, true);
        ui->wgtPointParam->show();
        // Turning a mode on always starts from zero displacement, so values entered under Offs are
        // not carried over into RelTool.
        resetSbx();
        setAngleRowVisible(true);
    }
    offsActive = false;
    relToolActive = !relToolActive;
}

void SetUpPointWidget::resetSbx() {
    for (QDoubleSpinBox* box : {ui->sbxX, ui->sbxY, ui->sbxZ, ui->sbxA, ui->sbxB, ui->sbxC}) {
        box->setValue(0);
    }
}

void SetUpPointWidget::setAngleRowVisible(bool visible) {
    // The casts give the labels and spin boxes one common type, which the braced list needs for
    // its element type to be deduced.
    for (QWidget* widget : {static_cast<QWidget*>(ui->lblAngle), static_cast<QWidget*>(ui->lblA),
                            static_cast<QWidget*>(ui->sbxA), static_cast<QWidget*>(ui->lblB),
                            static_cast<QWidget*>(ui->sbxB), static_cast<QWidget*>(ui->lblC),
                            static_cast<QWidget*>(ui->sbxC)}) {
        widget->setVisible(visible);
    }
}

// Changes the colours only; callers set the matching flag themselves. The style text goes through
// UiScale with the button it is meant for.
void SetUpPointWidget::setToggleStyle(QPushButton* button, bool active) {
    button->setStyleSheet(
        UiScale::scaleStylesheet(QLatin1String(active ? kActiveStyle : kInactiveStyle), button));
}

void SetUpPointWidget::initInsertPointListCbx(QComboBox* combo, int proposalRank) {
    const QStringList names = venkit::venKitInterface().getPointNameList();
    initPointListCbx(combo, getNewPointPName(names, proposalRank));
}

void SetUpPointWidget::initPointListCbx(QComboBox* combo, const QString& proposal) {
    if (!combo) {
        return;
    }
    const QStringList names = venkit::venKitInterface().getPointNameList();
    combo->clear();
    combo->addItems(names);
    // A null proposal, which getNewName returns for a rank below 1, means no name is proposed and
    // the edit text is left to the combo box.
    if (!proposal.isNull()) {
        combo->setEditText(proposal);
    }
}

QString SetUpPointWidget::getNewPointPName(const QStringList& names, int proposalRank) {
    return getNewName(names, QStringLiteral("p"), proposalRank);
}

// Returns the prefix with the rank-th positive number that no name uses. Gaps are filled first:
// with p1 and P3 present, rank 1 gives p2 and rank 2 gives p4.
QString SetUpPointWidget::getNewName(const QStringList& names, const QString& prefix,
                                     int proposalRank) {
    if (proposalRank < 1) {
        return QString();
    }
    // Point names are the same in any letter case: P3 takes the number 3 as well.
    const QRegularExpression pattern(QStringLiteral(R"(^%1(\d+)$)").arg(prefix),
                                     QRegularExpression::CaseInsensitiveOption);
    QSet<qlonglong> used;
    for (const QString& name : names) {
        const QRegularExpressionMatch match = pattern.match(name);
        bool ok = false;
        // Compared as numbers, so p007 occupies 7. Digits too long for the type leave ok false and
        // the name is ignored.
        const qlonglong value = match.hasMatch() ? match.captured(1).toLongLong(&ok, 10) : 0;
        if (ok) {
            used.insert(value);
        }
    }
    qlonglong candidate = 0;
    // Only free numbers advance found, so the loop stops on the rank-th one; it ends because the
    // used set is finite.
    for (int found = 0; found < proposalRank;) {
        ++candidate;
        if (!used.contains(candidate)) {
            ++found;
        }
    }
    return prefix + QString::number(candidate);
}
