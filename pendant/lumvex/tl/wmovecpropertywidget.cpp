/*
 * Reads an LsMoveC line into the shared form and composes it again from what the form then shows,
 * through the lumva::wmove functions.
 */
#include "tl/wmovecpropertywidget.h"

#include <QCoreApplication>
#include <QSize>

void Ui_WMoveCPropertyWidget::setupUi(QWidget* form) {
    setupForm(
        form, "WMoveCPropertyWidget",
        {QStringLiteral("wgtAuxPoint"), QStringLiteral("wgtTargetPoint")},
        {QStringLiteral(QT_TRANSLATE_NOOP("WMoveCPropertyWidget", "AuxPoint(robtarget): ")),
         QStringLiteral(QT_TRANSLATE_NOOP("WMoveCPropertyWidget", "TargetPoint(robtarget): "))},
        false, QSize(846, 176));
    // The row order decides which argument each row receives: the first is the auxiliary point,
    // the second the target.
    wgtAuxPoint = pointRows.at(0);
    wgtTargetPoint = pointRows.at(1);
}

WMoveCPropertyWidget::WMoveCPropertyWidget(QWidget* parent)
    : venkit::TLContentBase(parent), ui(new Ui_WMoveCPropertyWidget) {
    ui->setupUi(this);
    initUI();
}

WMoveCPropertyWidget::~WMoveCPropertyWidget() {
    delete ui;
}

void WMoveCPropertyWidget::initUI() {
    lumva::wmove::initUI(*ui);
}

void WMoveCPropertyWidget::FillWith(const QString& line) {
    lumva::wmove::fillWith(*ui, line, "WMoveCPropertyWidget");
}

QString WMoveCPropertyWidget::ToString() {
    return lumva::wmove::propertyLine(*ui, QStringLiteral("LsMoveC"));
}

bool WMoveCPropertyWidget::CheckReplace() {
    // Uses the same level check as inserting, so both editors open to the same operators.
    return lumva::wmove::operatorMayEdit();
}
