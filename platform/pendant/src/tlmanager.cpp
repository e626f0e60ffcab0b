/*
 * Gathers instruction texts, groups and widget factories in one shared object. The add methods log
 * their call in m_calls before storing the data, so the log keeps the order of calls even where a
 * later value overwrites an earlier one.
 */
#include "tarnel/tlmanager.h"

namespace tarnel {

TlManager* TlManager::getTlManager() {
    static TlManager manager;
    return &manager;
}

void TlManager::record(const QString& op, const QString& key, const QString& value) {
    m_calls.append({op, key, value});
}

void TlManager::addCmdKeyword(const QString& name) {
    record(QStringLiteral("addCmdKeyword"), name, QString());
    m_keywords.append(name);
}

void TlManager::addInsGroup(const QString& title, const QString& group) {
    // The group is logged as the key and the title as the value, the reverse of the parameter
    // order.
    record(QStringLiteral("addInsGroup"), group, title);
    m_groups.append({title, group});
}

void TlManager::addInsGroupInsList(const QString& group, const QStringList& names, bool replace) {
    record(QStringLiteral("addInsGroupInsList"), group, names.join(QLatin1Char(',')));
    // With {"A"} stored, adding {"B"} gives {"A", "B"} without replace and {"B"} with it.
    // Appending to an unknown group starts from an empty list.
    if (replace) {
        m_groupLists.insert(group, names);
    } else {
        m_groupLists[group].append(names);
    }
}

void TlManager::addInsUsage(const QString& name, const QString& usage) {
    record(QStringLiteral("addInsUsage"), name, usage);
    m_usages.insert(name, usage);
}

void TlManager::addInsDefault(const QString& name, const QString& line) {
    record(QStringLiteral("addInsDefault"), name, line);
    m_defaults.insert(name, line);
}

void TlManager::addSkeleton(const QString& key, const QString& skeleton) {
    record(QStringLiteral("addSkeleton"), key, skeleton);
    m_skeletons.insert(key, skeleton);
}

void TlManager::addPattern(const QString& key, const QString& pattern) {
    record(QStringLiteral("addPattern"), key, pattern);
    m_patterns.insert(key, pattern);
}

void TlManager::addInsertWidget(const QString& name, WidgetFactory factory) {
    // A factory has no text form, so the logged value stays empty.
    record(QStringLiteral("addInsertWidget"), name, QString());
    m_insertWidgets.insert(name, std::move(factory));
}

void TlManager::addPropertyWidget(const QString& name, WidgetFactory factory) {
    record(QStringLiteral("addPropertyWidget"), name, QString());
    m_propertyWidgets.insert(name, std::move(factory));
}

// Assigning a fresh object clears the call log too, while pointers from getTlManager() stay valid.
void TlManager::reset() {
    *this = TlManager();
}

}  // namespace tarnel
