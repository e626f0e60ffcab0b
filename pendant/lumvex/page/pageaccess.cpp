/*
 * Gates a save by comparing the interface's current operator level with a fixed minimum; a refusal
 * raises its own warning, so callers need only stop on false.
 */
#include "page/pageaccess.h"

#include <QCoreApplication>
#include <QString>

#include "venkit/interfacemanager.h"
#include "venkit/plugincommon.h"

namespace {

constexpr int kSaveLevel = 3;

}  // namespace

bool operatorMaySave() {
    if (venkit::venKitInterface().getUserOperateLevel() >= kSaveLevel) {
        return true;
    }
    venkit::ThrowLog(
        QStringLiteral("Lumvara"), venkit::enThrowLogLevel::Warning,
        QCoreApplication::translate("venkit::Lumvara", "Insufficient user permissions!"));
    return false;
}
