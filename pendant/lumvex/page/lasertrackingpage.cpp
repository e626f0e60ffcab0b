/*
 * Borrows the sibling plugin's widget and shows it inside this page. initStyle() and each show
 * enter embedLaserTrackPage(), which looks the widget up if none is held, then attaches it or arms
 * a timer that enters the same method again. The guarded pointer, retry count and pending flag
 * carry the state between entries.
 */
#include "page/lasertrackingpage.h"

#include <QLayout>
#include <QShowEvent>
#include <QTimer>

#include "UiScale.h"
#include "page/pagelog.h"
#include "page/ui_lasertrackingpage.h"
#include "stackedwidgetfit.h"
#include "venkit/plugincommon.h"

namespace {

const char* const kSibling = "Sentrova";
constexpr int kRetryMs = 200;
constexpr int kMaxRetries = 24;

}  // namespace

LaserTrackingPage::LaserTrackingPage(QWidget* parent)
    : QWidget(parent), ui(new Ui::LaserTrackingPage) {
    ui->setupUi(this);
    UiScale::applyExpandingPage(this);
}

LaserTrackingPage::~LaserTrackingPage() {
    delete ui;
}

void LaserTrackingPage::initStyle() {
    embedLaserTrackPage();
}

void LaserTrackingPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    embedLaserTrackPage();
}

void LaserTrackingPage::embedLaserTrackPage() {
    // A retry already waiting is the lookup chain at work; a second chain (a show and a stack
    // switch come together) would spend the same count twice as fast and log every step twice.
    if (retryPending) {
        return;
    }
    if (!embeddedWidget) {
        QWidget* found = nullptr;
        const int result = venkit::GetPluginNoUniqueWidget(QString::fromLatin1(kSibling), found);
        if (!found) {
            retryLater(result);
            return;
        }
        embeddedWidget = found;
        embedRetryCount = 0;
    }
    attachEmbeddedWidget();
}

// The count is tested before it is raised: values 0 to 24 each arm a timer and 25 gives up, so the
// search lasts about 25 x 200 ms = 5 s. Only a successful lookup resets it; after giving up, a
// later show makes one lookup.
void LaserTrackingPage::retryLater(int lookupResult) {
    if (embedRetryCount > kMaxRetries) {
        pagelog::error() << QString::fromLatin1(kSibling)
                         << QStringLiteral(" embed failed; 请确认 Sentrova.dll 已加载");
        return;
    }
    ++embedRetryCount;
    pagelog::warning() << QString::fromLatin1(kSibling) << QStringLiteral(" embed pending, ret=")
                       << lookupResult << QStringLiteral(" retry=") << embedRetryCount;
    retryPending = true;
    QTimer::singleShot(kRetryMs, this, [this] {
        // Must drop before the call, or embedLaserTrackPage() would return at once and the chain
        // would end here.
        retryPending = false;
        embedLaserTrackPage();
    });
}

void LaserTrackingPage::attachEmbeddedWidget() {
    QWidget* widget = embeddedWidget.data();
    if (widget->parent() != this) {
        if (QWidget* holder = widget->parentWidget(); holder && holder->layout()) {
            holder->layout()->removeWidget(widget);
        }
        widget->setParent(this);
        ui->verticalLayout->addWidget(widget);
    }
    widget->setWindowFlags(Qt::WindowFlags());
    widget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    UiScale::applyExpandingPage(widget);
    // setParent() and a change of window flags both hide a widget, so it has to be shown
    // explicitly after them.
    widget->show();
    refreshEnclosingStack();
    pagelog::info() << QString::fromLatin1(kSibling)
                    << QStringLiteral(" embedded into LaserTrackingPage");
}

void LaserTrackingPage::refreshEnclosingStack() {
    for (QObject* ancestor = parent(); ancestor; ancestor = ancestor->parent()) {
        if (auto* stack = qobject_cast<StackedWidgetFit*>(ancestor)) {
            stack->refreshCurrentPageLayout();
            return;
        }
    }
}
