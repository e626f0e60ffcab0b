/*
 * Keeps a list of keyed pages beside the stacked layout that displays them. Lookups go through
 * find, which passes over entries whose widget was destroyed elsewhere, so such a key is free for
 * addPage again.
 */
#include "odrel/centerwidget.h"

#include <QStackedLayout>

namespace odrel {

CenterWidget::CenterWidget(QWidget* parent) : QWidget(parent), m_stack(new QStackedLayout(this)) {}

int CenterWidget::find(const QString& key) const {
    for (int i = 0; i < m_pages.size(); ++i) {
        if (m_pages.at(i).key == key && m_pages.at(i).widget) {
            return i;
        }
    }
    return -1;
}

bool CenterWidget::addPage(QObject* owner, const QString& key, QWidget* widget) {
    if (!widget || find(key) >= 0) {
        return false;
    }
    m_stack->addWidget(widget);
    m_pages.append({key, owner, widget});
    return true;
}

bool CenterWidget::removeItem(QObject* /*owner*/, const QString& key, bool destroy) {
    const int index = find(key);
    if (index < 0) {
        return false;
    }
    QWidget* widget = m_pages.takeAt(index).widget.data();
    m_stack->removeWidget(widget);
    if (destroy) {
        delete widget;
    } else {
        // Leaving the layout does not change the parent, so without this the centre area would
        // still destroy the widget along with itself.
        widget->setParent(nullptr);
    }
    return true;
}

QStringList CenterWidget::pageKeys() const {
    QStringList keys;
    for (const Page& page : m_pages) {
        if (page.widget) {
            keys.append(page.key);
        }
    }
    return keys;
}

QWidget* CenterWidget::page(const QString& key) const {
    const int index = find(key);
    return index < 0 ? nullptr : m_pages.at(index).widget.data();
}

QObject* CenterWidget::pageOwner(const QString& key) const {
    const int index = find(key);
    return index < 0 ? nullptr : m_pages.at(index).owner.data();
}

}  // namespace odrel
