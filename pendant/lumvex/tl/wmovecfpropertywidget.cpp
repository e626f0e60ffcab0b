/*
 * Ties the LsMoveCF property editor to the shared form: FillWith loads a line's arguments and
 * trailing comment, and ToString writes them back in the same order without saving a point.
 */
#include "tl/wmovecfpropertywidget.h"

#include <QCoreApplication>
#include <QSize>

void Ui_WMoveCFPropertyWidget::setupUi(QWidget* form) {
    setupForm(
        form, "WMoveCFPropertyWidget",
        {QStringLiteral("wgtAuxPoint1"), QStringLiteral("wgtAuxPoint2")},
        {QStringLiteral(QT_TRANSLATE_NOOP("WMoveCFPropertyWidget", "AuxPoint1(robtarget): ")),
         QStringLiteral(QT_TRANSLATE_NOOP("WMoveCFPropertyWidget", "AuxPoint2(robtarget): "))},
        true, QSize(643, 277));
    wgtAuxPoint1 = pointRows.at(0);
    wgtAuxPoint2 = pointRows.at(1);
}

WMoveCFPropertyWidget::WMoveCFPropertyWidget(QWidget* parent)
    : venkit::TLContentBase(parent), ui(new Ui_WMoveCFPropertyWidget) {
    // Has to run before initUI, which fills the combo boxes and names the point rows created here.
    ui->setupUi(this);
    initUI();
}

WMoveCFPropertyWidget::~WMoveCFPropertyWidget() {
    delete ui;
}

void WMoveCFPropertyWidget::initUI() {
    lumva::wmove::initUI(*ui);
}

void WMoveCFPropertyWidget::FillWith(const QString& line) {
    // The class name serves only the log messages.
    lumva::wmove::fillWith(*ui, line, "WMoveCFPropertyWidget");
}

QString WMoveCFPropertyWidget::ToString() {
    return lumva::wmove::propertyLine(*ui, QStringLiteral("LsMoveCF"));
}

bool WMoveCFPropertyWidget::CheckReplace() {
    return lumva::wmove::operatorMayEdit();
}
