#pragma once

#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

namespace kemra {

// One named node of the application's value tree: an own value plus ordered, named children.
// Dotted keys ("a.b.c") walk children by name; a lookup that finds nothing gives the shared
// empty placeholder (isEmptyMobj() true), never null. The placeholder ignores every write.
//
// JSON form: a node with children exports as an array when every child is named "#<n>" (or the
// node was filled from an array / setList), else as an object; a node without children exports
// its value (null when unset).
class ModuleObject : public QObject {
    Q_OBJECT
  public:
    // A parent that is a ModuleObject makes this node its last child; the placeholder only
    // owns it, unseen.
    explicit ModuleObject(const QString& name = QString(), QObject* parent = nullptr);
    ~ModuleObject() override;

    // The shared empty placeholder.
    static ModuleObject* emptyMobj();
    // A child name "#<n>" not used yet in list, n counted up from its child count.
    static QString generateId(const ModuleObject* list);

    QString name() const { return m_name; }
    ModuleObject* parentMobj() const { return m_parent; }
    bool isEmptyMobj() const { return m_placeholder; }

    // Children. Missing ones give the placeholder unless create is true.
    ModuleObject* c(const QString& name, bool create = false);
    ModuleObject* c(int index);
    ModuleObject* cmobj(const QString& name, bool create = false) { return c(name, create); }
    // Dotted path below this node.
    ModuleObject* r(const QString& path, bool create = false);
    ModuleObject* rmobj(const QString& path, bool create = false) { return r(path, create); }
    // Direct children in order; with recursive, every descendant depth-first.
    QList<ModuleObject*> cmobjs(bool recursive = false) const;
    int cmobjCount() const { return m_children.size(); }
    int indexOf(const ModuleObject* child) const;
    // With path true, name is a dotted path.
    bool hasCmobj(const QString& name, bool path = false) const;

    // Values; the argument is returned while the value is unset (or not convertible).
    QString getString(const QString& def = QString()) const;
    int getInt(int def = 0) const;
    double getDouble(double def = 0.0) const;
    bool getBool(bool def = false) const;
    QVariant get(const QVariant& def = QVariant()) const;

    // Writes. With notify, the written node emits changed on every write (equal values too).
    // Keyed writes create the nodes of the dotted key and also emit keyChanged on this node.
    bool set(QObject* sender, const QString& key, const QVariant& value, bool notify = true);
    bool set(QObject* sender, const QVariant& value);
    // Replaces the children by "#0".."#n-1" holding the values.
    bool setList(QObject* sender, const QVariantList& list, bool notify = true);
    // A new last child named name (duplicates allowed; lookups find the first).
    ModuleObject* append(QObject* sender, const QString& name);
    // Takes ownership of node and inserts it at index (-1: at the end); refuses this node and its
    // ancestors. On the placeholder the node is deleted. With notify this node emits keyChanged for
    // the node's name.
    bool insert(QObject* sender, ModuleObject* node, bool notify = true, int index = -1);
    // Removes a child; destroy false hands it back parentless (the caller owns it).
    bool remove(QObject* sender, ModuleObject* node, bool destroy = true);
    // Removes the children (children true) and/or resets the own value (value true).
    void clear(QObject* sender, bool children = true, bool value = false);
    // Copies the source's value and, with recursive, replaces the children by copies of its ones.
    void copyFrom(QObject* sender, const ModuleObject* source, bool recursive = true,
                  bool notify = false);
    // Emits changed(value, value, nullptr).
    void trigger();
    // Marks the node as watched by its owner; the stand-in only records it.
    void watch(bool on, bool recursive = false);
    bool isWatched() const { return m_watched; }

    // recursive false exports the own value only.
    QJsonValue exportToJson(bool recursive = true) const;
    // replace: drop the children first, else merge into them by name / position. notify: emit
    // changed once on this node (new and previous export as QVariant). triggerAfter: trigger().
    bool importFromJson(QObject* sender, const QJsonValue& value, bool replace = true,
                        bool notify = true, bool triggerAfter = false);

  signals:
    void changed(QVariant value, QVariant previous, QObject* sender);
    // A keyed write or insert below this node; key is relative to it.
    void keyChanged(QString key, QVariant value, QObject* sender);

  private:
    enum class Shape { Value, Object, Array };
    struct PlaceholderTag {};
    explicit ModuleObject(PlaceholderTag);

    ModuleObject* childNamed(const QString& name) const;
    bool isAncestorOrSelf(const ModuleObject* node) const;
    ModuleObject* addChild(const QString& name);
    void adopt(ModuleObject* node, int index);
    void detachChild(ModuleObject* node);
    void removeChildren();
    bool isArrayShaped() const;
    void importInto(const QJsonValue& value, bool replace);
    void writeValue(QObject* sender, const QVariant& value, bool notify);

    QString m_name;
    QVariant m_value;
    Shape m_shape = Shape::Value;
    ModuleObject* m_parent = nullptr;
    QList<ModuleObject*> m_children;
    bool m_placeholder = false;
    bool m_watched = false;
};

}  // namespace kemra
