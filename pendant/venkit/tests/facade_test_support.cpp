/*
 * Returns the process-wide state behind the facade to a known start, and lets tests write values,
 * wait for events and read log lines. resetApplication trims the value tree level by level and
 * then resets the services, so it must run before a test prepares its own values. setJson writes
 * through node, which creates the path, and errorLines counts among the lines that frameworkLines
 * selects.
 */
#include "facade_test_support.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <thread>

#include "kemra/modulemanager.h"
#include "kemra/qflog.h"
#include "kemrax/corvane.h"
#include "tarnel/managerhelper.h"
#include "tarnel/settingmanager.h"
#include "tarnel/tasknetworkmanager.h"

namespace facade_test {

const QStringList kWatchedNodes = {"tarnel.r.power", "tarnel.r.mode", "tarnel.r.state",
                                   "tarnel.r.venkit.state"};

namespace {

// Removes every child of parent whose name is not in keep.
void pruneExcept(kemra::ModuleObject* parent, const QStringList& keep) {
    for (kemra::ModuleObject* child : parent->cmobjs()) {
        if (!keep.contains(child->name()))
            parent->remove(nullptr, child, true);
    }
}

}  // namespace

bool processEventsUntil(const std::function<bool()>& condition,
                        std::chrono::milliseconds deadline) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!condition()) {
        // The deadline is checked only after the condition has failed, so the condition is tested
        // at least once.
        if (std::chrono::steady_clock::now() > end)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::yield();
    }
    return true;
}

kemra::ModuleObject* node(const QString& key) {
    return kemra::m()->regist(nullptr, key);
}

void setJson(const QString& key, const QJsonValue& value) {
    node(key)->importFromJson(nullptr, value, true, false);
}

QStringList frameworkLines() {
    QStringList lines;
    for (const kemra::LoggedLine& line : kemra::loggedLines()) {
        if (line.directory == "./log/venkit" && line.baseName == "log")
            lines.append(line.text);
    }
    return lines;
}

int errorLines(const QString& text) {
    // The text is escaped and both ends are anchored, so "a.b" matches neither "axb" nor a longer
    // message.
    const QRegularExpression pattern("^\\[E\\|\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d\\] " +
                                     QRegularExpression::escape(text) + "$");
    int count = 0;
    for (const QString& line : frameworkLines()) {
        if (pattern.match(line).hasMatch())
            ++count;
    }
    return count;
}

void resetApplication() {
    kemra::ModuleObject* root = kemra::m()->root();
    // Each call keeps just the branch leading to the watched nodes. Those are cleared rather than
    // removed, because the bus is connected to these very objects.
    pruneExcept(root, {"tarnel"});
    pruneExcept(kemra::m("tarnel"), {"r"});
    pruneExcept(kemra::m("tarnel.r"), {"power", "mode", "state", "venkit"});
    pruneExcept(kemra::m("tarnel.r.venkit"), {"state"});
    for (const QString& key : kWatchedNodes)
        kemra::m(key)->clear(nullptr, true, true);
    corvane()->reset();
    tarnel::ManagerHelper::instance()->reset();
    tarnel::SettingManager::reset();
    tarnel::TaskNetworkManager::setConnect(false);
    kemra::clearLoggedLines();
}

}  // namespace facade_test
