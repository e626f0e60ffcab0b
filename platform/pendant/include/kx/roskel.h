#pragma once

#include <QObject>
#include <QString>

#include "kemra/moduleobject.h"

namespace kx::roskel {

// Adds a navigation entry {"label", "group"} to the group's list, the node
// m("roskel.page") / <group with each "." replaced by ".page."> / "page", at index (-1: at the
// end), and returns the entry's node. The list exports as a JSON array of entry objects.
kemra::ModuleObject* registerPage(QObject* owner, const QString& label, const QString& group,
                                  const QString& icon, int index);

}  // namespace kx::roskel
