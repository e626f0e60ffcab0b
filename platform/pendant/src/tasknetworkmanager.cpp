/*
 * Holds one process-wide connection flag, false at first and atomic, so threads can share it
 * without a lock.
 */
#include "tarnel/tasknetworkmanager.h"

#include <atomic>

namespace tarnel {

namespace {

std::atomic<bool> taskLink{false};

}  // namespace

bool TaskNetworkManager::isConnect() {
    return taskLink.load();
}

void TaskNetworkManager::setConnect(bool connected) {
    taskLink.store(connected);
}

}  // namespace tarnel
