/*
 * Builds a widget around a single label and swaps what that label shows: one of two resource icons
 * or a text. The constructor runs setupUi before anything can use ui->label. The layout and label
 * are Qt children and go with the widget, while the plain ui struct has no parent and is deleted
 * by hand.
 */
#include "showstatusbar.h"

#include <QGridLayout>
#include <QLabel>
#include <QMetaObject>
#include <QPixmap>

namespace {

const int kIconHeight = 25;

}  // namespace

void Ui_ShowStatusBar::setupUi(QWidget* ShowStatusBar) {
    if (ShowStatusBar->objectName().isEmpty()) {
        ShowStatusBar->setObjectName(QStringLiteral("ShowStatusBar"));
    }
    ShowStatusBar->resize(53, 25);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(ShowStatusBar->sizePolicy().hasHeightForWidth());
    ShowStatusBar->setSizePolicy(policy);

    gridLayout = new QGridLayout(ShowStatusBar);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setSpacing(0);
    gridLayout->setContentsMargins(0, 0, 0, 0);

    label = new QLabel(ShowStatusBar);
    label->setObjectName(QStringLiteral("label"));
    label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    gridLayout->addWidget(label, 0, 0, 1, 1);

    // Matches slots to children by object name, so it has to follow the setObjectName calls.
    QMetaObject::connectSlotsByName(ShowStatusBar);
}

ShowStatusBar::ShowStatusBar(QWidget* parent) : QWidget(parent), ui(new Ui_ShowStatusBar) {
    ui->setupUi(this);
}

ShowStatusBar::~ShowStatusBar() {
    delete ui;
}

void ShowStatusBar::SetRealWelding() {
    showIcon(QStringLiteral(":/png/LaserSwitchReal.png"));
}

void ShowStatusBar::SetVirtualWelding() {
    showIcon(QStringLiteral(":/png/LaserSwitchSimu.png"));
}

void ShowStatusBar::updateText(const QString& text) {
    // A QLabel holds one kind of content, so the text replaces the icon until the next showIcon.
    ui->label->setText(text);
}

// Reloaded on every switch: the indicator keeps no state of its own.
void ShowStatusBar::showIcon(const QString& path) {
    const QPixmap icon(path);
    // The width follows the aspect ratio: a 100x50 image becomes 50x25. An icon that failed to
    // load is passed on unscaled and blanks the label.
    ui->label->setPixmap(
        icon.isNull() ? icon : icon.scaledToHeight(kIconHeight, Qt::SmoothTransformation));
}
