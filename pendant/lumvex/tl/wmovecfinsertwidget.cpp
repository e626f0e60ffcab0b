/*
 * Builds a form with two auxiliary point rows and the full-circle rows, then leaves filling the
 * lists, composing the line and checking the operator level to the shared lumva::wmove functions.
 */
#include "tl/wmovecfinsertwidget.h"

#include <QCoreApplication>
#include <QSize>

void Ui_WMoveCFInsertWidget::setupUi(QWidget* form) {
    setupForm(form, "WMoveCFInsertWidget",
              {QStringLiteral("wgtAuxPoint1"), QStringLiteral("wgtAuxPoint2")},
              {QStringLiteral(QT_TRANSLATE_NOOP("WMoveCFInsertWidget", "AuxPoint1(robtarget): ")),
               QStringLiteral(QT_TRANSLATE_NOOP("WMoveCFInsertWidget", "AuxPoint2(robtarget): "))},
              true, QSize(643, 277));
    // Rows stand in the order of the name list above, which is also their argument order in the
    // line.
    wgtAuxPoint1 = pointRows.at(0);
    wgtAuxPoint2 = pointRows.at(1);
}

WMoveCFInsertWidget::WMoveCFInsertWidget(QWidget* parent)
    : venkit::TLContentBase(parent), ui(new Ui_WMoveCFInsertWidget) {
    ui->setupUi(this);
    initUI();
}

WMoveCFInsertWidget::~WMoveCFInsertWidget() {
    delete ui;
}

void WMoveCFInsertWidget::initUI() {
    lumva::wmove::initUI(*ui);
}

// The form keeps the defaults set by initUI.
void WMoveCFInsertWidget::FillWith(const QString&) {}

QString WMoveCFInsertWidget::ToString() {
    return lumva::wmove::insertLine(*ui, QStringLiteral("LsMoveCF"));
}

bool WMoveCFInsertWidget::CheckInsert() {
    return lumva::wmove::operatorMayEdit();
}
