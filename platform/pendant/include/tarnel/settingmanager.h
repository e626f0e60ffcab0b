#pragma once

#include <QString>

namespace tarnel {

// The application's settings, kept in memory.
class SettingManager {
  public:
    static QString getStr(const QString& key, const QString& def = QString());
    // Test hooks.
    static void setStr(const QString& key, const QString& value);
    static void reset();
};

}  // namespace tarnel
