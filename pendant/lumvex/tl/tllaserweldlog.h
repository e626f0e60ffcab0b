#pragma once

#include <QString>

#include "venkit/logmanager.h"

namespace lumva::log {

// The plugin's own log name; the Windows build of the line parser and of the motion property
// editors writes under the module's file name instead.
QString pluginLogName();
QString editorLogName();

// One line to the console and to the plugin's log file, finished when the object goes away.
venkit::QFLog error(const QString& logName = pluginLogName());
venkit::QFLog warning(const QString& logName = pluginLogName());
// One debug line to the console only.
venkit::QLog debug();

}  // namespace lumva::log
