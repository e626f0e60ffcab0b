/*
 * Gives a page its default name, starting size and an empty vertical layout, then sets the window
 * title through retranslateUi.
 */
#pragma once
// The laser tracking page's form: one margin-free column that receives the sibling's page.

#include <QCoreApplication>
#include <QVBoxLayout>
#include <QWidget>

class Ui_LaserTrackingPage {
  public:
    // Holds no valid pointer until setupUi runs; afterwards the page owns the layout.
    QVBoxLayout* verticalLayout;

    void setupUi(QWidget* page) {
        if (page->objectName().isEmpty()) {
            page->setObjectName(QStringLiteral("LaserTrackingPage"));
        }
        page->resize(400, 300);
        verticalLayout = new QVBoxLayout(page);
        verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
        verticalLayout->setContentsMargins(0, 0, 0, 0);
        retranslateUi(page);
    }

    void retranslateUi(QWidget* page) {
        page->setWindowTitle(QCoreApplication::translate("LaserTrackingPage", "Form"));
    }
};

namespace Ui {
class LaserTrackingPage : public Ui_LaserTrackingPage {};
}  // namespace Ui
