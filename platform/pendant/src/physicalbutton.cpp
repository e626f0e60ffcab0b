/*
 * Keeps a process-wide table of button pages and turns a press, given by page and button name,
 * into a call of that button's callback. The two global register functions fill the table and the
 * functions in the namespace read it, through one static state that has no lock. A page has to be
 * registered before it is enabled, because enabling an absent name adds to the history without
 * touching a page.
 */
#include "tarnel/physicalbutton.h"

#include <QMap>

namespace tarnel {

namespace {

struct ButtonState {
    QMap<QString, PhysicalButtonPage> pages;
    QVector<PhysicalButtonEnable> enables;
};

ButtonState& state() {
    static ButtonState buttons;
    return buttons;
}

// The first list is searched before the second, so a name present in both finds the button in
// first.
const PhysicalButton* findButton(const PhysicalButtonPage& page, const QString& name) {
    for (const QList<PhysicalButton>* list : {&page.first, &page.second}) {
        for (const PhysicalButton& button : *list) {
            if (button.name == name) {
                return &button;
            }
        }
    }
    return nullptr;
}

}  // namespace

QStringList physicalButtonPageNames() {
    return state().pages.keys();
}

// The result points into the map's own storage, so it must not be kept across a reset or a new
// registration.
const PhysicalButtonPage* physicalButtonPage(const QString& pageName) {
    const auto it = state().pages.constFind(pageName);
    return it == state().pages.constEnd() ? nullptr : &*it;
}

QVector<PhysicalButtonEnable> physicalButtonEnables() {
    return state().enables;
}

// False means no callback ran: the page is absent or disabled, or the button is absent or has an
// empty callback.
bool pressPhysicalButton(const QString& pageName, const QString& buttonName, bool pressed) {
    const PhysicalButtonPage* page = physicalButtonPage(pageName);
    if (!page || !page->enabled) {
        return false;
    }
    const PhysicalButton* button = findButton(*page, buttonName);
    if (!button || !button->callback) {
        return false;
    }
    // A copy: the callback may register the page again.
    const std::function<void(bool)> callback = button->callback;
    callback(pressed);
    return true;
}

void resetPhysicalButtons() {
    state().pages.clear();
    state().enables.clear();
}

}  // namespace tarnel

void registerPhysicalButtons(QObject* owner, const QString& pageName,
                             const QList<tarnel::PhysicalButton>& first,
                             const QList<tarnel::PhysicalButton>& second, const QStringList& list) {
    tarnel::PhysicalButtonPage page;
    page.owner = owner;
    page.first = first;
    page.second = second;
    page.list = list;
    // An existing page of this name is replaced whole, so an enabled flag set earlier is lost with
    // it.
    tarnel::state().pages.insert(pageName, page);
}

void enableRegisterPhysicalButtons(QObject* owner, const QString& pageName, bool enabled) {
    tarnel::state().enables.append({owner, pageName, enabled});
    const auto it = tarnel::state().pages.find(pageName);
    if (it != tarnel::state().pages.end()) {
        it->enabled = enabled;
    }
}
