#pragma once

#include <QObject>

#include "odrel/centerwidget.h"
#include "odrel/expandsidebar.h"
#include "odrel/statusbar.h"

// The application's shell parts, created on first use (a QApplication must exist); null while
// a test has switched the part off. The owner is not used.
odrel::CenterWidget* instantiatedCenterWidget(QObject* owner = nullptr);
odrel::StatusBar* instantiatedStatusBar(QObject* owner = nullptr);
odrel::ExpandSideBar* instantiatedRightExpandSideWidget(QObject* owner = nullptr);

namespace odrel {

// Test hooks. A part switched off is not destroyed; resetShell destroys all three parts (with
// their pages) and switches them on again.
void setCenterWidgetAvailable(bool available);
void setStatusBarAvailable(bool available);
void setRightExpandSideBarAvailable(bool available);
void resetShell();

}  // namespace odrel
