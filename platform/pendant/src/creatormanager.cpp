/*
 * Provides the plugin manager and the module factory as single objects built on first use.
 */
#include "kemra/creatormanager.h"

namespace kemra {

PluginManager* pluginManager() {
    static PluginManager manager(QStringLiteral("pluginManager"));
    return &manager;
}

}  // namespace kemra

kemra::ModuleFactory* bfactory() {
    static kemra::ModuleFactory factory(QStringLiteral("bfactory"));
    return &factory;
}
