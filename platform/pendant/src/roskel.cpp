/*
 * Adds a labelled page entry to the module tree, in the list its dotted group name leads to, and
 * returns that entry.
 */
#include "kx/roskel.h"

#include "kemra/modulemanager.h"

namespace kx::roskel {

kemra::ModuleObject* registerPage(QObject* owner, const QString& label, const QString& group,
                                  const QString& /*icon*/, int index) {
    QString path = group;
    // Group "a.b" becomes "a.page.b"; the list itself is then the "page" child of that node.
    path.replace(QLatin1Char('.'), QStringLiteral(".page."));
    kemra::ModuleObject* list = kemra::m()->regist(owner, QStringLiteral("roskel.page"));
    list = list->r(path, true)->c(QStringLiteral("page"), true);
    auto* entry = new kemra::ModuleObject(kemra::ModuleObject::generateId(list));
    entry->set(owner, QStringLiteral("label"), label, false);
    entry->set(owner, QStringLiteral("group"), group, false);
    list->insert(owner, entry, true, index);
    return entry;
}

}  // namespace kx::roskel
