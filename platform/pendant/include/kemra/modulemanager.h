#pragma once

#include <QJsonValue>
#include <QObject>
#include <QString>

#include "kemra/moduleobject.h"

namespace kemra {

// The application's value tree: one root node, nodes made by regist and found by dotted keys.
class ModuleManager : public QObject {
    Q_OBJECT
  public:
    static ModuleManager* instance();

    // Creates the nodes of key (existing ones are kept) and returns the last one.
    ModuleObject* regist(QObject* owner, const QString& key);
    ModuleObject* root() const { return m_root; }

    // Writes value as JSON (indented when pretty) to path, creating its folder; true on success.
    static bool writeToJson(const QString& path, const QJsonValue& value, bool pretty = true);

    // Test hook: drops every node of the tree (the root stays).
    void reset();

  private:
    ModuleManager();
    ModuleObject* m_root;
};

// The manager (what m() without a key returns).
ModuleManager* m();
// The node of a dotted key, relative to parent when one is given; the placeholder when absent.
ModuleObject* m(const QString& key, ModuleObject* parent = nullptr);
// Joins the parts with "." into one key.
QString mName(const QString& a, const QString& b);
QString mName(const QString& a, const QString& b, const QString& c);

}  // namespace kemra
