/*
 * Reads an existing LsMoveL line into the shared welding-motion form through FillWith and writes
 * it anew through ToString, which uses propertyLine so that no point is taught again.
 */
#include "tl/wmovelpropertywidget.h"

#include <QCoreApplication>
#include <QSize>

void Ui_WMoveLPropertyWidget::setupUi(QWidget* form) {
    // The context name must equal the one in QT_TRANSLATE_NOOP, or the label finds no translation.
    setupForm(
        form, "WMoveLPropertyWidget", {QStringLiteral("wgtTargetPoint")},
        {QStringLiteral(QT_TRANSLATE_NOOP("WMoveLPropertyWidget", "TargetPoint(robtarget): "))},
        false, QSize(639, 501));
    wgtTargetPoint = pointRows.at(0);
}

WMoveLPropertyWidget::WMoveLPropertyWidget(QWidget* parent)
    : venkit::TLContentBase(parent), ui(new Ui_WMoveLPropertyWidget) {
    ui->setupUi(this);
    initUI();
}

WMoveLPropertyWidget::~WMoveLPropertyWidget() {
    delete ui;
}

void WMoveLPropertyWidget::initUI() {
    lumva::wmove::initUI(*ui);
}

void WMoveLPropertyWidget::FillWith(const QString& line) {
    lumva::wmove::fillWith(*ui, line, "WMoveLPropertyWidget");
}

QString WMoveLPropertyWidget::ToString() {
    return lumva::wmove::propertyLine(*ui, QStringLiteral("LsMoveL"));
}

bool WMoveLPropertyWidget::CheckReplace() {
    return lumva::wmove::operatorMayEdit();
}
