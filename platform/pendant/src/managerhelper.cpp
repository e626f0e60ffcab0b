/*
 * Provides one shared helper that owns the controller manager and keeps thrown log entries.
 */
#include "tarnel/managerhelper.h"

namespace tarnel {

ManagerHelper::ManagerHelper() : m_controller(new ControllerManager(this)) {}

ManagerHelper* ManagerHelper::instance() {
    static ManagerHelper helper;
    return &helper;
}

void ManagerHelper::throwLog(QObject* owner, const QString& level, const QString& text) {
    // Stored before the signal, so slots already find the entry.
    instance()->m_thrownLogs.append({owner, level, text});
    emit instance()->logThrown(level, text);
}

void ManagerHelper::reset() {
    m_qrcAliases.clear();
    m_thrownLogs.clear();
    m_controller->reset();
}

}  // namespace tarnel
