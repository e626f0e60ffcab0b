/*
 * Shows keyed widgets in a row around an expanding stretch, which has a key of its own and can
 * serve as an insertion point. Entries whose widget was deleted are dropped at the next insertion
 * and are skipped when keys are listed.
 */
#include "odrel/statusbar.h"

#include <QHBoxLayout>
#include <QSpacerItem>

namespace odrel {

StatusBar::StatusBar(QWidget* parent)
    : QWidget(parent),
      m_row(new QHBoxLayout(this)),
      m_stretch(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum)) {
    m_row->addItem(m_stretch);
    m_items.append({stretchKey(), nullptr, nullptr});
}

void StatusBar::dropDeleted() {
    // Runs backwards so that a removal does not shift entries still to be visited.
    for (int i = m_items.size() - 1; i >= 0; --i) {
        if (m_items.at(i).key != stretchKey() && !m_items.at(i).widget) {
            m_items.removeAt(i);
        }
    }
}

int StatusBar::find(const QString& key) const {
    for (int i = 0; i < m_items.size(); ++i) {
        if (m_items.at(i).key == key) {
            return i;
        }
    }
    return -1;
}

bool StatusBar::addBeforeItem(QObject* owner, const QString& key, const QString& beforeKey,
                              QWidget* widget) {
    // A deleted widget has left the layout but not m_items. With one stale entry before the
    // stretch, find() would give 1 where the layout index is 0.
    dropDeleted();
    const int before = find(beforeKey);
    if (!widget || before < 0 || find(key) >= 0) {
        return false;
    }
    // The layout holds the items in the same order as m_items.
    m_row->insertWidget(before, widget);
    m_items.insert(before, {key, owner, widget});
    return true;
}

QStringList StatusBar::itemKeys() const {
    QStringList keys;
    for (const Item& item : m_items) {
        if (item.key == stretchKey() || item.widget) {
            keys.append(item.key);
        }
    }
    return keys;
}

QWidget* StatusBar::item(const QString& key) const {
    const int index = find(key);
    return index < 0 ? nullptr : m_items.at(index).widget.data();
}

}  // namespace odrel
