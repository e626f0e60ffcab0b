/*
 * Sets up the shared form for an arc, with one auxiliary and one target point, and hands the
 * editor's work to the lumva::wmove functions.
 */
#include "tl/wmovecinsertwidget.h"

#include <QCoreApplication>
#include <QSize>

void Ui_WMoveCInsertWidget::setupUi(QWidget* form) {
    // Passing false leaves out run angle and rotation type, so speed follows the two points
    // directly.
    setupForm(form, "WMoveCInsertWidget",
              {QStringLiteral("wgtAuxPoint"), QStringLiteral("wgtTargetPoint")},
              {QStringLiteral(QT_TRANSLATE_NOOP("WMoveCInsertWidget", "AuxPoint(robtarget): ")),
               QStringLiteral(QT_TRANSLATE_NOOP("WMoveCInsertWidget", "TargetPoint(robtarget): "))},
              false, QSize(846, 176));
    wgtAuxPoint = pointRows.at(0);
    wgtTargetPoint = pointRows.at(1);
}

WMoveCInsertWidget::WMoveCInsertWidget(QWidget* parent)
    : venkit::TLContentBase(parent), ui(new Ui_WMoveCInsertWidget) {
    ui->setupUi(this);
    initUI();
}

WMoveCInsertWidget::~WMoveCInsertWidget() {
    // Frees the pointer holder; the widgets themselves are children of this editor.
    delete ui;
}

void WMoveCInsertWidget::initUI() {
    lumva::wmove::initUI(*ui);
}

void WMoveCInsertWidget::FillWith(const QString&) {}

QString WMoveCInsertWidget::ToString() {
    return lumva::wmove::insertLine(*ui, QStringLiteral("LsMoveC"));
}

bool WMoveCInsertWidget::CheckInsert() {
    return lumva::wmove::operatorMayEdit();
}
