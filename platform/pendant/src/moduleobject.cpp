/*
 * Implements a tree of named nodes that carry a variant value, child nodes or both, and converts
 * it to and from JSON. Lookups that fail return one shared placeholder, which can be chained on
 * and refuses writes. Child links are kept twice, in m_children for order and in the QObject
 * parent for ownership, and adopt() and detachChild() keep the two in step. Unless told to stay
 * quiet, value changes emit changed on the node written to, and keyed writes also emit keyChanged
 * on the node they were called on.
 */
#include "kemra/moduleobject.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>

namespace kemra {

namespace {

QStringList splitKey(const QString& key) {
    return key.split(QLatin1Char('.'), Qt::SkipEmptyParts);
}

bool isIndexName(const QString& name) {
    static const QRegularExpression pattern(QStringLiteral("^#\\d+$"));
    return pattern.match(name).hasMatch();
}

// Undefined becomes an invalid variant, for which get() returns its default, while JSON null
// becomes a valid one that get() returns as it is.
QVariant jsonToVariant(const QJsonValue& value) {
    return value.isUndefined() ? QVariant() : value.toVariant();
}

}  // namespace

ModuleObject::ModuleObject(const QString& name, QObject* parent) : QObject(nullptr), m_name(name) {
    setObjectName(name);
    // A ModuleObject parent has to adopt the node so that both kinds of link agree. Any other
    // parent only owns it, and the node is then the root of its own tree.
    auto* node = qobject_cast<ModuleObject*>(parent);
    if (node && !node->m_placeholder) {
        node->adopt(this, -1);
    } else {
        setParent(parent);
    }
}

ModuleObject::ModuleObject(PlaceholderTag) : QObject(nullptr), m_placeholder(true) {}

ModuleObject::~ModuleObject() {
    if (m_parent) {
        m_parent->m_children.removeOne(this);
    }
    // Children go with the QObject tree; keep them from touching this half-destroyed list.
    for (ModuleObject* child : qAsConst(m_children)) {
        child->m_parent = nullptr;
    }
}

ModuleObject* ModuleObject::emptyMobj() {
    static ModuleObject placeholder{PlaceholderTag{}};
    return &placeholder;
}

QString ModuleObject::generateId(const ModuleObject* list) {
    // Starts at the child count and moves up past names in use: with children #0 and #2 it tries
    // #2, finds it taken and returns #3. A null list gives #0.
    int n = list ? list->cmobjCount() : 0;
    QString id = QStringLiteral("#%1").arg(n);
    while (list && list->childNamed(id)) {
        id = QStringLiteral("#%1").arg(++n);
    }
    return id;
}

ModuleObject* ModuleObject::childNamed(const QString& name) const {
    for (ModuleObject* child : m_children) {
        if (child->m_name == name) {
            return child;
        }
    }
    return nullptr;
}

bool ModuleObject::isAncestorOrSelf(const ModuleObject* node) const {
    for (; node; node = node->m_parent) {
        if (node == this) {
            return true;
        }
    }
    return false;
}

ModuleObject* ModuleObject::addChild(const QString& name) {
    auto* child = new ModuleObject(name);
    adopt(child, -1);
    return child;
}

void ModuleObject::adopt(ModuleObject* node, int index) {
    // Detaches first, so the index counts the list without the node: moving a to index 2 in [a, b,
    // c] gives [b, c, a]. An index out of range appends.
    if (node->m_parent) {
        node->m_parent->detachChild(node);
    }
    node->setParent(this);
    node->m_parent = this;
    if (index < 0 || index > m_children.size()) {
        m_children.append(node);
    } else {
        m_children.insert(index, node);
    }
}

void ModuleObject::detachChild(ModuleObject* node) {
    m_children.removeOne(node);
    node->m_parent = nullptr;
    node->setParent(nullptr);
}

void ModuleObject::removeChildren() {
    // The list is emptied and each parent link cut before the delete, so child destructors do not
    // edit a list that is being walked.
    const QList<ModuleObject*> children = m_children;
    m_children.clear();
    for (ModuleObject* child : children) {
        child->m_parent = nullptr;
        delete child;
    }
}

ModuleObject* ModuleObject::c(const QString& name, bool create) {
    if (m_placeholder) {
        return this;
    }
    if (ModuleObject* child = childNamed(name)) {
        return child;
    }
    return create ? addChild(name) : emptyMobj();
}

ModuleObject* ModuleObject::c(int index) {
    if (index < 0 || index >= m_children.size()) {
        return emptyMobj();
    }
    return m_children.at(index);
}

// Walks one name at a time and stops at the first missing one unless create is set. A path with no
// parts returns this node, which callers that need a real key must rule out themselves.
ModuleObject* ModuleObject::r(const QString& path, bool create) {
    ModuleObject* node = this;
    for (const QString& part : splitKey(path)) {
        node = node->c(part, create);
        if (node->isEmptyMobj()) {
            return node;
        }
    }
    return node;
}

QList<ModuleObject*> ModuleObject::cmobjs(bool recursive) const {
    if (!recursive) {
        return m_children;
    }
    QList<ModuleObject*> all;
    for (ModuleObject* child : m_children) {
        all.append(child);
        all.append(child->cmobjs(true));
    }
    return all;
}

int ModuleObject::indexOf(const ModuleObject* child) const {
    return m_children.indexOf(const_cast<ModuleObject*>(child));
}

bool ModuleObject::hasCmobj(const QString& name, bool path) const {
    if (!path) {
        return childNamed(name) != nullptr;
    }
    // Without the second test an empty path would count as found, since r() then returns this
    // node.
    return !const_cast<ModuleObject*>(this)->r(name)->isEmptyMobj() && !splitKey(name).isEmpty();
}

QString ModuleObject::getString(const QString& def) const {
    return m_value.isValid() ? m_value.toString() : def;
}

// The default also covers values that do not convert: "12" gives 12, "abc" gives the default.
int ModuleObject::getInt(int def) const {
    bool ok = false;
    const int value = m_value.toInt(&ok);
    return ok ? value : def;
}

double ModuleObject::getDouble(double def) const {
    bool ok = false;
    const double value = m_value.toDouble(&ok);
    return ok ? value : def;
}

bool ModuleObject::getBool(bool def) const {
    return m_value.isValid() ? m_value.toBool() : def;
}

QVariant ModuleObject::get(const QVariant& def) const {
    return m_value.isValid() ? m_value : def;
}

void ModuleObject::writeValue(QObject* sender, const QVariant& value, bool notify) {
    const QVariant previous = m_value;
    m_value = value;
    if (notify) {
        emit changed(m_value, previous, sender);
    }
}

bool ModuleObject::set(QObject* sender, const QString& key, const QVariant& value, bool notify) {
    if (m_placeholder) {
        return false;
    }
    r(key, true)->writeValue(sender, value, notify);
    if (notify) {
        emit keyChanged(key, value, sender);
    }
    return true;
}

bool ModuleObject::set(QObject* sender, const QVariant& value) {
    if (m_placeholder) {
        return false;
    }
    writeValue(sender, value, true);
    return true;
}

bool ModuleObject::setList(QObject* sender, const QVariantList& list, bool notify) {
    if (m_placeholder) {
        return false;
    }
    const QVariant previous = exportToJson(true).toVariant();
    removeChildren();
    // Marks even an empty list as an array, so it exports as [] and not null.
    m_shape = Shape::Array;
    for (int i = 0; i < list.size(); ++i) {
        // Written directly to m_value, so the items emit nothing and only the list node signals.
        addChild(QStringLiteral("#%1").arg(i))->m_value = list.at(i);
    }
    if (notify) {
        emit changed(QVariant(list), previous, sender);
    }
    return true;
}

ModuleObject* ModuleObject::append(QObject* sender, const QString& name) {
    if (m_placeholder) {
        return this;
    }
    // Adds a child even when the name exists, unlike c() with create; lookups by name then find
    // the first.
    ModuleObject* child = addChild(name);
    emit keyChanged(name, QVariant(), sender);
    return child;
}

bool ModuleObject::insert(QObject* sender, ModuleObject* node, bool notify, int index) {
    // Refuses to put a node below itself, which would make a cycle. The caller keeps the node in
    // this case, whereas the placeholder branch below deletes it.
    if (!node || node->isAncestorOrSelf(this)) {
        return false;
    }
    if (m_placeholder) {
        delete node;
        return false;
    }
    adopt(node, index);
    if (notify) {
        emit keyChanged(node->m_name, node->m_value, sender);
    }
    return true;
}

bool ModuleObject::remove(QObject* /*sender*/, ModuleObject* node, bool destroy) {
    if (!node || node->m_parent != this) {
        return false;
    }
    detachChild(node);
    if (destroy) {
        delete node;
    }
    return true;
}

void ModuleObject::clear(QObject* sender, bool children, bool value) {
    if (m_placeholder) {
        return;
    }
    if (children) {
        removeChildren();
        m_shape = Shape::Value;
    }
    if (value && m_value.isValid()) {
        writeValue(sender, QVariant(), true);
    }
}

void ModuleObject::copyFrom(QObject* sender, const ModuleObject* source, bool recursive,
                            bool notify) {
    if (m_placeholder || !source || source == this) {
        return;
    }
    if (recursive) {
        removeChildren();
        m_shape = source->m_shape;
        for (const ModuleObject* child : source->m_children) {
            // Child copies are made without signals, so listeners hear at most once, from the top
            // node, after the tree is complete.
            addChild(child->m_name)->copyFrom(sender, child, true, false);
        }
    }
    writeValue(sender, source->m_value, notify);
}

void ModuleObject::trigger() {
    emit changed(m_value, m_value, nullptr);
}

void ModuleObject::watch(bool on, bool /*recursive*/) {
    m_watched = on;
}

bool ModuleObject::isArrayShaped() const {
    if (m_children.isEmpty()) {
        return m_shape == Shape::Array;
    }
    if (m_shape == Shape::Array) {
        return true;
    }
    // Children made one by one through c() or r() carry no array shape, so a node whose children
    // are all named like #0 counts as an array too.
    for (const ModuleObject* child : m_children) {
        if (!isIndexName(child->m_name)) {
            return false;
        }
    }
    return true;
}

QJsonValue ModuleObject::exportToJson(bool recursive) const {
    // In a recursive export a node with children yields only those, and its own value is left out.
    if (!recursive || (m_children.isEmpty() && m_shape == Shape::Value)) {
        return m_value.isValid() ? QJsonValue::fromVariant(m_value) : QJsonValue();
    }
    if (isArrayShaped()) {
        QJsonArray array;
        for (const ModuleObject* child : m_children) {
            array.append(child->exportToJson(true));
        }
        return array;
    }
    QJsonObject object;
    for (const ModuleObject* child : m_children) {
        if (!object.contains(child->m_name)) {
            object.insert(child->m_name, child->exportToJson(true));
        }
    }
    return object;
}

// Without replace, arrays merge by position and objects by name, and children not mentioned stay:
// importing [9] over [1, 2, 3] gives [9, 2, 3]. Nothing is signalled from here.
void ModuleObject::importInto(const QJsonValue& value, bool replace) {
    if (replace) {
        removeChildren();
    }
    if (value.isArray()) {
        m_shape = Shape::Array;
        m_value = QVariant();
        const QJsonArray array = value.toArray();
        for (int i = 0; i < array.size(); ++i) {
            const QString id = QStringLiteral("#%1").arg(i);
            ModuleObject* child = replace ? nullptr : c(i);
            if (!child || child->isEmptyMobj()) {
                child = addChild(id);
            }
            child->importInto(array.at(i), replace);
        }
    } else if (value.isObject()) {
        m_shape = Shape::Object;
        m_value = QVariant();
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            // Keys are not split, so "a.b" becomes one child that r() cannot reach.
            c(it.key(), true)->importInto(it.value(), replace);
        }
    } else {
        m_shape = Shape::Value;
        m_value = jsonToVariant(value);
    }
}

bool ModuleObject::importFromJson(QObject* sender, const QJsonValue& value, bool replace,
                                  bool notify, bool triggerAfter) {
    if (m_placeholder) {
        return false;
    }
    // importInto() overwrites the tree, so the old content is exported first. Only this node emits
    // changed; listeners on nodes below it are not told.
    const QVariant previous = exportToJson(true).toVariant();
    importInto(value, replace);
    if (notify) {
        emit changed(exportToJson(true).toVariant(), previous, sender);
    }
    if (triggerAfter) {
        trigger();
    }
    return true;
}

}  // namespace kemra
