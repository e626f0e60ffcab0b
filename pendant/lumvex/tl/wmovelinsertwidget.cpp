/*
 * Builds a new LsMoveL line with the shared welding-motion form: the constructor creates the
 * widgets and fills them, and ToString later hands the form to insertLine.
 */
#include "tl/wmovelinsertwidget.h"

#include <QCoreApplication>
#include <QSize>

void Ui_WMoveLInsertWidget::setupUi(QWidget* form) {
    setupForm(form, "WMoveLInsertWidget", {QStringLiteral("wgtTargetPoint")},
              {QStringLiteral(QT_TRANSLATE_NOOP("WMoveLInsertWidget", "TargetPoint(robtarget): "))},
              false, QSize(639, 501));
    // at(0) needs the row that setupForm has just added.
    wgtTargetPoint = pointRows.at(0);
}

WMoveLInsertWidget::WMoveLInsertWidget(QWidget* parent)
    : venkit::TLContentBase(parent), ui(new Ui_WMoveLInsertWidget) {
    ui->setupUi(this);
    initUI();
}

WMoveLInsertWidget::~WMoveLInsertWidget() {
    delete ui;
}

void WMoveLInsertWidget::initUI() {
    lumva::wmove::initUI(*ui);
}

// A new line starts from the form's proposals, so the text is ignored.
void WMoveLInsertWidget::FillWith(const QString&) {}

QString WMoveLInsertWidget::ToString() {
    return lumva::wmove::insertLine(*ui, QStringLiteral("LsMoveL"));
}

bool WMoveLInsertWidget::CheckInsert() {
    return lumva::wmove::operatorMayEdit();
}
