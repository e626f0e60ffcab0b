#pragma once

#include <QHash>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

#include "tarnel/basecontentwidget.h"

namespace tarnel {

// The program editor's instruction registry. Keyed values (usage, default line, skeleton,
// pattern, editor factories) replace earlier ones of the same key; keywords, groups and group
// memberships are appended. Every call is recorded.
class TlManager {
  public:
    using WidgetFactory = std::function<BaseContentWidget*(QWidget* parent)>;
    struct Call {
        QString op;  // the operation's name, e.g. "addSkeleton"
        QString key;
        QString value;  // names of addInsGroupInsList joined with ","; empty for factories
    };

    static TlManager* getTlManager();

    void addCmdKeyword(const QString& name);
    void addInsGroup(const QString& title, const QString& group);
    // replace true replaces the group's list, false appends to it; the group need not exist yet.
    void addInsGroupInsList(const QString& group, const QStringList& names, bool replace);
    void addInsUsage(const QString& name, const QString& usage);
    void addInsDefault(const QString& name, const QString& line);
    void addSkeleton(const QString& key, const QString& skeleton);
    void addPattern(const QString& key, const QString& pattern);
    void addInsertWidget(const QString& name, WidgetFactory factory);
    void addPropertyWidget(const QString& name, WidgetFactory factory);
    bool hasPattern(const QString& key) const { return m_patterns.contains(key); }

    // Test hooks.
    QStringList cmdKeywords() const { return m_keywords; }
    QVector<QPair<QString, QString>> insGroups() const { return m_groups; }  // (title, group)
    QStringList groupInsList(const QString& group) const { return m_groupLists.value(group); }
    QString insUsage(const QString& name) const { return m_usages.value(name); }
    QString insDefault(const QString& name) const { return m_defaults.value(name); }
    bool hasInsDefault(const QString& name) const { return m_defaults.contains(name); }
    QString skeleton(const QString& key) const { return m_skeletons.value(key); }
    QString pattern(const QString& key) const { return m_patterns.value(key); }
    WidgetFactory insertWidget(const QString& name) const { return m_insertWidgets.value(name); }
    WidgetFactory propertyWidget(const QString& name) const {
        return m_propertyWidgets.value(name);
    }
    QVector<Call> calls() const { return m_calls; }
    void reset();

  private:
    void record(const QString& op, const QString& key, const QString& value);

    QStringList m_keywords;
    QVector<QPair<QString, QString>> m_groups;
    QHash<QString, QStringList> m_groupLists;
    QHash<QString, QString> m_usages;
    QHash<QString, QString> m_defaults;
    QHash<QString, QString> m_skeletons;
    QHash<QString, QString> m_patterns;
    QHash<QString, WidgetFactory> m_insertWidgets;
    QHash<QString, WidgetFactory> m_propertyWidgets;
    QVector<Call> m_calls;
};

}  // namespace tarnel
