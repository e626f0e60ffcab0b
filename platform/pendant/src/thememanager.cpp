#include "tarnel/thememanager.h"

#include <QHash>

namespace tarnel {

namespace {

QHash<QString, QFont>& fonts() {
    static QHash<QString, QFont> named;
    return named;
}

}  // namespace

QFont ThemeManager::getFont(const QString& name) {
    // The default font only when asked for: building one loads the font database.
    const auto it = fonts().constFind(name);
    return it != fonts().constEnd() ? *it : QFont();
}

void ThemeManager::setFont(const QString& name, const QFont& font) {
    fonts().insert(name, font);
}

void ThemeManager::reset() {
    fonts().clear();
}

}  // namespace tarnel
