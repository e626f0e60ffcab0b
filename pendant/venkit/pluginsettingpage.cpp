/*
 * Hosts one plugin widget in a settings page whose title is hidden, and moves that widget between
 * the page's layout and a frameless window covering the primary screen. createCenterWidget must
 * come first, since changeFullWidget refuses while no widget is held. Going out saves the parent,
 * window flags and style sheet that coming back restores.
 */
#include "venkit/pluginsettingpage.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QScreen>

#include "venkit/hostlog.h"

namespace venkit {

PluginSettingPage::PluginSettingPage(const QString& name, const QString& title, QWidget* parent,
                                     QObject* owner)
    : tarnel::BaseSettingPage(name, title, parent, owner) {
    titleWgt()->hide();
    auto* layout = new QHBoxLayout(contentWgt());
    layout->setMargin(0);
}

// A widget still out in its full-screen window has no parent that would delete it.
PluginSettingPage::~PluginSettingPage() {
    if (fullScreen && centerWidget) {
        delete centerWidget.data();
    }
}

void PluginSettingPage::createCenterWidget(QWidget* widget) {
    centerWidget = widget;
    contentWgt()->layout()->addWidget(widget);
}

// Only a real change gets through: with the widget already out, changeFullWidget(true) logs and
// returns false, so the saved values are not overwritten by those of the full-screen window.
bool PluginSettingPage::changeFullWidget(bool full) {
    if (!centerWidget) {
        return false;
    }
    if (full == fullScreen) {
        hostlog::e() << "Current FullWidget Type is" << full << "! Change Failed!";
        return false;
    }
    if (full) {
        enterFullScreen();
    } else {
        leaveFullScreen();
    }
    fullScreen = full;
    return true;
}

void PluginSettingPage::enterFullScreen() {
    QWidget* widget = centerWidget;
    savedParent = widget->parentWidget();
    savedStyleSheet = widget->styleSheet();
    savedWindowFlags = widget->windowFlags();

    // Only the centre widget's own item leaves the layout; other items stay where they are.
    contentWgt()->layout()->removeWidget(widget);
    // Without a parent the widget becomes a top-level window; setParent also hides it, hence the
    // show() below.
    widget->setParent(nullptr);
    widget->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    widget->setGeometry(QGuiApplication::primaryScreen()->geometry());
    widget->setStyleSheet(savedStyleSheet);
    widget->ensurePolished();
    widget->repaint();
    widget->raise();
    widget->show();
    widget->activateWindow();
}

void PluginSettingPage::leaveFullScreen() {
    QWidget* widget = centerWidget;
    widget->setParent(savedParent);
    // Set after setParent, which resets the window flags.
    widget->setWindowFlags(savedWindowFlags);
    widget->setStyleSheet(savedStyleSheet);
    widget->ensurePolished();
    if (QLayout* layout = contentWgt()->layout()) {
        layout->addWidget(widget);
        layout->update();
    }
    widget->show();
}

}  // namespace venkit
