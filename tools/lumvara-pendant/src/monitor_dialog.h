#pragma once
// The plugin's monitor dialog, built for a screenshot.

#include <QDialog>

#include <memory>

// Nothing in the plugin opens its monitor dialog, and the plugin is loaded, not linked: the
// dialog is built through the constructor that the loaded library exports, then styled as an
// opener would style it. Null when the library does not export it.
std::unique_ptr<QDialog> makeMonitorDialog();
