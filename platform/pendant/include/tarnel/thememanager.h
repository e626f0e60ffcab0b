#pragma once

#include <QFont>
#include <QString>

namespace tarnel {

// The application's named fonts; an unknown name gives the default font.
class ThemeManager {
  public:
    static QFont getFont(const QString& name);
    // Test hooks.
    static void setFont(const QString& name, const QFont& font);
    static void reset();
};

}  // namespace tarnel
