#pragma once

#include <QIcon>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

namespace tarnel {

// One function of the pendant's physical buttons.
struct PhysicalButton {
    PhysicalButton() = default;
    PhysicalButton(const QString& name, const QIcon& pressedIcon, const QIcon& unpressedIcon,
                   std::function<void(bool)> callback)
        : name(name),
          pressedIcon(pressedIcon),
          unpressedIcon(unpressedIcon),
          callback(std::move(callback)) {}

    QString name;
    QIcon pressedIcon;
    QIcon unpressedIcon;
    std::function<void(bool)> callback;
};

// What registerPhysicalButtons stored for a page (test hooks below).
struct PhysicalButtonPage {
    QPointer<QObject> owner;
    QList<PhysicalButton> first;
    QList<PhysicalButton> second;
    QStringList list;
    bool enabled = true;
};

struct PhysicalButtonEnable {
    QObject* owner = nullptr;
    QString pageName;
    bool enabled = false;
};

// Test hooks.
QStringList physicalButtonPageNames();
// Null when the page was never registered.
const PhysicalButtonPage* physicalButtonPage(const QString& pageName);
// Every enableRegisterPhysicalButtons call, in order.
QVector<PhysicalButtonEnable> physicalButtonEnables();
// Calls the callback of the first button named buttonName (first list, then second) with
// pressed; false for an unknown page or button, a disabled page or an empty callback.
bool pressPhysicalButton(const QString& pageName, const QString& buttonName, bool pressed);
void resetPhysicalButtons();

}  // namespace tarnel

// Registers (or replaces) the physical-button page pageName; it starts enabled.
void registerPhysicalButtons(QObject* owner, const QString& pageName,
                             const QList<tarnel::PhysicalButton>& first,
                             const QList<tarnel::PhysicalButton>& second, const QStringList& list);
// Enables or disables the buttons of a registered page; recorded for every call.
void enableRegisterPhysicalButtons(QObject* owner, const QString& pageName, bool enabled);
