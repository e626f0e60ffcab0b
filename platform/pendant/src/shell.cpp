/*
 * Creates each of three shell widgets on first request and hands out the same instance until it is
 * destroyed. A static holder per part keeps the widget and a flag that makes its accessor return
 * null. resetShell() deletes the widgets and makes the parts available again.
 */
#include "odrel/shell.h"

#include <QPointer>

namespace {

// Shell parts are top-level widgets; they are destroyed only by resetShell, never at exit,
// since the application may be gone by then.
template <typename Part>
struct ShellPart {
    // Becomes null if the widget is deleted elsewhere, so get() builds a new one instead of
    // returning a dangling pointer.
    QPointer<Part> widget;
    bool available = true;

    Part* get() {
        // Checked first so that an unavailable part is not created; a widget that already exists
        // is merely withheld.
        if (!available) {
            return nullptr;
        }
        if (!widget) {
            widget = new Part();
        }
        return widget.data();
    }
    void reset() {
        delete widget.data();
        available = true;
    }
};

ShellPart<odrel::CenterWidget>& centerPart() {
    static ShellPart<odrel::CenterWidget> part;
    return part;
}

ShellPart<odrel::StatusBar>& statusPart() {
    static ShellPart<odrel::StatusBar> part;
    return part;
}

ShellPart<odrel::ExpandSideBar>& sidePart() {
    static ShellPart<odrel::ExpandSideBar> part;
    return part;
}

}  // namespace

odrel::CenterWidget* instantiatedCenterWidget(QObject* /*owner*/) {
    return centerPart().get();
}

odrel::StatusBar* instantiatedStatusBar(QObject* /*owner*/) {
    return statusPart().get();
}

odrel::ExpandSideBar* instantiatedRightExpandSideWidget(QObject* /*owner*/) {
    return sidePart().get();
}

namespace odrel {

void setCenterWidgetAvailable(bool available) {
    centerPart().available = available;
}

void setStatusBarAvailable(bool available) {
    statusPart().available = available;
}

void setRightExpandSideBarAvailable(bool available) {
    sidePart().available = available;
}

void resetShell() {
    centerPart().reset();
    statusPart().reset();
    sidePart().reset();
}

}  // namespace odrel
