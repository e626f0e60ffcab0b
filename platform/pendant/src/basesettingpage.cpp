/*
 * Builds the page's widget tree once, in the constructor, and watches it through guarded pointers
 * that turn null when a widget is destroyed elsewhere.
 */
#include "tarnel/basesettingpage.h"

#include <QLabel>
#include <QVBoxLayout>

namespace tarnel {

BaseSettingPage::BaseSettingPage(const QString& name, const QString& title, QWidget* parentWidget,
                                 QObject* owner)
    : odrel::BModule(owner), m_name(name), m_wgt(new QWidget(parentWidget)) {
    auto* column = new QVBoxLayout(m_wgt);
    m_title = new QLabel(title, m_wgt);
    m_content = new QWidget(m_wgt);
    column->addWidget(m_title);
    column->addWidget(m_content, 1);
}

BaseSettingPage::~BaseSettingPage() {
    // Null when parentWidget has already destroyed the tree, and deleting null does nothing.
    delete m_wgt.data();
}

QWidget* BaseSettingPage::titleWgt() const {
    return m_title.data();
}

}  // namespace tarnel
