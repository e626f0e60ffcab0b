/*
 * Keeps a stack of keyed page widgets and shows one of them by key. Lookups by key go through
 * find(), which ignores entries whose widget is null, so such a key can be added again.
 */
#include "odrel/expandsidebar.h"

#include <QStackedLayout>

namespace odrel {

ExpandSideBar::ExpandSideBar(QWidget* parent)
    : QWidget(parent), m_stack(new QStackedLayout(this)) {}

int ExpandSideBar::find(const QString& key) const {
    for (int i = 0; i < m_pages.size(); ++i) {
        if (m_pages.at(i).key == key && m_pages.at(i).widget) {
            return i;
        }
    }
    return -1;
}

bool ExpandSideBar::addPage(QObject* owner, const QString& key, QWidget* widget) {
    // Rejects a null widget and a key still in use; on false the widget has not been added to the
    // stack.
    if (!widget || find(key) >= 0) {
        return false;
    }
    m_stack->addWidget(widget);
    m_pages.append({key, owner, widget});
    return true;
}

bool ExpandSideBar::switchTo(QObject* /*owner*/, const QString& key) {
    const int index = find(key);
    if (index < 0) {
        return false;
    }
    m_stack->setCurrentWidget(m_pages.at(index).widget);
    return true;
}

QStringList ExpandSideBar::pageKeys() const {
    QStringList keys;
    for (const Page& page : m_pages) {
        if (page.widget) {
            keys.append(page.key);
        }
    }
    return keys;
}

QWidget* ExpandSideBar::page(const QString& key) const {
    const int index = find(key);
    return index < 0 ? nullptr : m_pages.at(index).widget.data();
}

QString ExpandSideBar::currentKey() const {
    QWidget* current = m_stack->currentWidget();
    for (const Page& page : m_pages) {
        // The null check matters because an entry with no widget would otherwise match an empty
        // stack.
        if (current && page.widget == current) {
            return page.key;
        }
    }
    return QString();
}

}  // namespace odrel
